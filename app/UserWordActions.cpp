/*
 * Connects the user's word list to the main window. The constructor puts the list action, with its
 * shortcut, on the window and in the picker's menu, and gives the picker a callback that runs
 * Remember. ForNextRun rereads the list through the store before each run and reports any problem
 * in the status bar without stopping the run. Remember finds the word around the picked group,
 * lets the user confirm it in a dialog, and writes it through the store. It then settles that
 * word's groups in the current line through the picker.
 */
#include "UserWordActions.h"

#include <QAction>
#include <QMessageBox>
#include <QStatusBar>
#include <QWidget>
#include <span>

#include "UserWordDialogs.h"
#include "UserWordStore.h"
#include "choice/ReadingChooser.h"
#include "choice/Syllables.h"

// The store is built here from the given path, and it falls back to its default location when the
// path is empty.
UserWordActions::UserWordActions(QWidget* window, ReadingPicker* picker,
                                 QStatusBar* status,
                                 const lanterwick::DBList& table,
                                 const QString& path)
    : QObject(window),
      window_(window),
      picker_(picker),
      status_(status),
      table_(table),
      store_(std::make_unique<UserWordStore>(table, path)),
      list_(new QAction(QStringLiteral("我的词表…"), window)) {
  setObjectName(QStringLiteral("UserWordActions"));
  list_->setObjectName(QStringLiteral("UserWordList"));
  list_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
  list_->setShortcutContext(Qt::WindowShortcut);
  // Added to the window as well as to the picker's menu, so Ctrl+Shift+W works anywhere in the
  // window (WindowShortcut), not only while that menu is open.
  window->addAction(list_);
  connect(list_, &QAction::triggered, this, &UserWordActions::ShowList);
  picker->AddExtraAction(list_);
  picker->SetRemember(
      [this](const ReadingPicker::LineAtGroup& line) { Remember(line); });
}

UserWordActions::~UserWordActions() = default;

const lanterwick::UserWords* UserWordActions::ForNextRun() {
  // Refresh gives null when no words are in use, and that null goes straight back to the caller as
  // no list for the run.
  const lanterwick::UserWords* words = store_->Refresh();
  // Said in passing: the run goes on with the lines that were read.
  const QString problem = store_->ProblemSummary();
  if (status_ && !problem.isEmpty())
    status_->showMessage(problem, kProblemMessageMs);
  return words;
}

void UserWordActions::ShowList() {
  UserWordsDialog dialog(window_, *store_);
  dialog.exec();
}

void UserWordActions::Remember(const ReadingPicker::LineAtGroup& line) {
  // The word the line is cut into around the group, as the chooser sees it.
  std::u32string cps;
  // Each character entry becomes exactly one code point, its first, or a space when the entry is
  // empty. cps therefore keeps one position per entry, and line.index points at the group's
  // character in both.
  for (const QString& c : line.characters) {
    const QList<uint> ucs4 = c.toUcs4();
    cps.push_back(ucs4.isEmpty() ? U' ' : static_cast<char32_t>(ucs4[0]));
  }
  // WordAt gives [begin, end) in cps, which are also indexes into line.characters because of the
  // one-to-one mapping above.
  const auto [begin, end] = lanterwick::CarriedChooser().WordAt(
      cps, static_cast<std::size_t>(line.index));
  RememberWordDialog dialog(window_, line.characters, line.readings, line.index,
                            static_cast<int>(begin), static_cast<int>(end));
  if (dialog.exec() != QDialog::Accepted) return;
  const lanterwick::UserWord& entry = dialog.Entry();
  const lanterwick::UserWordEdit edit{entry.word, entry.readings};
  QString error;
  // On failure the result is left as it was, and the store's error text is shown unchanged.
  if (!store_->Apply({&edit, 1}, &error)) {
    QMessageBox::warning(window_, QStringLiteral("记住这个读音"), error);
    return;
  }
  // Every group of the word in this line takes the entry's reading, the
  // word found where it holds the group's character.
  const QString word = WordText(entry.word);
  const int length = static_cast<int>(entry.word.size());
  // b runs over every start from which a stretch of this length covers line.index. For example,
  // index 5 with length 3 tries b = 3, 4, 5. The first stretch whose joined characters equal the
  // word is settled and the loop stops, so at most one occurrence changes.
  for (int b = std::max(0, line.index - length + 1); b <= line.index; ++b) {
    if (b + length > line.characters.size() ||
        line.characters.mid(b, length).join(QString()) != word)
      continue;
    QList<ReadingPicker::Pick> picks;
    for (int k = 0; k < length; ++k) {
      const std::u16string_view r = lanterwick::MarkedSyllable(
          entry.readings[static_cast<std::size_t>(k)]);
      // Each pick pairs the open position and group of character b + k with the entry's k-th
      // reading.
      picks.push_back(
          {line.opens[b + k], line.groups[b + k],
           QString::fromUtf16(r.data(), static_cast<qsizetype>(r.size()))});
    }
    picker_->Choose(picks);
    break;
  }
  // The message shows for 5000 ms and says the entry counts from the next query.
  if (status_)
    status_->showMessage(QStringLiteral("已记住“%1 %2”，下次“查询”起生效")
                             .arg(word, ReadingsText(entry)),
                         5000);
}

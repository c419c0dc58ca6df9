/*
 * Dialogs for editing the user's word list, and the text helpers they share. ParseEntry checks a
 * typed word and its readings by joining them into one tab-separated list line and running the
 * list parser on it, so a dialog takes only what parses as a list line. WordEntryDialog runs that
 * check in accept and stays open with the reason shown. RememberWordDialog adds a combo box of the
 * line's stretches around one character. UserWordsDialog shows the store's entries in a table, and
 * every add, edit, delete or import goes through Write, which applies the edits through the store
 * and refills the table.
 */
#include "UserWordDialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UserWordStore.h"
#include "choice/Syllables.h"

QString WordText(const std::u32string& word) {
  return QString::fromUcs4(word.data(), static_cast<qsizetype>(word.size()));
}

QString ReadingsText(const lanterwick::UserWord& entry) {
  return QString::fromStdString(lanterwick::FormatUserReadings(entry));
}

std::optional<lanterwick::UserWord> ParseEntry(const QString& word,
                                               const QString& readings,
                                               QString* problem) {
  // The word is only trimmed at its ends, while every whitespace run in the readings is folded to
  // one space, so "zeng1   guo2" reaches the parser as "zeng1 guo2".
  const QString w = word.trimmed();
  const QString r = readings.simplified();
  if (w.isEmpty()) {
    *problem = QStringLiteral("请填写词语");
    return std::nullopt;
  }
  // The word becomes the field before the tab in the line built below, and this check refuses
  // spaces, tabs and '#' in it before that line is parsed.
  if (w.contains(QLatin1Char(' ')) || w.contains(QLatin1Char('\t')) ||
      w.contains(QLatin1Char('#'))) {
    *problem = QStringLiteral("词语中不能有空格或 #");
    return std::nullopt;
  }
  // This parse gets no table, unlike the one in UserWordStore::Load.
  const QByteArray line = (w + QLatin1Char('\t') + r).toUtf8();
  const lanterwick::UserWordList list =
      lanterwick::ParseUserWords(std::string_view(
          line.constData(), static_cast<std::size_t>(line.size())));
  if (!list.problems.empty()) {
    // The first problem is copied with its line set to 0, so DescribeUserWordProblem gives the
    // bare reason without a line prefix.
    lanterwick::UserWordProblem p = list.problems.front();
    p.line = 0;
    *problem = DescribeUserWordProblem(p);
    return std::nullopt;
  }
  // Any outcome without a problem but not exactly one word is reported as missing readings.
  if (list.words.size() != 1) {
    *problem = QStringLiteral("请填写读音");
    return std::nullopt;
  }
  return list.words.front();
}

WordEntryDialog::WordEntryDialog(QWidget* parent, const QString& title,
                                 const QString& word, const QString& readings)
    : QDialog(parent),
      word_(new QLineEdit(word, this)),
      readings_(new QLineEdit(readings, this)),
      problem_(new QLabel(this)) {
  setWindowTitle(title);
  setObjectName(QStringLiteral("WordEntryDialog"));
  word_->setObjectName(QStringLiteral("Word"));
  readings_->setObjectName(QStringLiteral("Readings"));
  word_->setAccessibleName(QStringLiteral("词语"));
  readings_->setAccessibleName(QStringLiteral("读音"));
  readings_->setPlaceholderText(
      QStringLiteral("每字一个：zēng guó fān 或 zeng1 guo2 fan1"));
  problem_->setObjectName(QStringLiteral("Problem"));
  problem_->setStyleSheet(QStringLiteral("color: #a33;"));
  problem_->setWordWrap(true);
  // The label stays hidden until accept finds a problem.
  problem_->hide();

  auto* form = new QFormLayout;
  auto* wordLabel = new QLabel(QStringLiteral("词语(&W)："), this);
  // The buddies let the &W and &R mnemonics move focus to the fields.
  wordLabel->setBuddy(word_);
  auto* readingsLabel = new QLabel(QStringLiteral("读音(&R)："), this);
  readingsLabel->setBuddy(readings_);
  form->addRow(wordLabel, word_);
  form->addRow(readingsLabel, readings_);
  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(problem_);
  layout->addWidget(buttons);
  readings_->setMinimumWidth(320);
  // A reason shown stays only until the text it is about changes.
  connect(readings_, &QLineEdit::textChanged, problem_, &QWidget::hide);
  connect(word_, &QLineEdit::textChanged, problem_, &QWidget::hide);
}

// OK comes here instead of closing at once. entry_ is set only when parsing succeeds, so Entry()
// holds a parsed entry only after the dialog returns Accepted.
void WordEntryDialog::accept() {
  QString problem;
  const auto entry = ParseEntry(word_->text(), readings_->text(), &problem);
  if (!entry) {
    problem_->setText(problem);
    problem_->show();
    // Focus goes to the readings field even when the fault is in the word.
    readings_->setFocus();
    return;
  }
  entry_ = *entry;
  QDialog::accept();
}

RememberWordDialog::RememberWordDialog(QWidget* parent, QStringList characters,
                                       QStringList readings, int index,
                                       int begin, int end)
    : WordEntryDialog(parent, QStringLiteral("记住这个读音"), {}, {}),
      characters_(std::move(characters)),
      shown_(std::move(readings)),
      extent_(new QComboBox(this)) {
  setObjectName(QStringLiteral("RememberWordDialog"));
  extent_->setObjectName(QStringLiteral("Extent"));
  extent_->setAccessibleName(QStringLiteral("词语范围"));
  // Every stretch of the line that holds the character, up to the longest
  // a list takes, shortest first; the word the line was cut into first.
  const int n = static_cast<int>(characters_.size());
  // Stretches are capped both by the list's kMaxLength and by 6, whichever is smaller. For n = 4
  // and index = 2 this gives (2,3), (1,3), (2,4), (0,3), (1,4), (0,4).
  const int longest = static_cast<int>(lanterwick::UserWords::kMaxLength);
  for (int length = 1; length <= std::min(n, 6); ++length) {
    for (int b = std::max(0, index - length + 1); b <= index && b + length <= n;
         ++b) {
      // This break leaves only the inner loop, but every later length is longer still, so nothing
      // more is added.
      if (length > longest) break;
      stretches_ << qMakePair(b, b + length);
    }
  }
  // The chooser's word is appended when it is not already listed, for example when it is longer
  // than the caps. An empty [begin, end) is never added.
  if (!stretches_.contains(qMakePair(begin, end)) && end > begin)
    stretches_ << qMakePair(begin, end);
  for (const auto& [b, e] : std::as_const(stretches_))
    extent_->addItem(characters_.mid(b, e - b).join(QString()));
  auto* label = new QLabel(QStringLiteral("范围(&E)："), this);
  label->setBuddy(extent_);
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(extent_, 1);
  // layout() is the QVBoxLayout the base constructor made. This row goes in at 0 and the hint is
  // then inserted at 0 above it, so the order is hint, range row, form.
  static_cast<QVBoxLayout*>(layout())->insertLayout(0, row);
  auto* hint = new QLabel(
      QStringLiteral("选定的词记入你的词表，以后“查询”时优先采用。"), this);
  hint->setWordWrap(true);
  static_cast<QVBoxLayout*>(layout())->insertWidget(0, hint);
  // The connection is made before setCurrentIndex. When first is 0 the index does not change and
  // no signal fires, so ShowStretch is also called directly.
  connect(extent_, &QComboBox::currentIndexChanged, this,
          &RememberWordDialog::ShowStretch);
  const int first =
      std::max(0, static_cast<int>(stretches_.indexOf(qMakePair(begin, end))));
  extent_->setCurrentIndex(first);
  ShowStretch(first);
  // The word can only change through the range box, while the readings stay editable.
  word_->setReadOnly(true);
  extent_->setFocus();
}

void RememberWordDialog::ShowStretch(int k) {
  // Out-of-range indexes are ignored, including the -1 a combo box reports when it has no current
  // item.
  if (k < 0 || k >= stretches_.size()) return;
  const auto [b, e] = stretches_[k];
  word_->setText(characters_.mid(b, e - b).join(QString()));
  // Readings are joined by single spaces, one per character of the stretch, which is the form
  // ParseEntry reads.
  readings_->setText(shown_.mid(b, e - b).join(QLatin1Char(' ')));
}

UserWordsDialog::UserWordsDialog(QWidget* parent, UserWordStore& store)
    : QDialog(parent),
      store_(store),
      search_(new QLineEdit(this)),
      table_(new QTableWidget(this)),
      status_(new QLabel(this)) {
  setObjectName(QStringLiteral("UserWordsDialog"));
  setWindowTitle(QStringLiteral("我的词表"));
  search_->setObjectName(QStringLiteral("Search"));
  search_->setAccessibleName(QStringLiteral("搜索"));
  search_->setPlaceholderText(QStringLiteral("搜索词语或读音"));
  search_->setClearButtonEnabled(true);
  table_->setObjectName(QStringLiteral("Entries"));
  table_->setAccessibleName(QStringLiteral("词表"));
  table_->setColumnCount(2);
  table_->setHorizontalHeaderLabels(
      {QStringLiteral("词语"), QStringLiteral("读音")});
  table_->horizontalHeader()->setStretchLastSection(true);
  table_->verticalHeader()->hide();
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setTabKeyNavigation(false);
  status_->setObjectName(QStringLiteral("Status"));
  status_->setWordWrap(true);
  status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* searchLabel = new QLabel(QStringLiteral("搜索(&S)："), this);
  searchLabel->setBuddy(search_);
  auto* top = new QHBoxLayout;
  top->addWidget(searchLabel);
  top->addWidget(search_, 1);

  auto* buttons = new QVBoxLayout;
  // Each button gets an object name and has its clicked signal wired to the given member.
  auto button = [&](const char* name, const QString& text, auto slot) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, this, slot);
    buttons->addWidget(b);
    return b;
  };
  button("Add", QStringLiteral("添加(&A)…"), &UserWordsDialog::Add);
  button("Edit", QStringLiteral("编辑(&E)…"), &UserWordsDialog::EditSelected);
  button("Delete", QStringLiteral("删除(&D)"),
         &UserWordsDialog::DeleteSelected);
  buttons->addSpacing(12);
  button("Import", QStringLiteral("导入(&I)…"), &UserWordsDialog::Import);
  button("Export", QStringLiteral("导出(&X)…"), &UserWordsDialog::Export);
  buttons->addStretch(1);
  button("Close", QStringLiteral("关闭"), &QDialog::accept);

  auto* middle = new QHBoxLayout;
  middle->addWidget(table_, 1);
  middle->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);
  layout->addWidget(status_);

  connect(search_, &QLineEdit::textChanged, this, &UserWordsDialog::Filter);
  connect(table_, &QTableWidget::cellDoubleClicked, this,
          &UserWordsDialog::EditSelected);
  // A WidgetShortcut on the table, so Delete removes an entry only while the table has focus, not
  // while the user types in the search field.
  auto* del = new QAction(this);
  del->setShortcut(QKeySequence::Delete);
  del->setShortcutContext(Qt::WidgetShortcut);
  connect(del, &QAction::triggered, this, &UserWordsDialog::DeleteSelected);
  table_->addAction(del);
  resize(560, 420);
  // The store is reread first so the table shows the file as it is now.
  store_.Refresh();
  Fill();
}

void UserWordsDialog::Fill() {
  const auto& entries = store_.Entries();
  table_->setRowCount(static_cast<int>(entries.size()));
  for (int row = 0; row < static_cast<int>(entries.size()); ++row) {
    const auto& e = entries[static_cast<std::size_t>(row)];
    auto* word = new QTableWidgetItem(WordText(e.word));
    // Each row keeps its index into Entries, so a selection maps back to its entry even while
    // other rows are hidden.
    word->setData(Qt::UserRole, row);
    table_->setItem(row, 0, word);
    table_->setItem(row, 1, new QTableWidgetItem(ReadingsText(e)));
  }
  table_->resizeColumnToContents(0);
  QString status =
      QStringLiteral("%1 个词 · %2").arg(entries.size()).arg(store_.Path());
  // Only the first five problems are listed in the status line.
  if (!store_.Problems().isEmpty())
    status += QStringLiteral("\n有误、未采用的行：") +
              store_.Problems().mid(0, 5).join(QStringLiteral("；"));
  status_->setText(status);
  // The table has just been rebuilt, so the current search is applied again.
  Filter(search_->text());
}

void UserWordsDialog::Filter(const QString& text) {
  const QString t = text.trimmed();
  for (int row = 0; row < table_->rowCount(); ++row) {
    // Words are matched case-sensitively and readings ignoring case. Rows are hidden, never
    // removed, so row numbers keep matching entries.
    const bool shown =
        t.isEmpty() || table_->item(row, 0)->text().contains(t) ||
        table_->item(row, 1)->text().contains(t, Qt::CaseInsensitive);
    table_->setRowHidden(row, !shown);
  }
}

// A selected row gives both of its cells. The word cell carries the entry index, and -1 is
// returned when nothing is selected.
int UserWordsDialog::SelectedEntry() const {
  const QList<QTableWidgetItem*> items = table_->selectedItems();
  for (QTableWidgetItem* item : items)
    if (item->column() == 0) return item->data(Qt::UserRole).toInt();
  return -1;
}

// On success the table is rebuilt from the store, which Apply has just reloaded. On failure a
// warning is shown and the table stays as it was.
bool UserWordsDialog::Write(std::span<const lanterwick::UserWordEdit> edits) {
  QString error;
  if (!store_.Apply(edits, &error)) {
    QMessageBox::warning(this, windowTitle(), error);
    return false;
  }
  Fill();
  return true;
}

void UserWordsDialog::Add() {
  // The search text prefills the word, so a word that was searched for can be added straight away.
  WordEntryDialog dialog(this, QStringLiteral("添加词语"), search_->text(), {});
  if (dialog.exec() != QDialog::Accepted) return;
  const lanterwick::UserWordEdit edit{dialog.Entry().word,
                                      dialog.Entry().readings};
  Write({&edit, 1});
}

void UserWordsDialog::EditSelected() {
  const int k = SelectedEntry();
  if (k < 0) return;
  // The entry is copied because Write reloads the store's entries.
  const lanterwick::UserWord old =
      store_.Entries()[static_cast<std::size_t>(k)];
  WordEntryDialog dialog(this, QStringLiteral("编辑词语"), WordText(old.word),
                         ReadingsText(old));
  if (dialog.exec() != QDialog::Accepted) return;
  std::vector<lanterwick::UserWordEdit> edits;
  // A renamed word leaves its old name.
  if (dialog.Entry().word != old.word) edits.push_back({old.word, {}});
  edits.push_back({dialog.Entry().word, dialog.Entry().readings});
  Write(edits);
}

void UserWordsDialog::DeleteSelected() {
  const int k = SelectedEntry();
  if (k < 0) return;
  const lanterwick::UserWordEdit edit{
      store_.Entries()[static_cast<std::size_t>(k)].word, {}};
  // The row is taken before Write rebuilds the table. Afterwards the same row number is selected,
  // or the last row when the deleted entry was the last one.
  const int row = table_->currentRow();
  if (Write({&edit, 1}) && table_->rowCount() > 0)
    table_->selectRow(std::min(row, table_->rowCount() - 1));
}

void UserWordsDialog::Import() {
  const QString path = QFileDialog::getOpenFileName(
      this, QStringLiteral("导入词表"), {},
      QStringLiteral("词表 (*.txt);;所有文件 (*)"));
  if (path.isEmpty()) return;
  QString reason;
  // A missing file gives empty bytes and no reason, so it imports nothing.
  const QByteArray bytes = ReadWordListFile(path, &reason);
  if (!reason.isEmpty()) {
    QMessageBox::warning(this, windowTitle(),
                         QStringLiteral("%1：%2").arg(path, reason));
    return;
  }
  const lanterwick::UserWordList list =
      lanterwick::ParseUserWords(std::string_view(
          bytes.constData(), static_cast<std::size_t>(bytes.size())));
  std::vector<lanterwick::UserWordEdit> edits;
  for (const lanterwick::UserWord& w : list.words)
    edits.push_back({w.word, w.readings});
  // Write is skipped when there is nothing to add, so the list file is not rewritten. A failed
  // write returns without a report, because Write has already warned.
  if (!edits.empty() && !Write(edits)) return;
  QString report = QStringLiteral("已导入 %1 个词。").arg(edits.size());
  QStringList lines;
  for (const auto& p : list.problems) lines << DescribeUserWordProblem(p);
  if (list.skipped > 0) {
    // At most ten of the described problems are listed.
    report += QStringLiteral("\n%1 行有误，未导入：\n").arg(list.skipped) +
              lines.mid(0, 10).join(QLatin1Char('\n'));
  } else if (!lines.isEmpty()) {
    // The file refused whole (too large to be a list).
    report += QLatin1Char('\n') + lines.front();
  }
  QMessageBox::information(this, windowTitle(), report);
}

void UserWordsDialog::Export() {
  const QString path = QFileDialog::getSaveFileName(
      this, QStringLiteral("导出词表"), QStringLiteral("words.txt"),
      QStringLiteral("词表 (*.txt)"));
  if (path.isEmpty()) return;
  QByteArray bytes;
  for (const lanterwick::UserWord& w : store_.Entries())
    bytes += QByteArray::fromStdString(lanterwick::FormatUserWord(w)) + '\n';
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
  // export leaves an existing file as it was.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
      !file.commit()) {
    QMessageBox::warning(
        this, windowTitle(),
        QStringLiteral("无法写入 %1：%2").arg(path, file.errorString()));
    return;
  }
  status_->setText(QStringLiteral("已导出 %1 个词到 %2")
                       .arg(store_.Entries().size())
                       .arg(path));
}

#include "ReadingPicker.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "LineSlice.h"
#include "PasteEdit.h"
#include "ResultBox.h"
#include "TextBridge.h"
#include "results/ResultGroups.h"

ReadingPicker::ReadingPicker(ResultBox* box, TableReadings tableReadings)
    : QObject(box->Memo()),
      box_(box),
      memo_(box->Memo()),
      tableReadings_(std::move(tableReadings)) {
  memo_->installEventFilter(this);
  memo_->viewport()->installEventFilter(this);
}

int ReadingPicker::UnitAtPoint(const QPoint& viewportPos) const {
  // The cursor position nearest the point lies on one side of the unit
  // under it; the cursor's rectangle tells which.
  const QTextCursor cursor = memo_->cursorForPosition(viewportPos);
  const QRect caret = memo_->cursorRect(cursor);
  int at = cursor.position();
  const bool rightToLeft = memo_->layoutDirection() == Qt::RightToLeft;
  if ((viewportPos.x() < caret.x()) != rightToLeft && at > 0 &&
      !cursor.atBlockStart())
    --at;
  return at;
}

bool ReadingPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu) {
    // The platform may send its own event for a key we handle too.
    if (menu_) return true;
    auto* menuEvent = static_cast<QContextMenuEvent*>(event);
    if (menuEvent->reason() == QContextMenuEvent::Mouse) {
      QPoint pos = menuEvent->pos();
      if (watched == memo_) pos = memo_->viewport()->mapFrom(memo_, pos);
      ShowMenu(UnitAtPoint(pos), menuEvent->globalPos());
    } else {
      ShowMenuAtCaret();
    }
    return true;
  }
  if (event->type() == QEvent::KeyPress && watched == memo_) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
      ShowMenuAtCaret();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void ReadingPicker::ShowMenuAtCaret() {
  const QTextCursor cursor = memo_->textCursor();
  const QRect caret = memo_->cursorRect(cursor);
  const QPoint globalPos = memo_->viewport()->mapToGlobal(caret.bottomLeft());
  if (cursor.hasSelection()) {
    // F3 leaves the caret at the end of the group it selects, where the
    // next group begins: the menu is the selected group's.
    ShowMenuFor({cursor.selectionStart()}, globalPos);
    return;
  }
  // A bare caret: the group it touches on its left, then on its right. At
  // the start of a block that carries on a line, the unit on its left is
  // the last one of the block before.
  const int at = cursor.position();
  int left = -1;
  if (!cursor.atBlockStart())
    left = at - 1;
  else if (ContinuesLine(cursor.block()))
    left = at - 2;
  ShowMenuFor({left, at}, globalPos);
}

void ReadingPicker::ShowMenu(int at, const QPoint& globalPos) {
  ShowMenuFor({at, at - 1}, globalPos);
}

void ReadingPicker::ShowMenuFor(std::initializer_list<int> units,
                                const QPoint& globalPos) {
  if (menu_) menu_->close();
  QMenu* menu = memo_->createStandardContextMenu();
  menu_ = menu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("ResultMenu"));
  QAction* first = menu->actions().value(0);

  QList<QAction*> top;
  for (const int at : units) {
    if (box_->IsHeld()) break;
    if (at < 0) continue;
    const QTextBlock block = memo_->document()->findBlock(at);
    if (!block.isValid()) continue;
    const LineSlice slice(block);
    const std::u16string_view text = Utf16View(slice.Text());
    const int index = slice.Begin() + at - block.position();
    if (index >= slice.End()) continue;  // the break after the block
    const auto group =
        lanterwick::GroupAt(text, static_cast<std::size_t>(index));
    if (!group) continue;
    const int open = slice.Position(static_cast<int>(group->open));
    const QString contents =
        slice.Text().mid(static_cast<qsizetype>(group->ContentBegin()),
                         static_cast<qsizetype>(group->ContentSize()));
    QStringList readings;
    if (lanterwick::HoldsSeveralReadings(text, *group)) {
      for (std::u16string_view reading :
           lanterwick::GroupReadings(text, *group))
        readings << QString::fromUtf16(reading.data(),
                                       static_cast<qsizetype>(reading.size()));
    } else {
      readings = TableReadingsUnder(open);
    }
    for (const QString& value : readings) {
      // A reading edited by hand may hold "&", which is no mnemonic here.
      QString label = value;
      label.replace(QLatin1Char('&'), QLatin1String("&&"));
      auto* action = new QAction(label, menu);
      action->setObjectName(QStringLiteral("Reading"));
      if (value == contents) {
        action->setCheckable(true);
        action->setChecked(true);
      }
      connect(action, &QAction::triggered, this,
              [this, open, contents, value] { Choose(open, contents, value); });
      top << action;
    }
    if (remember_) {
      // The line is paired only once the entry is chosen: a right-click
      // must not copy a line of millions of characters.
      if (!top.isEmpty()) {
        auto* separator = new QAction(menu);
        separator->setSeparator(true);
        top << separator;
      }
      auto* action = new QAction(QStringLiteral("记住这个读音(&M)…"), menu);
      action->setObjectName(QStringLiteral("RememberReading"));
      connect(action, &QAction::triggered, this, [this, open, contents] {
        if (const auto line = LineAt(open, contents)) remember_(*line);
      });
      top << action;
    }
    break;
  }
  if (!top.isEmpty()) {
    menu->insertActions(first, top);
    menu->insertSeparator(first);
  }
  // Each menu has entries of its own for the extra actions: an action
  // shared by menus keeps the accessible object it got in the first menu,
  // which is left empty once that menu is deleted.
  for (QAction* action : std::as_const(extraActions_)) {
    auto* entry = new QAction(action->icon(), action->text(), menu);
    entry->setObjectName(action->objectName());
    entry->setShortcut(action->shortcut());
    entry->setShortcutContext(Qt::WidgetShortcut);
    entry->setEnabled(action->isEnabled());
    connect(entry, &QAction::triggered, action, &QAction::trigger);
    menu->insertAction(first, entry);
  }
  if (!extraActions_.isEmpty()) menu->insertSeparator(first);
  menu->popup(globalPos);
}

bool ReadingPicker::Choose(int open, const QString& contents,
                           const QString& reading) {
  return Choose(QList<Pick>{{open, contents, reading}});
}

bool ReadingPicker::Choose(const QList<Pick>& picks) {
  if (box_->IsHeld()) return false;
  QTextDocument* doc = memo_->document();
  std::vector<ResultBox::GroupReading> writes;
  for (const Pick& pick : picks) {
    const QTextBlock block = doc->findBlock(pick.open);
    if (!block.isValid()) return false;
    const LineSlice slice(block);
    const int index = slice.Begin() + pick.open - block.position();
    const auto group = lanterwick::GroupAt(Utf16View(slice.Text()),
                                           static_cast<std::size_t>(index));
    if (!group || static_cast<int>(group->open) != index ||
        slice.Text().mid(static_cast<qsizetype>(group->ContentBegin()),
                         static_cast<qsizetype>(group->ContentSize())) !=
            pick.contents)
      return false;
    writes.push_back({slice.Position(index),
                      slice.Position(static_cast<int>(group->close)),
                      pick.reading});
  }
  return box_->WriteReadings(std::move(writes));
}

bool ReadingPicker::PairAt(
    int open, QString& readings, qsizetype& offset, QString& below,
    std::vector<std::pair<qsizetype, int>>& starts) const {
  // The whole readings line (a line of groups holds no escapes, so its
  // blocks' own text is its text) and the whole line below it.
  const QTextBlock at = memo_->document()->findBlock(open);
  QTextBlock block = at;
  while (ContinuesLine(block) && block.previous().isValid())
    block = block.previous();
  offset = -1;
  for (bool first = true; block.isValid() && (first || ContinuesLine(block));
       first = false, block = block.next()) {
    if (block == at) offset = readings.size() + (open - block.position());
    starts.emplace_back(readings.size(), block.position());
    readings += block.text();
  }
  if (!block.isValid() || offset < 0) return false;
  for (bool first = true; block.isValid() && (first || ContinuesLine(block));
       first = false, block = block.next())
    AppendBlockText(below, block);
  return true;
}

std::optional<ReadingPicker::LineAtGroup> ReadingPicker::LineAt(
    int open, const QString& contents) const {
  QString readings, below;
  qsizetype offset = -1;
  std::vector<std::pair<qsizetype, int>> starts;
  if (!PairAt(open, readings, offset, below, starts)) return std::nullopt;
  std::vector<lanterwick::ResultGroup> groups;
  std::vector<std::u16string_view> characters;
  const std::u16string_view units = Utf16View(readings);
  if (!lanterwick::PairsWith(units, Utf16View(below), groups, characters))
    return std::nullopt;
  LineAtGroup line;
  line.open = open;
  line.contents = contents;
  line.index = -1;
  auto start = starts.begin();
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const auto at = static_cast<qsizetype>(groups[k].open);
    if (at == offset) line.index = static_cast<int>(k);
    while (std::next(start) != starts.end() && std::next(start)->first <= at)
      ++start;
    line.opens << start->second + static_cast<int>(at - start->first);
    line.groups << readings.mid(
        static_cast<qsizetype>(groups[k].ContentBegin()),
        static_cast<qsizetype>(groups[k].ContentSize()));
    line.characters << QString::fromUtf16(
        characters[k].data(), static_cast<qsizetype>(characters[k].size()));
    const auto shown = lanterwick::GroupReadings(units, groups[k]);
    line.readings << (shown.empty() ? QString()
                                    : QString::fromUtf16(shown[0].data(),
                                                         static_cast<qsizetype>(
                                                             shown[0].size())));
  }
  if (line.index < 0) return std::nullopt;
  return line;
}

QStringList ReadingPicker::TableReadingsUnder(int open) const {
  if (!tableReadings_) return {};
  // The readings line and the line below may be millions of units long:
  // each is fed to the pairing block by block, and nothing but the one
  // character is kept. A line of groups holds no escapes, so its blocks'
  // own text is its text.
  QTextBlock block = memo_->document()->findBlock(open);
  while (ContinuesLine(block) && block.previous().isValid())
    block = block.previous();
  lanterwick::LinePairing pairing;
  std::size_t fed = 0;
  bool watched = false;
  for (bool first = true; block.isValid() && (first || ContinuesLine(block));
       first = false, block = block.next()) {
    if (open >= block.position() && open < block.position() + block.length()) {
      pairing.Watch(fed + static_cast<std::size_t>(open - block.position()));
      watched = true;
    }
    const QString text = block.text();
    pairing.FeedReadings(Utf16View(text));
    if (!pairing.CanPair()) return {};
    fed += static_cast<std::size_t>(text.size());
  }
  if (!watched || !block.isValid()) return {};
  QString text;
  for (bool first = true; block.isValid() && (first || ContinuesLine(block));
       first = false, block = block.next()) {
    text.clear();
    AppendBlockText(text, block);
    pairing.FeedBelow(Utf16View(text));
  }
  const auto character = pairing.Finish() ? pairing.Watched() : std::nullopt;
  if (!character) return {};
  const char32_t under = character->cp;
  // As a group in the result offers them: each once, empty ones left out.
  QStringList list;
  for (std::u16string_view reading : tableReadings_(under)) {
    const QString value = QString::fromUtf16(
        reading.data(), static_cast<qsizetype>(reading.size()));
    if (!value.isEmpty() && !list.contains(value)) list << value;
  }
  if (list.size() < 2) return {};
  return list;
}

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
#include "TextBridge.h"
#include "results/ResultGroups.h"

ReadingPicker::ReadingPicker(QPlainTextEdit* memo, QList<QAction*> extraActions,
                             TableReadings tableReadings)
    : QObject(memo),
      memo_(memo),
      extraActions_(std::move(extraActions)),
      tableReadings_(std::move(tableReadings)) {
  memo->installEventFilter(this);
  memo->viewport()->installEventFilter(this);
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
  ShowMenu(cursor.position(),
           memo_->viewport()->mapToGlobal(caret.bottomLeft()));
}

void ReadingPicker::ShowMenu(int at, const QPoint& globalPos) {
  if (menu_) menu_->close();
  QMenu* menu = memo_->createStandardContextMenu();
  menu_ = menu;
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setObjectName(QStringLiteral("ResultMenu"));
  QAction* first = menu->actions().value(0);

  QList<QAction*> top;
  const QTextBlock block = memo_->document()->findBlock(at);
  if (at >= 0 && block.isValid() && !Busy()) {
    const LineSlice slice(block);
    const std::u16string_view units = Utf16View(slice.Text());
    const int index = slice.Begin() + at - block.position();
    auto group = lanterwick::GroupAt(units, static_cast<std::size_t>(index));
    // A caret just after a group's ")" still belongs to it.
    if (!group && index > 0)
      group = lanterwick::GroupAt(units, static_cast<std::size_t>(index - 1));
    if (group) {
      const int open = slice.Position(static_cast<int>(group->open));
      const QString contents =
          slice.Text().mid(static_cast<qsizetype>(group->ContentBegin()),
                           static_cast<qsizetype>(group->ContentSize()));
      QStringList readings;
      if (lanterwick::HoldsSeveralReadings(units, *group)) {
        for (std::u16string_view reading :
             lanterwick::GroupReadings(units, *group))
          readings << QString::fromUtf16(
              reading.data(), static_cast<qsizetype>(reading.size()));
      } else {
        readings = TableReadingsUnder(open);
      }
      for (const QString& value : readings) {
        auto* action = new QAction(value, menu);
        action->setObjectName(QStringLiteral("Reading"));
        if (value == contents) {
          action->setCheckable(true);
          action->setChecked(true);
        }
        connect(
            action, &QAction::triggered, this,
            [this, open, contents, value] { Choose(open, contents, value); });
        top << action;
      }
      if (remember_) {
        if (const auto line = LineAt(open, contents)) {
          if (!top.isEmpty()) {
            auto* separator = new QAction(menu);
            separator->setSeparator(true);
            top << separator;
          }
          auto* action = new QAction(QStringLiteral("记住这个读音(&M)…"), menu);
          action->setObjectName(QStringLiteral("RememberReading"));
          connect(action, &QAction::triggered, this,
                  [this, at = *line] { remember_(at); });
          top << action;
        }
      }
    }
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

bool ReadingPicker::Busy() const {
  // A paste going in over several turns, or a clean-up (which holds the
  // box read-only), owns the text until it is done.
  if (memo_->isReadOnly()) return true;
  const auto* edit = qobject_cast<const PasteEdit*>(memo_);
  return edit && edit->IsPasting();
}

bool ReadingPicker::Choose(int open, const QString& contents,
                           const QString& reading) {
  if (Busy()) return false;
  QTextDocument* doc = memo_->document();
  const QTextBlock block = doc->findBlock(open);
  if (!block.isValid()) return false;
  const LineSlice slice(block);
  const int index = slice.Begin() + open - block.position();
  const auto group = lanterwick::GroupAt(Utf16View(slice.Text()),
                                         static_cast<std::size_t>(index));
  if (!group || static_cast<int>(group->open) != index ||
      slice.Text().mid(static_cast<qsizetype>(group->ContentBegin()),
                       static_cast<qsizetype>(group->ContentSize())) !=
          contents)
    return false;
  if (contents == reading) {  // the present reading, confirmed
    emit ReadingChosen(slice.Position(index));
    return true;
  }
  QTextCursor cursor(doc);
  cursor.setPosition(slice.Position(index) + 1);
  cursor.setPosition(slice.Position(static_cast<int>(group->close)),
                     QTextCursor::KeepAnchor);
  cursor.insertText(reading);  // one edit: one undo step
  // The caret after the group, so that F3 goes on from here.
  cursor.movePosition(QTextCursor::NextCharacter);
  memo_->setTextCursor(cursor);
  emit ReadingChosen(slice.Position(index));
  return true;
}

bool ReadingPicker::PairAt(int open, QString& readings, qsizetype& offset,
                           QString& below) const {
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
  if (!PairAt(open, readings, offset, below)) return std::nullopt;
  std::vector<lanterwick::ResultGroup> groups;
  const std::u16string_view units = Utf16View(readings);
  if (!lanterwick::ReadingsLineGroups(units, groups)) return std::nullopt;
  const auto characters = lanterwick::LineCharacters(Utf16View(below));
  if (characters.size() != groups.size()) return std::nullopt;
  LineAtGroup line;
  line.open = open;
  line.contents = contents;
  line.index = -1;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    if (static_cast<qsizetype>(groups[k].open) == offset)
      line.index = static_cast<int>(k);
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
  QString readings, below;
  qsizetype offset = -1;
  if (!PairAt(open, readings, offset, below)) return {};

  const auto character = lanterwick::CharacterUnder(
      Utf16View(readings), Utf16View(below), static_cast<std::size_t>(offset));
  if (!character) return {};
  const std::u16string_view c = *character;
  const char32_t cp =
      c.size() == 2 ? QChar::surrogateToUcs4(c[0], c[1]) : char32_t{c[0]};
  // As a group in the result offers them: each once, empty ones left out.
  QStringList list;
  for (std::u16string_view reading : tableReadings_(cp)) {
    const QString value = QString::fromUtf16(
        reading.data(), static_cast<qsizetype>(reading.size()));
    if (!value.isEmpty() && !list.contains(value)) list << value;
  }
  if (list.size() < 2) return {};
  return list;
}

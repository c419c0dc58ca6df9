#include "ReadingPicker.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "TextBridge.h"
#include "annotation/ResultGroups.h"

ReadingPicker::ReadingPicker(QPlainTextEdit* memo, QList<QAction*> extraActions)
    : QObject(memo), memo_(memo), extraActions_(std::move(extraActions)) {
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
  if (at >= 0 && block.isValid()) {
    const QString text = block.text();
    const std::u16string_view units = Utf16View(text);
    const auto group = lanterwick::GroupAt(
        units, static_cast<std::size_t>(at - block.position()));
    // A caret just after a group's ")" still belongs to it.
    const auto found =
        group
            ? group
            : (at > block.position()
                   ? lanterwick::GroupAt(units, static_cast<std::size_t>(
                                                    at - block.position() - 1))
                   : std::nullopt);
    if (found && lanterwick::HoldsSeveralReadings(units, *found)) {
      const int open = block.position() + static_cast<int>(found->open);
      const QString contents =
          text.mid(static_cast<qsizetype>(found->ContentBegin()),
                   static_cast<qsizetype>(found->ContentSize()));
      for (std::u16string_view reading :
           lanterwick::GroupReadings(units, *found)) {
        const QString value = QString::fromUtf16(
            reading.data(), static_cast<qsizetype>(reading.size()));
        auto* action = new QAction(value, menu);
        action->setObjectName(QStringLiteral("Reading"));
        connect(
            action, &QAction::triggered, this,
            [this, open, contents, value] { Choose(open, contents, value); });
        top << action;
      }
    }
  }
  if (!top.isEmpty()) {
    menu->insertActions(first, top);
    menu->insertSeparator(first);
  }
  menu->insertActions(first, extraActions_);
  if (!extraActions_.isEmpty()) menu->insertSeparator(first);
  menu->popup(globalPos);
}

bool ReadingPicker::Choose(int open, const QString& contents,
                           const QString& reading) {
  QTextDocument* doc = memo_->document();
  const QTextBlock block = doc->findBlock(open);
  if (!block.isValid()) return false;
  const QString text = block.text();
  const auto group = lanterwick::GroupAt(
      Utf16View(text), static_cast<std::size_t>(open - block.position()));
  if (!group || static_cast<int>(group->open) != open - block.position() ||
      text.mid(static_cast<qsizetype>(group->ContentBegin()),
               static_cast<qsizetype>(group->ContentSize())) != contents)
    return false;
  QTextCursor cursor(doc);
  cursor.setPosition(open + 1);
  cursor.setPosition(open + 1 + static_cast<int>(group->ContentSize()),
                     QTextCursor::KeepAnchor);
  cursor.insertText(reading);  // one edit: one undo step
  // The caret after the group, so that F3 goes on from here.
  cursor.movePosition(QTextCursor::NextCharacter);
  memo_->setTextCursor(cursor);
  return true;
}

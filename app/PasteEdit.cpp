#include "PasteEdit.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <QTextDocumentFragment>
#include <algorithm>

#include "TextBridge.h"
#include "TimeSlice.h"

namespace {

// Length of the next piece: at most `limit`, never ending between the
// halves of a pair or between CR and LF.
qsizetype PieceLength(const QString& text, qsizetype at, qsizetype limit) {
  qsizetype n = std::min(limit, text.size() - at);
  if (at + n < text.size() && n > 1) {
    const QChar last = text.at(at + n - 1);
    if (last.isHighSurrogate() || last == QLatin1Char('\r')) --n;
  }
  return n;
}

// The plain text a clipboard or a drop offers: its text, or failing that
// the text of its HTML.
QString OfferedText(const QMimeData* source) {
  if (source->hasText()) return source->text();
  if (source->hasHtml())
    return QTextDocumentFragment::fromHtml(source->html()).toPlainText();
  return {};
}

// Inserts `text` at `cursor` through the bridge.
void InsertText(QTextCursor& cursor, QStringView text) {
  MemoPiece piece;
  MemoCutter(cursor.positionInBlock()).Append(text, piece);
  InsertMemoPiece(cursor, piece);
}

}  // namespace

PasteEdit::PasteEdit(QWidget* parent) : QPlainTextEdit(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this,
          [this] { InsertNextPieces(kTimeSliceMs); });
}

bool PasteEdit::canInsertFromMimeData(const QMimeData* source) const {
  return source->hasHtml() || QPlainTextEdit::canInsertFromMimeData(source);
}

QMimeData* PasteEdit::createMimeDataFromSelection() const {
  const QTextCursor cursor = textCursor();
  auto* selection = new QMimeData;
  selection->setText(
      DocumentText(document(), cursor.selectionStart(), cursor.selectionEnd()));
  return selection;
}

void PasteEdit::insertFromMimeData(const QMimeData* source) {
  FinishPaste();
  if (!source->hasText() && !source->hasHtml()) return;
  PasteAt(textCursor(), OfferedText(source));
}

void PasteEdit::ReplaceAll(const QString& text) {
  FinishPaste();
  QTextCursor all(document());
  all.select(QTextCursor::Document);
  PasteAt(all, text);
}

void PasteEdit::PasteAt(QTextCursor cursor, const QString& text) {
  const int replaced = cursor.selectionEnd() - cursor.selectionStart();
  if (text.size() <= kPieceUnits && replaced <= kPieceUnits) {
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertText(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    emit PasteFinished();
    return;
  }
  pending_ = text;
  pendingAt_ = 0;
  removeFrom_ = cursor.selectionStart();
  removeTo_ = cursor.selectionEnd();
  cursor_ = cursor;
  cutter_ = MemoCutter(cursor_.positionInBlock());
  // The first step opens the edit block that the later ones join.
  cursor_.beginEditBlock();
  Step();
  cursor_.endEditBlock();
  setTextCursor(cursor_);
  timer_.start();
  emit PasteStarted();
}

void PasteEdit::Step() {
  if (removeTo_ > removeFrom_) {
    int start =
        std::max(removeFrom_, removeTo_ - static_cast<int>(kPieceUnits));
    if (start > removeFrom_ && document()->characterAt(start).isLowSurrogate())
      --start;
    cursor_.setPosition(start);
    cursor_.setPosition(removeTo_, QTextCursor::KeepAnchor);
    cursor_.removeSelectedText();
    removeTo_ = start;
    if (removeTo_ == removeFrom_)
      cutter_ = MemoCutter(cursor_.positionInBlock());
    return;
  }
  const qsizetype n = PieceLength(pending_, pendingAt_, kPieceUnits);
  MemoPiece piece;
  cutter_.Append(QStringView(pending_).mid(pendingAt_, n), piece);
  InsertMemoPiece(cursor_, piece);
  pendingAt_ += n;
}

void PasteEdit::InsertNextPieces(int budgetMs) {
  QElapsedTimer clock;
  clock.start();
  while (IsPasting()) {
    // Joined to the first step's edit, so that one undo takes it all back.
    cursor_.joinPreviousEditBlock();
    Step();
    cursor_.endEditBlock();
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs) break;
  }
  if (IsPasting()) {
    timer_.start();
    return;
  }
  pending_.clear();
  pendingAt_ = 0;
  cursor_ = QTextCursor();
  emit PasteFinished();
  ReplayKeys();
}

void PasteEdit::FinishPaste() {
  if (!IsPasting()) return;
  timer_.stop();
  InsertNextPieces(-1);
}

void PasteEdit::AbandonPaste() {
  if (!IsPasting()) return;
  timer_.stop();
  removeFrom_ = removeTo_ = 0;
  pending_.clear();
  pendingAt_ = 0;
  cursor_ = QTextCursor();
  emit PasteFinished();
  ReplayKeys();
}

void PasteEdit::ReplayKeys() {
  // A held key may itself start a paste; the rest wait for that one.
  if (replaying_) return;
  replaying_ = true;
  while (!heldKeys_.empty() && !IsPasting()) {
    const std::unique_ptr<QKeyEvent> key = std::move(heldKeys_.front());
    heldKeys_.pop_front();
    QPlainTextEdit::event(key.get());
  }
  replaying_ = false;
}

void PasteEdit::keyPressEvent(QKeyEvent* event) {
  if (IsPasting() || (!heldKeys_.empty() && !replaying_)) {
    // Typing, undo or a second paste now would land inside the paste or
    // take back part of it.
    heldKeys_.emplace_back(event->clone());
    event->accept();
    return;
  }
  const QString text = event->text();
  if (!isReadOnly() && !text.isEmpty() && ToMemoText(text) != text) {
    // A frame mark typed (through an input method, say) goes in escaped.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    InsertText(cursor, text);
    cursor.endEditBlock();
    setTextCursor(cursor);
    event->accept();
    return;
  }
  if (!isReadOnly() &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // A line break the user types is a line break of the text, also in a
    // block that carries on a long line.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    cursor.insertBlock(QTextBlockFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
    event->accept();
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void PasteEdit::keyReleaseEvent(QKeyEvent* event) {
  if (IsPasting()) {
    event->accept();
    return;
  }
  QPlainTextEdit::keyReleaseEvent(event);
}

void PasteEdit::inputMethodEvent(QInputMethodEvent* event) {
  FinishPaste();
  const QString commit = event->commitString();
  if (!commit.isEmpty() && ToMemoText(commit) != commit) {
    QInputMethodEvent escaped(event->preeditString(), event->attributes());
    escaped.setCommitString(ToMemoText(commit), event->replacementStart(),
                            event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&escaped);
    return;
  }
  QPlainTextEdit::inputMethodEvent(event);
}

void PasteEdit::contextMenuEvent(QContextMenuEvent* event) {
  // The menu's undo, cut and paste act on the whole paste.
  FinishPaste();
  QPlainTextEdit::contextMenuEvent(event);
}

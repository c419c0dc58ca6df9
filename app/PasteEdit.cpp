#include "PasteEdit.h"

#include <QElapsedTimer>
#include <QMimeData>
#include <algorithm>

namespace {

// Longest stretch of one loop turn spent pasting.
constexpr int kBudgetMs = 12;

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

}  // namespace

PasteEdit::PasteEdit(QWidget* parent) : QPlainTextEdit(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this,
          [this] { InsertNextPieces(kBudgetMs); });
}

void PasteEdit::insertFromMimeData(const QMimeData* source) {
  FinishPaste();
  const QTextCursor cursor = textCursor();
  const int replaced = cursor.selectionEnd() - cursor.selectionStart();
  if (!source->hasText() ||
      (source->text().size() <= kPieceUnits && replaced <= kPieceUnits)) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  pending_ = source->text();
  pendingAt_ = 0;
  removeFrom_ = cursor.selectionStart();
  removeTo_ = cursor.selectionEnd();
  cursor_ = cursor;
  // The first step opens the edit block that the later ones join.
  cursor_.beginEditBlock();
  Step();
  cursor_.endEditBlock();
  setTextCursor(cursor_);
  timer_.start();
}

void PasteEdit::ReplaceAll(const QString& text) {
  FinishPaste();
  selectAll();
  QMimeData source;
  source.setText(text);
  insertFromMimeData(&source);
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
    return;
  }
  const qsizetype n = PieceLength(pending_, pendingAt_, kPieceUnits);
  cursor_.insertText(pending_.mid(pendingAt_, n));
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
}

void PasteEdit::FinishPaste() {
  if (!IsPasting()) return;
  timer_.stop();
  InsertNextPieces(-1);
}

#include "PasteEdit.h"

#include <QElapsedTimer>
#include <QMimeData>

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
  if (!source->hasText() || source->text().size() <= kPieceUnits) {
    QPlainTextEdit::insertFromMimeData(source);
    return;
  }
  pending_ = source->text();
  pendingAt_ = PieceLength(pending_, 0, kPieceUnits);
  cursor_ = textCursor();
  cursor_.beginEditBlock();
  cursor_.insertText(pending_.left(pendingAt_));
  cursor_.endEditBlock();
  setTextCursor(cursor_);
  timer_.start();
}

void PasteEdit::InsertNextPieces(int budgetMs) {
  QElapsedTimer clock;
  clock.start();
  while (pendingAt_ < pending_.size()) {
    const qsizetype n = PieceLength(pending_, pendingAt_, kPieceUnits);
    // Joined to the first piece's edit, so that one undo takes it all back.
    cursor_.joinPreviousEditBlock();
    cursor_.insertText(pending_.mid(pendingAt_, n));
    cursor_.endEditBlock();
    pendingAt_ += n;
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs) break;
  }
  if (pendingAt_ < pending_.size()) {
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

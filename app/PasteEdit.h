// A plain-text edit that pastes a large text over several turns of the
// event loop instead of in one long edit, so that the window keeps
// responding: a large selection goes piece by piece, then the new text goes
// in piece by piece. The paste still undoes as one step.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTimer>

class PasteEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit PasteEdit(QWidget* parent = nullptr);

  // Replaces the whole text with `text` as a paste does: over several
  // turns of the event loop when large, one undo step.
  void ReplaceAll(const QString& text);

  // Inserts whatever is left of a paste still under way, at once.
  void FinishPaste();
  bool IsPasting() const {
    return removeTo_ > removeFrom_ || pendingAt_ < pending_.size();
  }

  // Pastes up to this many UTF-16 units go in at once.
  static constexpr qsizetype kPieceUnits = qsizetype{1} << 16;

 signals:
  void PasteFinished();

 protected:
  void insertFromMimeData(const QMimeData* source) override;

 private:
  void InsertNextPieces(int budgetMs);
  void Step();

  // What is left of the replaced selection, removed from its end.
  int removeFrom_ = 0;  // text cursor positions are int
  int removeTo_ = 0;
  QString pending_;
  qsizetype pendingAt_ = 0;
  QTextCursor cursor_;
  QTimer timer_;
};

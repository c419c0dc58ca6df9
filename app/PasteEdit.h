// The window's plain-text edit. Text goes in and out through the text
// bridge, so that every code point survives the document. A large paste
// goes in over several turns of the event loop instead of in one long
// edit, so that the window keeps responding: a large selection goes piece
// by piece, then the new text piece by piece. For the user the paste is
// still one edit: keys pressed meanwhile wait until it is complete, and
// one undo afterwards takes the whole of it back.
#pragma once

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTimer>
#include <deque>
#include <memory>

#include "TextBridge.h"

class PasteEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit PasteEdit(QWidget* parent = nullptr);

  // Replaces the whole text with `text` as a paste does: over several
  // turns of the event loop when large, one undo step.
  void ReplaceAll(const QString& text);

  // Inserts whatever is left of a paste still under way, at once.
  void FinishPaste();
  // Drops what is left of a paste still under way, for a caller that is
  // about to replace the whole text anyway.
  void AbandonPaste();
  bool IsPasting() const {
    return removeTo_ > removeFrom_ || pendingAt_ < pending_.size();
  }

  // Pastes up to this many UTF-16 units go in at once.
  static constexpr qsizetype kPieceUnits = qsizetype{1} << 16;

 signals:
  // A paste that goes in over several turns of the event loop has begun;
  // nothing else may edit the text until PasteFinished().
  void PasteStarted();
  void PasteFinished();

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override;
  QMimeData* createMimeDataFromSelection() const override;
  void insertFromMimeData(const QMimeData* source) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void PasteAt(QTextCursor cursor, const QString& text);
  void InsertNextPieces(int budgetMs);
  void Step();
  void ReplayKeys();

  // What is left of the replaced selection, removed from its end.
  int removeFrom_ = 0;  // text cursor positions are int
  int removeTo_ = 0;
  QString pending_;
  qsizetype pendingAt_ = 0;
  QTextCursor cursor_;
  MemoCutter cutter_;
  QTimer timer_;
  // Keys pressed while a paste goes in, handled once it is complete.
  std::deque<std::unique_ptr<QKeyEvent>> heldKeys_;
  bool replaying_ = false;
};

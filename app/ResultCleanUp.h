// The clean-up tools' work on the result box: the text is taken from the
// box (held still while a large one is read), the characters are removed
// off the window's thread, and the outcome goes back in as one paste (one
// undo step, in pieces). The box takes no typing meanwhile; a second
// clean-up waits for the first.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <string>
#include <string_view>

#include "MemoSnapshot.h"

class PasteEdit;

class ResultCleanUp : public QObject {
  Q_OBJECT

 public:
  explicit ResultCleanUp(PasteEdit* memo, QObject* parent = nullptr);

  // Removes every unit of `units` from the memo's text. Small texts are
  // done before this returns.
  void Remove(std::u16string_view units);
  bool IsBusy() const { return busy_; }
  // Drops the clean-ups under way and waiting, for a caller about to
  // replace the whole text.
  void Cancel();

  // Texts up to this many units are cleaned on the window's thread.
  static constexpr int kInlineUnits = 1 << 20;

 signals:
  // Work on the memo's text has begun; nothing else may write to it until
  // Finished().
  void Started();
  // Emitted once for every Remove(), when the memo holds its outcome.
  void Finished();

 private:
  void StartNext();
  void Clean(const QString& text, bool raw);
  void Write(bool changed, const QString& text);
  void Finish();

  PasteEdit* memo_;
  std::deque<std::u16string> waiting_;
  std::u16string units_;  // of the clean-up under way
  MemoSnapshot snapshot_;
  bool busy_ = false;
  bool writing_ = false;
  int generation_ = 0;  // a cancelled clean-up's outcome is dropped
};

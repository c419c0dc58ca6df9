// The clean-up tools' work on a large result box: the text is taken from
// the box at once, the characters are removed on a worker thread, and the
// outcome goes back in as one paste (one undo step, in pieces). The box
// takes no typing meanwhile; a second clean-up waits for the first.
#pragma once

#include <QObject>
#include <QString>
#include <deque>
#include <string>
#include <string_view>
#include <thread>

#include "DocumentReader.h"

class PasteEdit;

class ResultCleanUp : public QObject {
  Q_OBJECT

 public:
  explicit ResultCleanUp(PasteEdit* memo, QObject* parent = nullptr);
  ~ResultCleanUp() override;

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
  void Clean(QString text, bool raw);
  void Write(bool changed, const QString& text);
  void Finish();

  PasteEdit* memo_;
  std::deque<std::u16string> waiting_;
  std::u16string units_;  // of the clean-up under way
  DocumentReader reader_;
  bool busy_ = false;
  bool writing_ = false;
  bool cancelled_ = false;
  std::thread worker_;
};

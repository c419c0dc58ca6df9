// One run of the batch annotation for the window: the core annotates the
// input on a worker thread and hands the result over in pieces, which the
// window inserts into the result box over several turns of its event loop,
// so that neither the annotation nor a huge insertion stalls the window.
#pragma once

#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace lanterwick {
class DBList;
}

class AnnotationRun {
 public:
  struct Piece {
    QString text;
    // Input units whose output is complete once this piece is inserted.
    qsizetype inputDone = 0;
  };

  // `input` is the whole text of the input box, paragraphs separated by
  // '\n' or U+2029. `wake` is called from the worker whenever pieces become
  // available after none were, and once when the worker is done; it must
  // only post to the window's thread.
  AnnotationRun(const lanterwick::DBList& table, QString input,
                std::function<void()> wake);
  // Stops the worker and waits for it; returns within a few milliseconds.
  ~AnnotationRun();

  AnnotationRun(const AnnotationRun&) = delete;
  AnnotationRun& operator=(const AnnotationRun&) = delete;

  // Takes the next piece in order; false when none is ready yet.
  bool TakePiece(Piece& piece);
  // True once the worker has produced everything and all of it was taken.
  bool Finished();
  qsizetype InputSize() const { return inputSize_; }

  // Output held back at most, in UTF-16 units, before the worker waits for
  // the window to catch up; bounds memory on huge input.
  static constexpr qsizetype kMaxPending = qsizetype{8} << 20;
  // Input units annotated per core call, and the most output units one
  // piece carries (a long line is split over several pieces).
  static constexpr qsizetype kInputStep = 1024;
  static constexpr qsizetype kPieceUnits = qsizetype{1} << 13;

 private:
  void Work();
  void Push(QString text, qsizetype inputDone);

  const lanterwick::DBList& table_;
  QString input_;
  const qsizetype inputSize_;
  std::function<void()> wake_;

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Piece> pieces_;
  qsizetype pendingUnits_ = 0;
  bool workerDone_ = false;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

// One run of the batch annotation for the window. The input box is read
// as it stands at the start (a block at a time when large, held still
// meanwhile); the core annotates it on a worker thread; the result comes
// back in pieces, handed out over several turns of the event loop, so that
// neither the annotation nor a huge result stalls the window.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "MemoSnapshot.h"
#include "TextBridge.h"

class PasteEdit;

class AnnotationRun : public QObject {
  Q_OBJECT

 public:
  explicit AnnotationRun(const lanterwick::DBList& table,
                         QObject* parent = nullptr);
  // Stops the worker and waits for it; returns within a few milliseconds.
  ~AnnotationRun() override;

  // Starts on the text of `input`, superseding a run in progress: nothing
  // of that one is handed out any more.
  void Start(PasteEdit* input);
  // Stops the run; Finished() is not emitted.
  void Stop();
  bool IsRunning() const { return snapshot_.IsReading() || worker_ != nullptr; }

  // How the next run writes its readings (mode, tone change).
  void SetOptions(const lanterwick::RenderOptions& options) {
    options_ = options;
  }
  const lanterwick::RenderOptions& Options() const { return options_; }

  // While held, no piece is handed out (the result box is busy); they
  // wait, and the worker with them once enough are waiting.
  void SetHeld(bool held);

  // Inputs up to this many units are read in one go; larger ones a block
  // at a time over several turns of the event loop.
  static constexpr int kReadAtOnceUnits = 1 << 20;
  // Output held back at most, in UTF-16 units, before the worker waits for
  // the window to catch up; bounds memory on huge input.
  static constexpr qsizetype kMaxPending = qsizetype{8} << 20;
  // Input units annotated per core call, and the most output units one
  // piece carries (a long line is split over several pieces).
  static constexpr qsizetype kInputStep = 1024;
  static constexpr qsizetype kPieceUnits = qsizetype{1} << 13;

  class Worker;

 signals:
  void Started();
  // Thousandths of the input whose output has been handed out.
  void Progress(int permille);
  // The next piece of the result, to be appended at the end of the box.
  void PieceReady(const MemoPiece& piece);
  void Finished();

 private:
  void StartWorker(QString input, bool raw);
  void HandOutPieces();

  const lanterwick::DBList& table_;
  lanterwick::RenderOptions options_;
  MemoSnapshot snapshot_;  // the input, held still while it is being read
  std::unique_ptr<Worker> worker_;
  bool held_ = false;
  QTimer handOutTimer_;  // hands out the next pieces on the next loop turn
};

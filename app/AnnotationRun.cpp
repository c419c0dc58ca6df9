#include "AnnotationRun.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "PasteEdit.h"
#include "TimeSlice.h"
#include "annotation/Annotate.h"
#include "dictionary/CharTable.h"
#include "text/Lines.h"

// Annotates on its own thread and queues the result in pieces.
class AnnotationRun::Worker {
 public:
  struct Piece {
    MemoPiece text;
    // Input units whose output is complete once this piece is inserted.
    qsizetype inputDone = 0;
  };

  // `wake` is called from the worker whenever pieces become available after
  // none were, and once when it is done; it must only post to the window's
  // thread.
  // `raw`: `input` is a document's raw text, still to be read through the
  // bridge.
  Worker(const lanterwick::DBList& table,
         const lanterwick::RenderOptions& options, QString input, bool raw,
         std::function<void()> wake)
      : table_(table),
        render_(options),
        input_(std::move(input)),
        raw_(raw),
        inputSize_(input_.size()),
        wake_(std::move(wake)),
        thread_([this] { Work(); }) {}

  ~Worker() {
    stop_.store(true);
    { std::lock_guard lock(mutex_); }
    room_.notify_all();
    thread_.join();
  }

  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  bool TakePiece(Piece& piece) {
    {
      std::lock_guard lock(mutex_);
      if (pieces_.empty()) return false;
      piece = std::move(pieces_.front());
      pieces_.pop_front();
      pendingUnits_ -= piece.text.text.size();
    }
    room_.notify_one();
    return true;
  }

  bool Finished() {
    std::lock_guard lock(mutex_);
    return done_ && pieces_.empty();
  }

  qsizetype InputSize() const { return inputSize_; }

 private:
  void Push(Piece piece) {
    bool wasEmpty;
    {
      std::unique_lock lock(mutex_);
      room_.wait(
          lock, [this] { return stop_.load() || pendingUnits_ < kMaxPending; });
      if (stop_.load()) return;
      wasEmpty = pieces_.empty();
      pendingUnits_ += piece.text.text.size();
      pieces_.push_back(std::move(piece));
    }
    if (wasEmpty) wake_();
  }

  void Work() {
    if (raw_) input_ = TextOfRawText(input_);
    const std::u16string_view text = Utf16View(input_);
    lanterwick::AnnotateOptions options;
    static_cast<lanterwick::RenderOptions&>(options) = render_;
    options.lineBreak = u"\n";
    options.progress = [this](std::size_t, std::size_t) {
      return !stop_.load(std::memory_order_relaxed);
    };

    MemoCutter cutter;
    std::u16string out;
    // Groups chosen by the default alone, for the window to mark.
    std::vector<lanterwick::GroupSpan> fallbacks;
    if (render_.mode != lanterwick::ReadingMode::kAll)
      options.fallbackGroups = &fallbacks;
    std::vector<qsizetype> marks;
    std::size_t pos = 0;
    std::u16string_view line;
    while (!stop_.load(std::memory_order_relaxed)) {
      // Whole lines only, so that every core call sees the lines the whole
      // text would give.
      const std::size_t start = pos;
      while (pos - start < static_cast<std::size_t>(kInputStep) &&
             lanterwick::NextTextLine(text, pos, line)) {
      }
      if (pos == start) break;
      out.clear();
      fallbacks.clear();
      if (!lanterwick::AnnotateText(table_, text.substr(start, pos - start),
                                    out, options))
        break;
      // Cut long output into pieces, never between the halves of a pair.
      std::size_t at = 0;
      auto fallback = fallbacks.begin();
      while (at < out.size() && !stop_.load(std::memory_order_relaxed)) {
        std::size_t n =
            std::min(out.size() - at, static_cast<std::size_t>(kPieceUnits));
        if (at + n < out.size() && QChar::isHighSurrogate(out[at + n - 1])) --n;
        const bool last = at + n == out.size();
        Piece piece;
        piece.inputDone = static_cast<qsizetype>(
            last ? pos : start + (pos - start) * (at + n) / out.size());
        marks.clear();
        for (; fallback != fallbacks.end() && fallback->offset < at + n;
             ++fallback)
          marks.push_back(static_cast<qsizetype>(fallback->offset - at));
        cutter.Append(QStringView(out.data() + at, static_cast<qsizetype>(n)),
                      piece.text, marks);
        Push(std::move(piece));
        at += n;
      }
    }
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    if (!stop_.load()) wake_();
  }

  const lanterwick::DBList& table_;
  const lanterwick::RenderOptions render_;
  QString input_;
  const bool raw_;
  const qsizetype inputSize_;  // near enough for progress
  std::function<void()> wake_;

  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<Piece> pieces_;
  qsizetype pendingUnits_ = 0;
  bool done_ = false;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

AnnotationRun::AnnotationRun(const lanterwick::DBList& table, QObject* parent)
    : QObject(parent), table_(table) {
  handOutTimer_.setSingleShot(true);
  handOutTimer_.setInterval(0);
  connect(&handOutTimer_, &QTimer::timeout, this,
          &AnnotationRun::HandOutPieces);
  connect(&snapshot_, &MemoSnapshot::Taken, this,
          [this](const QString& text, bool raw) {
            snapshot_.Release();
            StartWorker(text, raw);
          });
}

AnnotationRun::~AnnotationRun() { Stop(); }

void AnnotationRun::Start(PasteEdit* input) {
  Stop();
  // A paste still going in belongs to the input the user asked about.
  input->FinishPaste();
  emit Started();
  // Taking a large input in one piece stalls the window (a third of a
  // second at 50 MB); the run sees it exactly as it stood at the start.
  snapshot_.Take(input, kReadAtOnceUnits);
}

void AnnotationRun::StartWorker(QString input, bool raw) {
  // Posted to this object, whose thread owns the timer; the worker is
  // joined before this object goes, and posts to a gone object are dropped.
  worker_ =
      std::make_unique<Worker>(table_, options_, std::move(input), raw, [this] {
        QMetaObject::invokeMethod(
            this, [this] { handOutTimer_.start(); }, Qt::QueuedConnection);
      });
}

void AnnotationRun::SetHeld(bool held) {
  held_ = held;
  if (!held_ && worker_) handOutTimer_.start();
}

void AnnotationRun::HandOutPieces() {
  if (!worker_ || held_) return;
  QElapsedTimer clock;
  clock.start();
  Worker::Piece piece;
  qsizetype done = -1;
  bool more = false;
  while (worker_ && worker_->TakePiece(piece)) {
    done = piece.inputDone;
    emit PieceReady(piece.text);
    if (clock.elapsed() >= kTimeSliceMs || held_) {
      more = true;
      break;
    }
  }
  // A receiver may have stopped or restarted the run.
  if (!worker_) return;
  if (done >= 0 && worker_->InputSize() > 0)
    emit Progress(static_cast<int>(done * 1000 / worker_->InputSize()));
  if (more) {
    if (!held_) handOutTimer_.start();
  } else if (worker_->Finished()) {
    worker_.reset();
    emit Finished();
  }
  // Otherwise the worker wakes us when it has more.
}

void AnnotationRun::Stop() {
  snapshot_.Release();
  handOutTimer_.stop();
  worker_.reset();
}

#include "AnnotationRun.h"

#include <QElapsedTimer>
#include <QTextDocument>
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
#include "dictionary/Lines.h"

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
  Worker(const lanterwick::DBList& table, QString input,
         std::function<void()> wake)
      : table_(table),
        input_(std::move(input)),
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

  qsizetype InputSize() const { return input_.size(); }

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
    const std::u16string_view text = Utf16View(input_);
    lanterwick::AnnotateOptions options;
    options.lineBreak = u"\n";
    options.progress = [this](std::size_t, std::size_t) {
      return !stop_.load(std::memory_order_relaxed);
    };

    MemoCutter cutter;
    std::u16string out;
    std::size_t pos = 0;
    std::u16string_view line;
    while (!stop_.load(std::memory_order_relaxed)) {
      // Whole lines only, so that every core call sees the lines the whole
      // text would give.
      const std::size_t start = pos;
      while (pos - start < static_cast<std::size_t>(kInputStep) &&
             lanterwick::NextLine(text, pos, line)) {
      }
      if (pos == start) break;
      out.clear();
      if (!lanterwick::AnnotateText(table_, text.substr(start, pos - start),
                                    out, options))
        break;
      // Cut long output into pieces, never between the halves of a pair.
      std::size_t at = 0;
      while (at < out.size() && !stop_.load(std::memory_order_relaxed)) {
        std::size_t n =
            std::min(out.size() - at, static_cast<std::size_t>(kPieceUnits));
        if (at + n < out.size() && QChar::isHighSurrogate(out[at + n - 1])) --n;
        const bool last = at + n == out.size();
        Piece piece;
        piece.inputDone = static_cast<qsizetype>(
            last ? pos : start + (pos - start) * (at + n) / out.size());
        cutter.Append(QStringView(out.data() + at, static_cast<qsizetype>(n)),
                      piece.text);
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
  const QString input_;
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
  readTimer_.setSingleShot(true);
  readTimer_.setInterval(0);
  connect(&readTimer_, &QTimer::timeout, this, &AnnotationRun::ReadInputPieces);
  handOutTimer_.setSingleShot(true);
  handOutTimer_.setInterval(0);
  connect(&handOutTimer_, &QTimer::timeout, this,
          &AnnotationRun::HandOutPieces);
}

AnnotationRun::~AnnotationRun() { Stop(); }

void AnnotationRun::Start(PasteEdit* input) {
  Stop();
  // A paste still going in belongs to the input the user asked about.
  input->FinishPaste();
  emit Started();
  QTextDocument* document = input->document();
  if (document->characterCount() <= kReadAtOnceUnits) {
    StartWorker(MemoText(input));
    return;
  }
  // Taking a large input in one piece stalls the window (a third of a
  // second at 50 MB), so it is read a block at a time, held still meanwhile
  // so that the run sees it exactly as it stood at the start.
  input_ = input;
  reading_ = true;
  inputChanged_ = false;
  input_->setReadOnly(true);
  connect(document, &QTextDocument::contentsChange, this,
          [this] { inputChanged_ = true; });
  snapshot_.clear();
  snapshot_.reserve(document->characterCount());
  nextBlock_ = document->firstBlock();
  readTimer_.start();
}

void AnnotationRun::ReadInputPieces() {
  if (inputChanged_) {
    // Blocks read so far may be gone; take the input as it now stands.
    inputChanged_ = false;
    snapshot_.clear();
    nextBlock_ = input_->document()->firstBlock();
  }
  QElapsedTimer clock;
  clock.start();
  for (int blocks = 1; nextBlock_.isValid(); ++blocks) {
    AppendBlockText(snapshot_, nextBlock_);
    nextBlock_ = nextBlock_.next();
    if (nextBlock_.isValid() && !ContinuesLine(nextBlock_))
      snapshot_ += QLatin1Char('\n');
    if (blocks % 256 == 0 && clock.elapsed() >= kTimeSliceMs) {
      readTimer_.start();
      return;
    }
  }
  QString input = std::exchange(snapshot_, QString());
  StopReading();
  StartWorker(std::move(input));
}

void AnnotationRun::StopReading() {
  if (!reading_) return;
  readTimer_.stop();
  reading_ = false;
  disconnect(input_->document(), &QTextDocument::contentsChange, this, nullptr);
  input_->setReadOnly(false);
  input_ = nullptr;
  nextBlock_ = QTextBlock();
  snapshot_.clear();
}

void AnnotationRun::StartWorker(QString input) {
  // Posted to this object, whose thread owns the timer; the worker is
  // joined before this object goes, and posts to a gone object are dropped.
  worker_ = std::make_unique<Worker>(table_, std::move(input), [this] {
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
  StopReading();
  handOutTimer_.stop();
  worker_.reset();
}

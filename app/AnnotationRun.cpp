#include "AnnotationRun.h"

#include <string>
#include <string_view>
#include <utility>

#include "TextBridge.h"
#include "annotation/Annotate.h"
#include "dictionary/CharTable.h"
#include "dictionary/Lines.h"

AnnotationRun::AnnotationRun(const lanterwick::DBList& table, QString input,
                             std::function<void()> wake)
    : table_(table),
      input_(std::move(input)),
      inputSize_(input_.size()),
      wake_(std::move(wake)),
      worker_([this] { Work(); }) {}

AnnotationRun::~AnnotationRun() {
  stop_.store(true);
  { std::lock_guard lock(mutex_); }
  room_.notify_all();
  worker_.join();
}

bool AnnotationRun::TakePiece(Piece& piece) {
  {
    std::lock_guard lock(mutex_);
    if (pieces_.empty()) return false;
    piece = std::move(pieces_.front());
    pieces_.pop_front();
    pendingUnits_ -= piece.text.size();
  }
  room_.notify_one();
  return true;
}

bool AnnotationRun::Finished() {
  std::lock_guard lock(mutex_);
  return workerDone_ && pieces_.empty();
}

void AnnotationRun::Push(QString text, qsizetype inputDone) {
  bool wasEmpty;
  {
    std::unique_lock lock(mutex_);
    room_.wait(lock,
               [this] { return stop_.load() || pendingUnits_ < kMaxPending; });
    if (stop_.load()) return;
    wasEmpty = pieces_.empty();
    pendingUnits_ += text.size();
    pieces_.push_back({std::move(text), inputDone});
  }
  if (wasEmpty) wake_();
}

void AnnotationRun::Work() {
  // A QPlainTextEdit separates paragraphs with U+2029 in its raw text.
  input_.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  const std::u16string_view text = Utf16View(input_);

  lanterwick::AnnotateOptions options;
  options.lineBreak = u"\n";
  options.progress = [this](std::size_t, std::size_t) {
    return !stop_.load(std::memory_order_relaxed);
  };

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
    if (!lanterwick::AnnotateText(table_, text.substr(start, pos - start), out,
                                  options))
      break;
    // Cut long output into pieces, never between the halves of a pair.
    std::size_t at = 0;
    while (at < out.size() && !stop_.load(std::memory_order_relaxed)) {
      std::size_t n =
          std::min(out.size() - at, static_cast<std::size_t>(kPieceUnits));
      if (at + n < out.size() && QChar::isHighSurrogate(out[at + n - 1])) --n;
      const bool last = at + n == out.size();
      const qsizetype done = static_cast<qsizetype>(
          last ? pos : start + (pos - start) * (at + n) / out.size());
      Push(QString::fromUtf16(out.data() + at, static_cast<qsizetype>(n)),
           done);
      at += n;
    }
  }
  {
    std::lock_guard lock(mutex_);
    workerDone_ = true;
  }
  if (!stop_.load()) wake_();
}

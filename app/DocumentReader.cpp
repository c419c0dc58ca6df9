/*
 * Reads a memo's text in time-boxed steps driven by a zero-interval single-shot timer. Start hooks
 * the document's change signal to a flag; each Step first rebuilds from the beginning if that flag
 * is set, then appends to text_ until done or out of time. The memo is read either by cursor
 * ranges of raw text or block by block.
 */
#include "DocumentReader.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

#include "TextBridge.h"
#include "TimeSlice.h"

DocumentReader::DocumentReader(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(0);
  connect(&timer_, &QTimer::timeout, this, &DocumentReader::Step);
}

void DocumentReader::Start(const QPlainTextEdit* memo) {
  Stop();
  memo_ = memo;
  // Any edit sets the flag; the next Step discards what was read and begins again on the text as
  // it then stands.
  connect(memo->document(), &QTextDocument::contentsChange, this,
          [this] { changed_ = true; });
  Restart();
  timer_.start();
}

void DocumentReader::Stop() {
  timer_.stop();
  if (memo_) disconnect(memo_->document(), nullptr, this, nullptr);
  memo_ = nullptr;
  text_.clear();
  block_ = QTextBlock();
}

void DocumentReader::Restart() {
  changed_ = false;
  // Whole ranges of the raw text are quick to take; a memo with blocks that
  // carry on a line is read block by block.
  raw_ = RawTextIsWhole(memo_);
  text_.clear();
  text_.reserve(memo_->document()->characterCount());
  position_ = 0;
  block_ = memo_->document()->firstBlock();
}

void DocumentReader::Step() {
  if (!memo_) return;
  if (changed_) Restart();
  const QTextDocument* document = memo_->document();
  // characterCount counts the final paragraph separator too, so end stops just before it.
  const int end = document->characterCount() - 1;
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (raw_) {
      if (position_ >= end) break;
      QTextCursor range(memo_->document());
      range.setPosition(position_);
      position_ = std::min(end, position_ + kStepUnits);
      range.setPosition(position_, QTextCursor::KeepAnchor);
      text_ += range.selectedText();
    } else {
      if (!block_.isValid()) break;
      for (int n = 0; n < 256 && block_.isValid(); ++n) {
        AppendBlockText(text_, block_);
        block_ = block_.next();
        // A line break goes only between blocks where the next one starts a new line, and none
        // after the last block.
        if (block_.isValid() && !ContinuesLine(block_))
          text_ += QLatin1Char('\n');
      }
    }
    // The clock is checked only after a whole step, so a slice may overrun by one step before the
    // timer hands the loop back.
    if (clock.elapsed() >= kTimeSliceMs) {
      timer_.start();
      return;
    }
  }
  // The text is taken out before Stop, which clears text_; stopping before the emit leaves the
  // reader idle, so a listener can start it again.
  QString text = std::exchange(text_, QString());
  const bool raw = raw_;
  Stop();
  emit Read(text, raw);
}

/*
 * Joins a block's text with up to kReach units from each neighbour block on the same line, and
 * records where each piece starts so Position can map an index back to the document.
 */
#include "LineSlice.h"

#include <algorithm>

#include "TextBridge.h"

LineSlice::LineSlice(const QTextBlock& block)
    : blockPosition_(block.position()) {
  const QString own = block.text();
  if (ContinuesLine(block) && block.previous().isValid()) {
    const QTextBlock previous = block.previous();
    const QString text = previous.text();
    const qsizetype n = std::min<qsizetype>(kReach, text.size());
    text_ = text.right(n);
    // Records where the taken tail begins, so a 200-unit previous block at 1000 gives n = 128 and
    // a start of 1072.
    previousPosition_ = previous.position() + static_cast<int>(text.size() - n);
  }
  begin_ = static_cast<int>(text_.size());
  text_ += own;
  end_ = static_cast<int>(text_.size());
  const QTextBlock next = block.next();
  if (next.isValid() && ContinuesLine(next)) {
    text_ += next.text().left(kReach);
    nextPosition_ = next.position();
  }
}

int LineSlice::Position(int index) const {
  if (index < begin_) return previousPosition_ + index;
  if (index < end_) return blockPosition_ + index - begin_;
  return nextPosition_ + index - end_;
}

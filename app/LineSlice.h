// A block of a memo with the ends of the blocks it shares a line with: a
// line too long for one block is cut into several (see TextBridge.h), and a
// group may then lie across a cut.
#pragma once

#include <QString>
#include <QTextBlock>

class LineSlice {
 public:
  // Units taken from each neighbour: more than the longest group.
  static constexpr int kReach = 128;

  explicit LineSlice(const QTextBlock& block);

  const QString& Text() const { return text_; }
  // Where the block's own text lies in Text().
  int Begin() const { return begin_; }
  int End() const { return end_; }
  // The document position of Text()[index].
  int Position(int index) const;

 private:
  QString text_;
  int begin_ = 0;
  int end_ = 0;
  int previousPosition_ = 0;
  int blockPosition_ = 0;
  int nextPosition_ = 0;
};

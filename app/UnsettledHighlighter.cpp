#include "UnsettledHighlighter.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "LineSlice.h"
#include "TextBridge.h"

using lanterwick::ResultGroup;

UnsettledHighlighter::UnsettledHighlighter(QPlainTextEdit* memo)
    : QSyntaxHighlighter(static_cast<QObject*>(memo)), memo_(memo) {
  format_.setForeground(Colour());
  format_.setFontWeight(QFont::DemiBold);

  // Marks move before the blocks are coloured again, so this connection
  // comes ahead of the one setDocument makes.
  connect(memo->document(), &QTextDocument::contentsChange, this,
          &UnsettledHighlighter::AdjustMarks);
  setDocument(memo->document());

  refresh_.setSingleShot(true);
  refresh_.setInterval(0);
  connect(&refresh_, &QTimer::timeout, this,
          &UnsettledHighlighter::ColourVisibleBlocks);
  connect(memo, &QPlainTextEdit::updateRequest, &refresh_,
          qOverload<>(&QTimer::start));
  connect(memo->verticalScrollBar(), &QScrollBar::valueChanged, &refresh_,
          qOverload<>(&QTimer::start));
}

QColor UnsettledHighlighter::Colour() {
  // A dark orange: stands out from black text, readable on white, and not
  // the red of an error.
  return QColor(0xB3, 0x4A, 0x00);
}

bool UnsettledHighlighter::NearView(int blockNumber) const {
  return blockNumber >= firstVisible_ - kMarginBlocks &&
         blockNumber <= firstVisible_ + visibleBlocks_ + kMarginBlocks;
}

void UnsettledHighlighter::highlightBlock(const QString& text) {
  const QTextBlock block = currentBlock();
  if (!NearView(block.blockNumber())) {
    setCurrentBlockState(kNotColoured);
    return;
  }
  setCurrentBlockState(kColoured);
  if (text.isEmpty() && !ContinuesLine(block)) return;
  const LineSlice slice(block);
  for (const ResultGroup& group :
       lanterwick::FindGroups(Utf16View(slice.Text()))) {
    const int open = static_cast<int>(group.open);
    const int close = static_cast<int>(group.close);
    if (close < slice.Begin() || open >= slice.End()) continue;
    if (!IsUnsettled(slice, group)) continue;
    const int from = std::max(open, slice.Begin());
    const int to = std::min(close + 1, slice.End());
    setFormat(from - slice.Begin(), to - from, format_);
    // A group across a cut is coloured in both blocks: after an edit, the
    // neighbour's part is coloured again too.
    if (!refreshing_ && (open < slice.Begin() || close >= slice.End())) {
      SetBlockNotColoured(open < slice.Begin() ? block.previous()
                                               : block.next());
      refresh_.start();
    }
  }
}

bool UnsettledHighlighter::IsUnsettled(const LineSlice& slice,
                                       const ResultGroup& group) const {
  if (lanterwick::HoldsSeveralReadings(Utf16View(slice.Text()), group))
    return true;
  if (marked_.empty()) return false;
  const int at = slice.Position(static_cast<int>(group.open));
  return std::binary_search(marked_.begin(), marked_.end(), at);
}

void UnsettledHighlighter::SetBlockNotColoured(const QTextBlock& block) {
  QTextBlock b = block;
  b.setUserState(kNotColoured);
}

void UnsettledHighlighter::MarkGroups(const std::vector<int>& positions) {
  if (positions.empty()) return;
  std::vector<int> merged;
  merged.reserve(marked_.size() + positions.size());
  std::merge(marked_.begin(), marked_.end(), positions.begin(), positions.end(),
             std::back_inserter(merged));
  merged.erase(std::unique(merged.begin(), merged.end()), merged.end());
  marked_ = std::move(merged);
  // Their blocks are coloured again when next in view.
  QTextDocument* doc = memo_->document();
  int lastBlock = -1;
  for (int at : positions) {
    const QTextBlock block = doc->findBlock(at);
    if (!block.isValid() || block.blockNumber() == lastBlock) continue;
    lastBlock = block.blockNumber();
    SetBlockNotColoured(block);
  }
  refresh_.start();
}

void UnsettledHighlighter::UnmarkGroup(int position) {
  const auto it = std::lower_bound(marked_.begin(), marked_.end(), position);
  if (it == marked_.end() || *it != position) return;
  marked_.erase(it);
  const QTextBlock block = memo_->document()->findBlock(position);
  if (block.isValid()) rehighlightBlock(block);
}

void UnsettledHighlighter::MarkFallbackGroups(
    int at, const std::vector<lanterwick::GroupSpan>& spans) {
  std::vector<int> positions;
  positions.reserve(spans.size());
  for (const lanterwick::GroupSpan& span : spans)
    positions.push_back(at + static_cast<int>(span.offset));
  std::sort(positions.begin(), positions.end());
  MarkGroups(positions);
}

void UnsettledHighlighter::AdjustMarks(int position, int removed, int added) {
  if (marked_.empty()) return;
  const auto first = std::lower_bound(marked_.begin(), marked_.end(), position);
  const auto afterRemoved =
      std::lower_bound(first, marked_.end(), position + removed);
  // A mark inside the removed text goes with it.
  const auto kept = marked_.erase(first, afterRemoved);
  for (auto it = kept; it != marked_.end(); ++it) *it += added - removed;
}

void UnsettledHighlighter::ColourVisibleBlocks() {
  const QTextBlock top = memo_->cursorForPosition(QPoint(0, 0)).block();
  if (!top.isValid()) return;
  firstVisible_ = top.blockNumber();
  const int lineHeight = std::max(1, memo_->fontMetrics().lineSpacing());
  visibleBlocks_ = memo_->viewport()->height() / lineHeight + 1;
  // Colour the blocks now in view that were passed over or marked since.
  QTextBlock block = memo_->document()->findBlockByNumber(
      std::max(0, firstVisible_ - kMarginBlocks));
  const int last = firstVisible_ + visibleBlocks_ + kMarginBlocks;
  refreshing_ = true;
  for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
    if (block.userState() != kColoured) rehighlightBlock(block);
  }
  refreshing_ = false;
}

std::optional<std::pair<int, int>> UnsettledHighlighter::Find(
    int from, bool backward) const {
  const QTextDocument* doc = memo_->document();
  const QTextBlock start = doc->findBlock(from);
  if (!start.isValid()) return std::nullopt;
  QTextBlock block = start;
  // The start block is searched twice: from `from` first, and, after the
  // wrap, on the other side of it.
  for (int pass = 0; pass <= doc->blockCount(); ++pass) {
    const LineSlice slice(block);
    std::optional<std::pair<int, int>> found;
    for (const ResultGroup& group :
         lanterwick::FindGroups(Utf16View(slice.Text()))) {
      const int open = static_cast<int>(group.open);
      // Each group is found in the block where it opens.
      if (open < slice.Begin() || open >= slice.End()) continue;
      const int at = slice.Position(open);
      const bool inRange =
          pass == 0 ? (backward ? at < from : at >= from) : true;
      if (!inRange || !IsUnsettled(slice, group)) continue;
      if (pass == doc->blockCount() && (backward ? at < from : at >= from))
        continue;  // seen in the first pass
      found =
          std::pair{at, slice.Position(static_cast<int>(group.close)) + 1 - at};
      if (!backward) break;
    }
    if (found) return found;
    block = backward ? block.previous() : block.next();
    if (!block.isValid())
      block = backward ? doc->lastBlock() : doc->firstBlock();
  }
  return std::nullopt;
}

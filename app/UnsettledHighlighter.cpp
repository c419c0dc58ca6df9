/*
 * Colours the groups left to settle in a result box, those holding several readings or marked
 * unsure, and finds the next or previous such group. Any repaint request or scroll restarts a
 * zero-interval timer, and ColourVisibleBlocks then measures the view and re-runs highlightBlock
 * on nearby blocks not yet coloured. highlightBlock marks each block's state as coloured or not,
 * so blocks far from the view cost nothing until they are scrolled to. A search is begun with
 * StartSearch and driven by calls to Continue with a time budget until it returns true; Find runs
 * one to the end at once.
 */
#include "UnsettledHighlighter.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>

#include "LineSlice.h"
#include "ResultBox.h"
#include "TextBridge.h"

using lanterwick::ResultGroup;

UnsettledHighlighter::UnsettledHighlighter(QPlainTextEdit* memo)
    : QSyntaxHighlighter(static_cast<QObject*>(memo)), memo_(memo) {
  format_.setForeground(Colour());
  format_.setFontWeight(QFont::DemiBold);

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
  // The kNotColoured state makes ColourVisibleBlocks colour this block once it comes near the
  // view.
  if (!NearView(block.blockNumber())) {
    setCurrentBlockState(kNotColoured);
    return;
  }
  setCurrentBlockState(kColoured);
  // An empty block that carries on a line may still lie inside a group spanning the cut, so only a
  // true empty line stops here.
  if (text.isEmpty() && !ContinuesLine(block)) return;
  const LineSlice slice(block);
  const std::vector<int> marks = SliceMarks(block, slice);
  for (const ResultGroup& group :
       lanterwick::FindGroups(Utf16View(slice.Text()))) {
    const int open = static_cast<int>(group.open);
    const int close = static_cast<int>(group.close);
    if (close < slice.Begin() || open >= slice.End()) continue;
    if (!IsUnsettled(slice, group, marks)) continue;
    // Positions are slice offsets, clipped to this block: with the block starting at slice offset
    // 10 and a group at 8..14, the format goes on block offsets 0 to 4.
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
                                       const ResultGroup& group,
                                       const std::vector<int>& marks) {
  // Several readings make a group unsettled whatever its mark; otherwise the document position of
  // its "(" is looked up among the block's ascending marks.
  if (lanterwick::HoldsSeveralReadings(Utf16View(slice.Text()), group))
    return true;
  if (marks.empty()) return false;
  const int at = slice.Position(static_cast<int>(group.open));
  return std::binary_search(marks.begin(), marks.end(), at);
}

void UnsettledHighlighter::SetBlockNotColoured(const QTextBlock& block) {
  // QTextBlock is a handle into the document, so the state set through this copy is the block's
  // own.
  QTextBlock b = block;
  b.setUserState(kNotColoured);
}

void UnsettledHighlighter::ColourVisibleBlocks() {
  const QTextBlock top = memo_->cursorForPosition(QPoint(0, 0)).block();
  if (!top.isValid()) return;
  firstVisible_ = top.blockNumber();
  const int lineHeight = std::max(1, memo_->fontMetrics().lineSpacing());
  // Assumes about one line per block; one more for a partly shown line, so 600 pixels at 20 per
  // line gives 31.
  visibleBlocks_ = memo_->viewport()->height() / lineHeight + 1;
  // Colour the blocks now in view that were passed over or marked since.
  QTextBlock block = memo_->document()->findBlockByNumber(
      std::max(0, firstVisible_ - kMarginBlocks));
  const int last = firstVisible_ + visibleBlocks_ + kMarginBlocks;
  refreshing_ = true;
  for (; block.isValid() && block.blockNumber() <= last; block = block.next()) {
    // rehighlightBlock runs highlightBlock, which sets the block's state to coloured.
    if (block.userState() != kColoured) rehighlightBlock(block);
  }
  refreshing_ = false;
}

UnsettledHighlighter::Search UnsettledHighlighter::StartSearch(
    int from, bool backward) const {
  Search search;
  search.from = from;
  search.backward = backward;
  search.block = memo_->document()->findBlock(from);
  return search;
}

bool UnsettledHighlighter::Continue(Search& search, int budgetMs) const {
  const QTextDocument* doc = memo_->document();
  const int from = search.from;
  const bool backward = search.backward;
  QElapsedTimer clock;
  clock.start();
  // The start block is searched twice: from `from` first, and, after the
  // wrap, on the other side of it.
  for (; search.block.isValid() && search.pass <= doc->blockCount();
       ++search.pass) {
    const QTextBlock block = search.block;
    const LineSlice slice(block);
    const std::vector<int> marks = SliceMarks(block, slice);
    const bool first = search.pass == 0;
    const bool last = search.pass == doc->blockCount();
    for (const ResultGroup& group :
         lanterwick::FindGroups(Utf16View(slice.Text()))) {
      const int open = static_cast<int>(group.open);
      // Each group is found in the block where it opens.
      if (open < slice.Begin() || open >= slice.End()) continue;
      const int at = slice.Position(open);
      const bool ahead = backward ? at < from : at >= from;
      if ((first && !ahead) || (last && ahead)) continue;  // (seen before)
      if (!IsUnsettled(slice, group, marks)) continue;
      search.found =
          std::pair{at, slice.Position(static_cast<int>(group.close)) + 1 - at};
      // Forward stops at the first hit; backward keeps the last one in the block, the nearest
      // before `from`.
      if (!backward) break;
    }
    if (search.found) return true;
    search.block = backward ? block.previous() : block.next();
    if (!search.block.isValid())
      search.block = backward ? doc->lastBlock() : doc->firstBlock();
    // At least one block a call, so that every call gets on.
    if (budgetMs >= 0 && clock.elapsed() >= budgetMs &&
        search.pass < doc->blockCount()) {
      ++search.pass;
      return false;
    }
  }
  // True with nothing found: every block has been searched.
  return true;
}

std::optional<std::pair<int, int>> UnsettledHighlighter::Find(
    int from, bool backward) const {
  Search search = StartSearch(from, backward);
  Continue(search, -1);
  return search.found;
}

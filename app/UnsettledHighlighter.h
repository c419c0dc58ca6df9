// Colours the groups of the result box that still leave a choice: groups of
// several readings, and groups the annotation marked as decided only by the
// per-character default. Only blocks in or near the view are coloured, so
// that a result of many megabytes costs no more than a screenful; the rest
// are coloured as they scroll into view.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <optional>
#include <vector>

#include "annotation/Render.h"
#include "results/ResultGroups.h"

class LineSlice;
class QPlainTextEdit;

class UnsettledHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit UnsettledHighlighter(QPlainTextEdit* memo);

  // Marks the groups that open at these document positions (ascending) as
  // unsettled although they hold one reading. Marks move with edits and go
  // with the "(" they stand on.
  void MarkGroups(const std::vector<int>& positions);
  // The same for groups the annotation reported as decided by the default
  // alone, given as offsets into a piece of result inserted at `at`.
  void MarkFallbackGroups(int at,
                          const std::vector<lanterwick::GroupSpan>& spans);
  // Takes the mark off the group that opens at `position`: the user has
  // settled it.
  void UnmarkGroup(int position);
  const std::vector<int>& MarkedGroups() const { return marked_; }

  // Whether `group` of `slice` asks for a look.
  bool IsUnsettled(const LineSlice& slice,
                   const lanterwick::ResultGroup& group) const;

  // The next unsettled group after document position `from`, or the last
  // one before it when `backward`; wraps around the document once.
  // Returns its document position and size.
  std::optional<std::pair<int, int>> Find(int from, bool backward) const;

  static QColor Colour();

  // Blocks this far beyond the view are coloured too, so that small
  // scrolls show coloured text at once.
  static constexpr int kMarginBlocks = 32;

 protected:
  void highlightBlock(const QString& text) override;

 private:
  enum BlockState { kNotColoured = 1, kColoured = 2 };

  bool NearView(int blockNumber) const;
  void AdjustMarks(int position, int removed, int added);
  void ColourVisibleBlocks();
  void SetBlockNotColoured(const QTextBlock& block);

  QPlainTextEdit* memo_;
  QTextCharFormat format_;
  std::vector<int> marked_;
  int firstVisible_ = 0;
  int visibleBlocks_ = 64;   // an upper bound, refreshed on view changes
  bool refreshing_ = false;  // colouring blocks that came into view
  QTimer refresh_;
};

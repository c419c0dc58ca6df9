// Colours the groups of the result box that still leave a choice: groups of
// several readings, and groups the annotation marked as decided only by the
// per-character default (see ResultBox), and finds them for F3. Only blocks in
// or near the view are coloured, so that a result of many megabytes costs no
// more than a screenful; the rest are coloured as they scroll into view.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTimer>
#include <optional>
#include <vector>

#include "results/ResultGroups.h"

class LineSlice;
class QPlainTextEdit;

class UnsettledHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit UnsettledHighlighter(QPlainTextEdit* memo);

  // Whether `group` of `slice` asks for a look; `marks` are the marked
  // positions of the slice (SliceMarks).
  static bool IsUnsettled(const LineSlice& slice,
                          const lanterwick::ResultGroup& group,
                          const std::vector<int>& marks);

  // A search for the next unsettled group after a document position, or
  // the last one before it when backward; it wraps around the document
  // once. It can go on over several turns of the event loop, so that a
  // long one does not stall the window.
  struct Search {
    int from = 0;
    bool backward = false;
    QTextBlock block;
    int pass = 0;
    // The group found: its document position and size.
    std::optional<std::pair<int, int>> found;
  };
  Search StartSearch(int from, bool backward) const;
  // Goes on with `search` for about `budgetMs` (all of it when negative);
  // false while it is not done yet.
  bool Continue(Search& search, int budgetMs) const;
  // The whole search at once.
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
  void ColourVisibleBlocks();
  void SetBlockNotColoured(const QTextBlock& block);

  QPlainTextEdit* memo_;
  QTextCharFormat format_;
  int firstVisible_ = 0;
  int visibleBlocks_ = 64;   // an upper bound, refreshed on view changes
  bool refreshing_ = false;  // colouring blocks that came into view
  QTimer refresh_;
};

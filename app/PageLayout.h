// The result laid out on pages, each character with its reading centred
// above it, as textbooks print pinyin. Free of Qt: the caller measures the
// text and draws the pages.
//
//   result "(xíng)(zǒu)\n行走\n"  ->  two cells: 行 over "xíng", 走 over "zǒu"
//
// A readings line that pairs with the line below it (one group for each of
// its characters, as the ruby copy pairs them) gives that line's
// characters the FIRST reading of their groups; any other line is printed
// as plain text. Lines wrap at the page width: never between a character
// and its reading, never before closing punctuation or after opening
// punctuation, and a run of Latin letters or digits only at a space (or,
// longer than a line, where it must). A row of text is never split across
// pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace lanterwick {

enum class ToneStyle : std::uint8_t;

// One character of the text (a surrogate pair is one) and what goes above.
struct PrintCell {
  std::u16string_view text;  // a view into the result text
  std::u16string reading;    // empty: nothing above
  bool han = false;          // a CJK character, which may stand in a grid
};

// The result's lines as cells. `tone` restyles every reading (tone marks
// stay as they are; numbers: zhong1).
struct PrintText {
  std::vector<PrintCell> cells;
  // One per output line: cells [begin, end), and whether any carries a
  // reading (a plain line needs no room for them).
  struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool readings = false;
  };
  std::vector<Line> lines;
};
PrintText ParsePrintText(std::u16string_view result, ToneStyle tone);

// Sizes in any one unit (the caller's device units).
struct PageMetrics {
  double width = 0;            // of the text area
  double height = 0;           // of the text area
  double firstPageTop = 0;     // taken by the title on the first page
  double rowWithReadings = 0;  // height of a row of characters with readings
  double rowPlain = 0;         // of a row without any
  double rowGap = 0;           // added below every row
  double readingGap = 0;       // least room between two neighbouring readings
  double gridSquare = 0;       // width of a CJK character's grid cell; 0: none
};

// Widths of a character and of a reading, in the same unit.
struct PageMeasure {
  std::function<double(std::u16string_view)> character;
  std::function<double(std::u16string_view)> reading;
};

struct PlacedCell {
  std::uint32_t cell = 0;  // index into PrintText::cells
  double x = 0;            // from the left of the text area
  double width = 0;        // the reading and the character centre on it
};

struct PlacedRow {
  double y = 0;  // top, from the top of the text area
  double height = 0;
  bool readings = false;
  std::size_t begin = 0;  // PlacedCells [begin, end)
  std::size_t end = 0;
};

struct PageSet {
  std::vector<PlacedCell> cells;
  std::vector<PlacedRow> rows;
  std::vector<std::size_t> pageStart;  // page -> its first row; + rows.size()

  std::size_t PageCount() const {
    return pageStart.empty() ? 0 : pageStart.size() - 1;
  }
};

// Lays `text` out. `progress` (may be empty) is called now and then with
// the share done (0 to 1); returning false stops the layout, which then
// returns false.
bool LayOutPages(const PrintText& text, const PageMetrics& metrics,
                 const PageMeasure& measure, PageSet& pages,
                 const std::function<bool(double)>& progress = {});

// Whether a line may not start with `c` (closing punctuation) or end with
// it (opening punctuation).
bool NoLineStart(char32_t c);
bool NoLineEnd(char32_t c);

}  // namespace lanterwick

#include "PageLayout.h"

#include <algorithm>

#include "pinyin/Tones.h"
#include "results/ResultGroups.h"

namespace lanterwick {

namespace {

char32_t CodePoint(std::u16string_view c) {
  if (c.size() == 2 && c[0] >= 0xD800 && c[0] <= 0xDBFF && c[1] >= 0xDC00 &&
      c[1] <= 0xDFFF)
    return 0x10000 + ((char32_t(c[0]) - 0xD800) << 10) +
           (char32_t(c[1]) - 0xDC00);
  return c.empty() ? 0 : c[0];
}

bool IsHan(char32_t c) {
  return (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3FFFF) ||
         c == 0x3007;  // 〇
}

// Text set one character at a time, with a break possible between any two:
// CJK characters, kana, hangul, CJK symbols and full-width forms.
bool IsIdeographic(char32_t c) {
  return IsHan(c) || (c >= 0x2E80 && c <= 0x2FFF) ||
         (c >= 0x3000 && c <= 0x33FF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

bool IsSpace(char32_t c) {
  return c == u' ' || c == u'\t' || c == 0x3000 || c == 0x00A0;
}

std::vector<std::u16string_view> Lines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::u16string_view line;
  for (std::size_t pos = 0; NextTextLine(text, pos, line);)
    lines.push_back(line);
  return lines;
}

// A piece of a line that stays whole on a row: one cell, or a word, or a
// cell with the punctuation that clings to it.
struct Chunk {
  std::size_t begin = 0;  // cells
  std::size_t end = 0;
  double width = 0;
  bool space = false;  // dropped at the start of a row
};

}  // namespace

bool NoLineStart(char32_t c) {
  static constexpr std::u16string_view kClosing =
      u"，。、；：？！）」』》〉】〕〗〙〛｝］…—～·’”％‰℃"
      u",.;:!?)]}%'\"ー々〻ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ・";
  return c < 0x10000 &&
         kClosing.find(static_cast<char16_t>(c)) != kClosing.npos;
}

bool NoLineEnd(char32_t c) {
  static constexpr std::u16string_view kOpening =
      u"（「『《〈【〔〖〘〚｛［‘“([{￥＄$£¥";
  return c < 0x10000 &&
         kOpening.find(static_cast<char16_t>(c)) != kOpening.npos;
}

PrintText ParsePrintText(std::u16string_view result, ToneStyle tone) {
  PrintText out;
  const std::vector<std::u16string_view> lines = Lines(result);
  std::vector<ResultGroup> groups;
  std::vector<std::u16string_view> chars;
  auto add = [&](std::u16string_view ch, std::u16string reading) {
    out.cells.push_back({ch, std::move(reading), IsHan(CodePoint(ch))});
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    PrintText::Line line;
    line.begin = out.cells.size();
    if (i + 1 < lines.size() &&
        PairsWith(lines[i], lines[i + 1], groups, chars)) {
      for (std::size_t k = 0; k < chars.size(); ++k) {
        const auto readings = GroupReadings(lines[i], groups[k]);
        std::u16string reading;
        if (!readings.empty()) reading = StyleReadings(readings.front(), tone);
        line.readings = line.readings || !reading.empty();
        add(chars[k], std::move(reading));
      }
      line.end = out.cells.size();
      out.lines.push_back(line);
      ++i;
      continue;
    }
    for (std::u16string_view ch : LineCharacters(lines[i])) add(ch, {});
    line.end = out.cells.size();
    out.lines.push_back(line);
  }
  return out;
}

bool LayOutPages(const PrintText& text, const PageMetrics& metrics,
                 const PageMeasure& measure, PageSet& pages,
                 const std::function<bool(double)>& progress) {
  pages = {};
  pages.pageStart.push_back(0);
  double y = 0;
  double top = metrics.firstPageTop;
  auto placeRow = [&](const PlacedRow& proto) {
    PlacedRow row = proto;
    // A row is never split: one that does not fit starts a page, unless
    // the page is still empty (a row taller than a page stands alone).
    if (top + y + row.height > metrics.height &&
        pages.rows.size() > pages.pageStart.back()) {
      pages.pageStart.push_back(pages.rows.size());
      y = 0;
      top = 0;
    }
    row.y = top + y;
    y += row.height + metrics.rowGap;
    pages.rows.push_back(row);
  };

  std::vector<double> widths;
  std::vector<Chunk> chunks;
  const std::size_t lineCount = text.lines.size();
  for (std::size_t li = 0; li < lineCount; ++li) {
    if (progress && li % 256 == 0 &&
        !progress(static_cast<double>(li) / static_cast<double>(lineCount)))
      return false;
    const PrintText::Line& line = text.lines[li];
    PlacedRow row;
    row.readings = line.readings;
    row.height = line.readings ? metrics.rowWithReadings : metrics.rowPlain;
    if (line.begin == line.end) {
      // An empty line keeps its place, at half a row.
      row.height = metrics.rowPlain / 2;
      row.begin = row.end = pages.cells.size();
      placeRow(row);
      continue;
    }

    // The cells' widths: a reading wider than its character widens the
    // cell, keeping a gap to the next reading.
    widths.clear();
    for (std::size_t c = line.begin; c < line.end; ++c) {
      const PrintCell& cell = text.cells[c];
      double w = measure.character(cell.text);
      if (cell.han && metrics.gridSquare > 0)
        w = std::max(w, metrics.gridSquare);
      if (!cell.reading.empty())
        w = std::max(w, measure.reading(cell.reading) + metrics.readingGap);
      widths.push_back(w);
    }

    // Cells that stay together on a row.
    chunks.clear();
    for (std::size_t c = line.begin; c < line.end; ++c) {
      const char32_t cp = CodePoint(text.cells[c].text);
      const double w = widths[c - line.begin];
      const bool space = IsSpace(cp) && text.cells[c].reading.empty();
      bool join = false;
      if (!chunks.empty() && !space && chunks.back().space) {
        // Closing punctuation after a space still may not start a row.
        join = NoLineStart(cp);
        if (join) chunks.back().space = false;
      } else if (!chunks.empty() && !space) {
        const char32_t before = CodePoint(text.cells[c - 1].text);
        const bool word = !IsIdeographic(cp) && !IsIdeographic(before) &&
                          text.cells[c].reading.empty() &&
                          text.cells[c - 1].reading.empty();
        join = NoLineStart(cp) || NoLineEnd(before) || word;
      }
      if (join) {
        chunks.back().end = c + 1;
        chunks.back().width += w;
      } else {
        chunks.push_back({c, c + 1, w, space});
      }
    }

    // Filled row by row.
    double x = 0;
    row.begin = pages.cells.size();
    auto endRow = [&] {
      row.end = pages.cells.size();
      placeRow(row);
      row.begin = pages.cells.size();
      x = 0;
    };
    auto put = [&](std::size_t c) {
      const double w = widths[c - line.begin];
      pages.cells.push_back({static_cast<std::uint32_t>(c), x, w});
      x += w;
    };
    for (const Chunk& chunk : chunks) {
      const bool rowEmpty = pages.cells.size() == row.begin;
      if (chunk.space && rowEmpty) continue;
      if (x + chunk.width > metrics.width && !rowEmpty) {
        endRow();
        if (chunk.space) continue;
      }
      if (chunk.width <= metrics.width) {
        for (std::size_t c = chunk.begin; c < chunk.end; ++c) put(c);
        continue;
      }
      // Longer than a row: broken where it must be, cell by cell.
      for (std::size_t c = chunk.begin; c < chunk.end; ++c) {
        if (x + widths[c - line.begin] > metrics.width &&
            pages.cells.size() > row.begin)
          endRow();
        put(c);
      }
    }
    if (pages.cells.size() > row.begin) endRow();
  }
  pages.pageStart.push_back(pages.rows.size());
  if (progress) progress(1.0);
  return true;
}

}  // namespace lanterwick

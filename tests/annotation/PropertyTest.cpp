// What the annotation must keep for any input, checked on random and hostile
// text with fixed seeds: two output lines per input line, each echo line equal
// to its input line unit for unit, one group per character (the group of its
// row, or "()"), and a result that does not depend on how the input reached
// the annotator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Fixture.h"
#include "annotation/Annotate.h"
#include "annotation/Utf8Annotator.h"
#include "choice/ReadingChooser.h"
#include "dictionary/CharTable.h"
#include "text/Lines.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

using Status = Utf8Annotator::Status;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Where two long texts part, for a failure message that stays readable.
template <typename S>
std::string WhereTheyDiffer(const S& got, const S& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "sizes " + std::to_string(got.size()) + " and " +
         std::to_string(want.size()) + ", first difference at " +
         std::to_string(i);
}

// Random text made of the pieces that break annotators: characters with and
// without rows, pairs, lone and reversed surrogate halves, NUL, marks, every
// kind of line break, empty lines and now and then a very long line.
class TextMaker {
 public:
  explicit TextMaker(std::uint32_t seed) : rng_(seed) {}

  std::u16string Make(bool loneSurrogates) {
    std::u16string text;
    const std::size_t pieces = Below(60);
    for (std::size_t i = 0; i < pieces; ++i) text += Piece(loneSurrogates);
    return text;
  }

 private:
  std::size_t Below(std::size_t n) { return rng_() % n; }

  std::u16string Piece(bool loneSurrogates) {
    static const std::u16string_view kPieces[] = {
        u"中",         u"和",
        u"乄",         u"颒",
        u"丆",         u"顼",
        u"乛",         u"振",
        u"国",         u"牙合",
        u"分",         u"钓鱼岛是中国的领土和主权",
        u"\U0002C317", u"\U00020000",
        u"\U0001F600", u"\U0001F1E8\U0001F1F3",
        u"a",          u"Z9",
        u" ",          u"\t",
        u"\"",         u"\u201C",
        u"\u201D",     u"，",
        u"()",         std::u16string_view(u"\0", 1),
        u"\uFEFF",     u"\u200F",
        u"\u202E",     u"\u061C",
        u"\uFFFF",     u"\uFFFD",
        u"\r",         u"\n",
        u"\r\n",       u"\n\r",
        u"\r\r",       u"\n\n",
        u"\u2028",     u"\u2029",
        u"\u2028\n",   u"\r\u2029"};
    static const std::u16string_view kLone[] = {u"\xD800", u"\xDBFF", u"\xDC00",
                                                u"\xDFFF", u"\xDC00\xD800"};
    const std::size_t k = Below(300);
    if (k == 0) {  // a long line: past any buffer the annotators keep
      std::u16string line;
      const std::size_t n = 20000 + Below(200000);
      while (line.size() < n) line += kPieces[Below(20)];
      return line;
    }
    if (loneSurrogates && k < 30)
      return std::u16string(kLone[Below(std::size(kLone))]);
    return std::u16string(kPieces[Below(std::size(kPieces))]);
  }

  std::mt19937 rng_;
};

// Lines as they must be split, written out rather than shared with the code:
// LF, CR, CR LF, U+2028 and U+2029 each end one line.
std::vector<std::u16string_view> InputLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::size_t pos = 0;
  auto isBreak = [](char16_t u) {
    return u == u'\r' || u == u'\n' || u == 0x2028 || u == 0x2029;
  };
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !isBreak(text[end])) ++end;
    lines.push_back(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size()) {
      const char16_t b = text[pos++];
      if (b == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
    }
  }
  return lines;
}

// A chooser whose choice for a character depends on the characters up to
// kContext either side of it, so a line decided in windows must give what
// the whole line gives. Odd choices count as fallbacks.
void ContextChoose(std::span<const char32_t> cps,
                   std::span<const std::uint32_t> ids,
                   std::span<ReadingChoice> out) {
  constexpr std::size_t k = ReadingChooser::kContext;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    std::uint32_t sum = 0;
    for (std::size_t j = i >= k ? i - k : 0; j < cps.size() && j <= i + k; ++j)
      sum += static_cast<std::uint32_t>(cps[j]) *
             static_cast<std::uint32_t>(j - i + 2 * k);
    const auto index = static_cast<std::uint8_t>(sum % 7);
    out[i] = {index,
              index % 2 ? ChoiceSource::kFallback : ChoiceSource::kEvidence};
  }
}

// The readings of `group` ("(a,b,c)") as the mode writes them, for choice
// `index` (out of range: the first).
std::u16string InMode(std::u16string_view group, ReadingMode mode,
                      std::size_t index) {
  std::vector<std::u16string_view> readings;
  const std::u16string_view inner = group.substr(1, group.size() - 2);
  for (std::size_t pos = 0;;) {
    const std::size_t comma = inner.find(u',', pos);
    readings.push_back(inner.substr(pos, comma - pos));
    if (comma == inner.npos) break;
    pos = comma + 1;
  }
  if (index >= readings.size()) index = 0;
  if (mode == ReadingMode::kAll) return std::u16string(group);
  std::u16string out(u"(");
  out.append(readings[index]);
  if (mode == ReadingMode::kRanked) {
    for (std::size_t j = 0; j < readings.size(); ++j) {
      if (j == index) continue;
      out.push_back(u',');
      out.append(readings[j]);
    }
  }
  out.push_back(u')');
  return out;
}

// Characters of a line as the annotators see them: a pair is one, a lone
// surrogate stands for itself.
std::vector<char32_t> CodePoints(std::u16string_view line) {
  std::vector<char32_t> cps;
  for (std::size_t k = 0; k < line.size(); ++k) {
    if (IsHigh(line[k]) && k + 1 < line.size() && IsLow(line[k + 1])) {
      cps.push_back(0x10000 + ((line[k] - 0xD800u) << 10) +
                    (line[k + 1] - 0xDC00u));
      ++k;
    } else {
      cps.push_back(line[k]);
    }
  }
  return cps;
}

// The group a character must get: from the row the lookup finds, else "()".
std::u16string ExpectedGroup(const DBList& table, std::u16string_view ch) {
  if (ch.size() == 1 && (IsHigh(ch[0]) || IsLow(ch[0]))) return u"()";
  std::u16string row;
  if (!table.FindCharRow(ch, row)) return u"()";
  std::u16string group = u"(";
  const std::size_t tab1 = row.find(u'\t');
  const std::size_t tab2 = tab1 == row.npos ? tab1 : row.find(u'\t', tab1 + 1);
  if (tab2 != row.npos) {
    for (std::size_t i = tab2 + 1; i < row.size() && row[i] != u'\t'; ++i)
      if (row[i] != u'"') group += row[i];
  }
  return group + u")";
}

// Checks `out` against `in` line by line, in `mode` with ContextChoose for
// the ranked and best modes; the readings of both tables used here hold no
// parentheses, so a group ends at its first ')'.
void ExpectAnnotationOf(const DBList& table, std::u16string_view in,
                        std::u16string_view out,
                        ReadingMode mode = ReadingMode::kAll) {
  const std::vector<std::u16string_view> lines = InputLines(in);
  std::vector<std::u16string_view> outLines;
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t end = out.find(u'\n', pos);
    ASSERT_NE(end, out.npos) << "output does not end with a line break";
    outLines.push_back(out.substr(pos, end - pos));
    pos = end + 1;
  }
  ASSERT_EQ(outLines.size(), 2 * lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string_view line = lines[i], readings = outLines[2 * i];
    ASSERT_TRUE(outLines[2 * i + 1] == line)
        << "echo of line " << i << ": "
        << WhereTheyDiffer(outLines[2 * i + 1], line);
    // The choices the whole line gets at once.
    const std::vector<char32_t> cps = CodePoints(line);
    std::vector<std::uint32_t> ids(cps.size());
    std::vector<ReadingChoice> choices(cps.size());
    ContextChoose(cps, ids, choices);
    std::size_t pos = 0;
    for (std::size_t k = 0, c = 0; k < line.size(); ++k, ++c) {
      const std::size_t len =
          IsHigh(line[k]) && k + 1 < line.size() && IsLow(line[k + 1]) ? 2 : 1;
      const std::u16string_view ch = line.substr(k, len);
      k += len - 1;
      const std::size_t close = readings.find(u')', pos);
      ASSERT_TRUE(pos < readings.size() && readings[pos] == u'(' &&
                  close != readings.npos)
          << "line " << i << ": too few groups";
      ASSERT_TRUE(readings.substr(pos, close + 1 - pos) ==
                  InMode(ExpectedGroup(table, ch), mode, choices[c].index))
          << "line " << i << ", unit " << k;
      pos = close + 1;
    }
    ASSERT_EQ(pos, readings.size())
        << "line " << i << ": more groups than characters";
  }
}

const DBList* const kTables[] = {&testing::FixtureTable(), &CarriedTable()};

// In every mode, lines longer than the renderer's window included.
TEST(AnnotationProperties, TwoLinesPerLineEchoWholeOneGroupPerCharacter) {
  for (const DBList* table : kTables) {
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      const std::u16string in = TextMaker(seed).Make(/*loneSurrogates=*/true);
      RenderOptions options;
      options.mode = static_cast<ReadingMode>(seed % 3);
      options.choose = ContextChoose;
      ExpectAnnotationOf(*table, in, AnnotateText(*table, in, options),
                         options.mode);
      if (::testing::Test::HasFatalFailure()) return;
    }
  }
}

// The window annotates a big input a few lines at a time; cut after a line
// break, the pieces must add up to the whole.
TEST(AnnotationProperties, AnnotatingLineByLineGivesTheWhole) {
  const DBList& table = testing::FixtureTable();
  for (std::uint32_t seed = 1; seed <= 100; ++seed) {
    const std::u16string in = TextMaker(seed).Make(true);
    std::u16string pieces;
    std::size_t pos = 0, start = 0;
    std::u16string_view line;
    std::mt19937 rng(seed);
    while (NextLine(std::u16string_view(in), pos, line)) {
      if (rng() % 3 == 0) {
        pieces += AnnotateText(
            table, std::u16string_view(in).substr(start, pos - start));
        start = pos;
      }
    }
    pieces += AnnotateText(table, std::u16string_view(in).substr(start));
    const std::u16string whole = AnnotateText(table, in);
    EXPECT_TRUE(pieces == whole)
        << "seed " << seed << ": " << WhereTheyDiffer(pieces, whole);
  }
}

struct Outcome {
  Status status = Status::kOk;
  std::string out;
  std::uint64_t line = 0, offset = 0;
};

// Feeds `in` to a UTF-8 annotator in chunks of the sizes `sizes` repeats;
// with `reread`, the annotator may read `in` again as it would a file.
Outcome Feed(const DBList& table, std::string_view in,
             const std::vector<std::size_t>& sizes, std::size_t spill,
             const RenderOptions& options = {}, bool reread = false) {
  Outcome run;
  Utf8Annotator a(
      table,
      [&](const char* p, std::size_t n) {
        run.out.append(p, n);
        return true;
      },
      options, spill);
  Utf8Annotator::Reread again;
  if (reread)
    again = [in](std::uint64_t offset, char* data,
                 std::size_t size) -> std::ptrdiff_t {
      if (offset >= in.size()) return 0;
      const std::size_t n = std::min<std::size_t>(size, in.size() - offset);
      std::memcpy(data, in.data() + offset, n);
      return static_cast<std::ptrdiff_t>(n);
    };
  a.Begin(again);
  for (std::size_t pos = 0, i = 0; pos < in.size() && run.status == Status::kOk;
       ++i) {
    const std::size_t n = sizes[i % sizes.size()];
    run.status = a.Feed(in.substr(pos, n));
    pos += n;
  }
  if (run.status == Status::kOk) run.status = a.End();
  if (run.status == Status::kOk) run.status = a.Close();
  run.line = a.ErrorLine();
  run.offset = a.ErrorOffset();
  return run;
}

// Chunkings that cut sequences and CR LF pairs everywhere, whole, and random.
std::vector<std::vector<std::size_t>> Chunkings(std::uint32_t seed,
                                                std::size_t size) {
  std::vector<std::vector<std::size_t>> all = {
      {1}, {2}, {3}, {4}, {5, 1, 2}, {4093}, {size + 1}};
  std::mt19937 rng(seed);
  std::vector<std::size_t> random;
  for (int i = 0; i < 64; ++i)
    random.push_back(1 + rng() % (rng() % 2 ? 7 : 70000));
  all.push_back(random);
  return all;
}

// Every mode, tone style and format; lines read again from the input or
// spilled.
TEST(AnnotationProperties, Utf8ResultDoesNotDependOnChunksAndMatchesUtf16) {
  for (const DBList* table : kTables) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
      SCOPED_TRACE(::testing::Message() << "seed " << seed);
      const std::u16string text =
          TextMaker(seed).Make(/*loneSurrogates=*/false);
      RenderOptions options;
      options.mode = static_cast<ReadingMode>(seed % 3);
      options.tone = static_cast<ToneStyle>(seed / 3 % 3);
      options.format = static_cast<OutputFormat>(seed / 9 % 2);
      options.choose = ContextChoose;
      const std::string expected =
          Utf16ToUtf8(AnnotateText(*table, text, options));
      std::string in = Utf16ToUtf8(text);
      // A mark at the start is skipped, so one that is text needs another.
      if (seed % 4 == 0 || text.starts_with(u"\uFEFF"))
        in.insert(0, "\xEF\xBB\xBF");
      const auto chunkings = Chunkings(seed, in.size());
      for (std::size_t c = 0; c < chunkings.size(); ++c) {
        // Every other one spills lines past 100 bytes to a file.
        const std::size_t spill = c % 2 ? 100 : std::size_t{8} << 20;
        const Outcome run =
            Feed(*table, in, chunkings[c], spill, options, c % 4 == 1);
        ASSERT_EQ(run.status, Status::kOk);
        ASSERT_TRUE(run.out == expected)
            << "chunk " << chunkings[c][0] << ", spill " << spill << ": "
            << WhereTheyDiffer(run.out, expected);
      }
    }
  }
}

// Bad bytes put into valid text at a character boundary: the run stops there,
// reports that byte's line and offset, and has written every line before it,
// whatever the chunks.
TEST(AnnotationProperties, InvalidUtf8StopsAtItsFirstByteWhateverTheChunks) {
  const std::string_view kBad[] = {
      "\xFF",     "\x80",        "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xE4\xB8", "\xF0\x9F\x98"};
  const DBList& table = testing::FixtureTable();
  for (std::uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const std::string text = Utf16ToUtf8(TextMaker(seed).Make(false));
    std::mt19937 rng(seed);
    std::size_t at = text.empty() ? 0 : rng() % (text.size() + 1);
    while (at < text.size() &&
           (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
      --at;
    const std::string in = text.substr(0, at) +
                           std::string(kBad[seed % std::size(kBad)]) +
                           text.substr(at);

    const std::size_t bom = in.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    std::u16string before;
    ASSERT_TRUE(
        Utf8ToUtf16(std::string_view(in).substr(bom, at - bom), before));
    std::uint64_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
      const char16_t u = before[i];
      if (u != u'\r' && u != u'\n' && u != 0x2028 && u != 0x2029) continue;
      if (u == u'\r' && i + 1 < before.size() && before[i + 1] == u'\n') ++i;
      ++line;
      lineStart = i + 1;
    }
    const std::string expected =
        Utf16ToUtf8(AnnotateText(table, before.substr(0, lineStart)));

    for (const auto& sizes : Chunkings(seed, in.size())) {
      const Outcome run = Feed(table, in, sizes, 100);
      ASSERT_EQ(run.status, Status::kInvalidUtf8) << "chunk " << sizes[0];
      EXPECT_EQ(run.offset, at) << "chunk " << sizes[0];
      EXPECT_EQ(run.line, line) << "chunk " << sizes[0];
      EXPECT_TRUE(run.out == expected)
          << "chunk " << sizes[0] << ": " << WhereTheyDiffer(run.out, expected);
    }
  }
}

// A table row whose readings run past the UTF-8 annotator's 1 MB output
// buffer overran that buffer.
TEST(AnnotationProperties, GroupLongerThanTheOutputBufferComesOutWhole) {
  DBList table;
  table.SetText(u"\"长\"\t1\t\"" + std::u16string(std::size_t{3} << 19, u'a') +
                u"\"\r\n\"中\"\t4\t\"zhōng\"");
  const std::u16string text = u"中长中\n长";
  const std::string expected = Utf16ToUtf8(AnnotateText(table, text));
  const std::string in = Utf16ToUtf8(text);
  for (std::size_t chunk : {std::size_t{1}, in.size()}) {
    const Outcome run = Feed(table, in, {chunk}, std::size_t{8} << 20);
    EXPECT_EQ(run.status, Status::kOk);
    EXPECT_TRUE(run.out == expected)
        << "chunk " << chunk << ": " << WhereTheyDiffer(run.out, expected);
  }
}

}  // namespace
}  // namespace lanterwick

// Annotates arbitrary UTF-16 text and checks what must hold for any input:
// two output lines per input line, each echo equal to its input line, one
// group per character (a pair is one, a lone surrogate is one, "()" when the
// table has no row), and nothing else.
//
// In the ranked mode a group holds the same readings in some order, in the
// best mode one of them; tone styles other than marks change every reading
// as StyleGroup does (which in the none style writes equal readings once).
// The chosen reading (the first) may be written light, and for 一 and 不 in
// the changed tone, where those options are on.
//
// The first byte picks the table (bit 0: the carried one), the line break
// written (bit 1: CR LF), the reading mode (bits 2-3: all, ranked, best,
// best), the tone style (bits 4-5: marks, numbers, none, marks), light
// tones (bit 6: off) and the tone change (bit 7); the rest is the text (see
// LooseUtf16).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "annotation/Annotate.h"
#include "dictionary/CharTable.h"
#include "pinyin/Tones.h"
#include "text/Utf.h"

using namespace lanterwick;
using namespace lanterwick::fuzz;

namespace {

// Readings hold no parentheses, so groups can be counted. The rows cover
// groups just under, at and over the 16-unit copy stride, a pair key, a
// two-character key, a duplicate key, a row without field 3, and a key that
// is a lone surrogate (which the annotation must still treat as no row).
const char16_t kFixture[] =
    u"\"中\"\t4\t\"zhòng,zhōng\"\r\n"
    u"\"和\"\t8\t\"hé,hè,hú,huo,huó,huò\"\r\n"
    u"\"乄\"\t2\t\"shī,,mē\"\r\n"
    u"\"a\"\t1\t\"fourteen units\"\r\n"   // group of 16
    u"\"b\"\t1\t\"fifteen units..\"\r\n"  // group of 17
    u"\"c\"\t1\t\"thirteen unit\"\r\n"    // group of 15
    u"\"\U0002C317\"\t11\t\"hé\"\r\n"
    u"\"\U0001F600\"\t1\t\"a reading well past the sixteen-unit stride\"\r\n"
    u"\"牙合\"\t10\t\"hē\"\r\n"
    u"\"国\"\t8\t\"guo\"\r\n"
    u"\"国\"\t8\t\"guó\"\r\n"
    u"\"丆\"\t2\r\n"
    u"\"\xD800\"\t1\t\"lone\"\r\n"
    u"\"\uFEFF\"\t1\t\"mark\"\n"
    u"\"\u200F\"\t1\t\"rtl\"\r"
    u"\"\0\"\t1\t\"nul\"";

constexpr std::u16string_view kFixtureText(kFixture, std::size(kFixture) - 1);

struct Table {
  const DBList* list;
  std::map<std::u16string, std::u16string> groups;  // last row wins
};

std::map<std::u16string, std::u16string> GroupsOf(std::u16string_view text) {
  std::map<std::u16string, std::u16string> groups;
  for (const std::u16string& row : SplitLines(text))
    groups[RowKey(row)] = RowGroup(row);
  return groups;
}

const Table& Fixture() {
  static const DBList list = [] {
    DBList loaded;
    loaded.SetText(kFixtureText);
    return loaded;
  }();
  static const Table t{&list, GroupsOf(kFixtureText)};
  return t;
}

const Table& Carried() {
  static const Table t = [] {
    return Table{&CarriedTable(), GroupsOf(CarriedTableUtf16())};
  }();
  return t;
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The characters of a line: a valid pair is one, anything else one unit.
std::vector<std::u16string> Characters(std::u16string_view line) {
  std::vector<std::u16string> chars;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::size_t len =
        IsHigh(line[i]) && i + 1 < line.size() && IsLow(line[i + 1]) ? 2 : 1;
    chars.emplace_back(line.substr(i, len));
    i += len - 1;
  }
  return chars;
}

std::u16string GroupOf(const Table& t, const std::u16string& ch) {
  if (ch.size() == 1 && (IsHigh(ch[0]) || IsLow(ch[0]))) return u"()";
  const auto it = t.groups.find(ch);
  return it == t.groups.end() ? u"()" : it->second;
}

// Splits output at `lineBreak`; every line must end with one.
std::vector<std::u16string_view> OutputLines(std::u16string_view out,
                                             std::u16string_view lineBreak) {
  std::vector<std::u16string_view> lines;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t end = out.find(lineBreak, pos);
    FUZZ_CHECK(end != out.npos);
    lines.push_back(out.substr(pos, end - pos));
    pos = end + lineBreak.size();
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size == 0) return 0;
  const bool carried = data[0] & 1;
  const std::u16string_view lineBreak = data[0] & 2 ? u"\r\n" : u"\n";
  const Table& table = carried ? Carried() : Fixture();
  const std::u16string text = LooseUtf16(data + 1, size - 1);

  std::u16string out;
  std::size_t lastDone = 0, reports = 0;
  AnnotateOptions options;
  const int mode = (data[0] >> 2) & 3, tone = (data[0] >> 4) & 3;
  options.mode = static_cast<ReadingMode>(mode == 3 ? 2 : mode);
  options.tone = static_cast<ToneStyle>(tone == 3 ? 0 : tone);
  options.lightTone = !(data[0] & 0x40);
  options.toneChange = (data[0] & 0x80) != 0;
  options.lineBreak = lineBreak;
  options.progressStep = 7;
  options.progress = [&](std::size_t done, std::size_t total) {
    FUZZ_CHECK(total == text.size());
    FUZZ_CHECK(done >= lastDone && done <= total);
    lastDone = done;
    ++reports;
    return true;
  };
  FUZZ_CHECK(AnnotateText(*table.list, text, out, options));
  FUZZ_CHECK(lastDone == text.size() && reports > 0);

  const std::vector<std::u16string> in = SplitTextLines(text);
  const std::vector<std::u16string_view> lines = OutputLines(out, lineBreak);
  FUZZ_CHECK(lines.size() == 2 * in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::u16string_view readings = lines[2 * i];
    FUZZ_CHECK(lines[2 * i + 1] == in[i]);
    // One group per character, each the group of that character's row.
    std::size_t pos = 0;
    for (const std::u16string& ch : Characters(in[i])) {
      FUZZ_CHECK(pos < readings.size() && readings[pos] == u'(');
      const std::size_t close = readings.find(u')', pos);
      FUZZ_CHECK(close != readings.npos);
      const std::u16string_view got = readings.substr(pos, close + 1 - pos);
      const std::u16string row = GroupOf(table, ch);
      const ReadingList rowReadings(
          std::u16string_view(row).substr(1, row.size() - 2));
      const std::u16string want =
          u"(" + StyleGroup(rowReadings, options.tone).Text() + u")";
      if (options.mode == ReadingMode::kAll) {
        FUZZ_CHECK(got == want);
      } else {
        std::vector<std::u16string> a = Readings(got), b = Readings(want);
        FUZZ_CHECK(!a.empty());
        // The chosen reading as written: one of the row's, or one of them
        // light or in the changed tone.
        const auto chosenFrom = [&](std::u16string_view r) {
          if (std::find(b.begin(), b.end(), r) != b.end()) return true;
          for (std::u16string_view own : rowReadings) {
            if (options.lightTone && RetoneReading(own, 5, options.tone) == r)
              return true;
            if (options.toneChange && (ch == u"一" || ch == u"不") &&
                (RetoneReading(own, 2, options.tone) == r ||
                 RetoneReading(own, 4, options.tone) == r))
              return true;
          }
          return false;
        };
        FUZZ_CHECK(chosenFrom(a[0]));
        if (options.mode == ReadingMode::kBest) {
          FUZZ_CHECK(a.size() == 1);
        } else if (std::find(b.begin(), b.end(), a[0]) != b.end()) {
          std::sort(a.begin(), a.end());
          std::sort(b.begin(), b.end());
          FUZZ_CHECK(a == b);
        } else {
          // Retoned: the others are the row's, less the chosen one.
          FUZZ_CHECK(a.size() <= b.size());
          for (std::size_t k = 1; k < a.size(); ++k)
            FUZZ_CHECK(std::find(b.begin(), b.end(), a[k]) != b.end());
        }
      }
      pos = close + 1;
    }
    FUZZ_CHECK(pos == readings.size());
  }

  // The plain call gives the same text with LF breaks.
  if (lineBreak == u"\n")
    FUZZ_CHECK(AnnotateText(*table.list, text, options) == out);

  // A progress callback that says stop is obeyed and reported.
  if (!text.empty()) {
    std::u16string partial;
    AnnotateOptions stop = options;
    stop.progressStep = 1;
    stop.progress = [](std::size_t, std::size_t) { return false; };
    FUZZ_CHECK(!AnnotateText(*table.list, text, partial, stop));
    FUZZ_CHECK(out.compare(0, partial.size(), partial) == 0);
  }
  return 0;
}

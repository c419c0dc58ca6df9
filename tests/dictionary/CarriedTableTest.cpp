// The table shipped in the program (dictionary/chartable.txt): its row format
// and the readings a reader of modern Chinese expects from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "dictionary/CharTable.h"
#include "dictionary/GroupSet.h"
#include "pinyin/SyllableList.h"
#include "pinyin/Tones.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

using namespace std::string_view_literals;

// Precomposed letters with a tone mark: tones 1..4 of each base letter,
// u'\0' where Unicode has no such letter.
struct TonedLetters {
  char16_t base;
  std::u16string_view tones;
};
constexpr TonedLetters kToned[] = {
    {u'a', u"āáǎà"sv},   {u'e', u"ēéěè"sv},    {u'i', u"īíǐì"sv},
    {u'o', u"ōóǒò"sv},   {u'u', u"ūúǔù"sv},    {u'ü', u"ǖǘǚǜ"sv},
    {u'ê', u"\0ế\0ề"sv}, {u'm', u"\0ḿ\0\0"sv}, {u'n', u"\0ńňǹ"sv},
};

// Combining tone marks, tone 1..4.
constexpr std::u16string_view kMarks = u"\u0304\u0301\u030C\u0300";

std::string Utf8(std::u16string_view s) { return Utf16ToUtf8(s); }

// Why `reading` is not well-formed pinyin as the table writes it, or "".
std::string ReadingFault(std::u16string_view reading) {
  std::u16string toneless;
  int marks = 0;
  std::size_t markAt = 0;
  for (const char16_t c : reading) {
    if (c >= u'\u0300' && c <= u'\u036F') {
      const std::size_t tone = kMarks.find(c);
      const char16_t prev = toneless.empty() ? u'\0' : toneless.back();
      // Only these have no precomposed letter, so NFC keeps the mark apart.
      const bool bare =
          tone != kMarks.npos &&
          ((prev == u'm' && tone != 1) || (prev == u'n' && tone == 0) ||
           (prev == u'ê' && (tone == 0 || tone == 2)));
      if (!bare) return "combining mark where NFC has a letter";
      ++marks, markAt = toneless.size() - 1;
      continue;
    }
    bool toned = false;
    for (const auto& t : kToned) {
      const std::size_t tone = t.tones.find(c);
      if (c != u'\0' && tone != t.tones.npos) {
        toneless += t.base;
        ++marks, markAt = toneless.size() - 1, toned = true;
        break;
      }
    }
    if (toned) continue;
    if ((c < u'a' || c > u'z' || c == u'v') && c != u'ü' && c != u'ê')
      return "letter outside lower-case pinyin";
    toneless += c;
  }
  if (SyllablePlace(toneless) < 0) return "not a pinyin syllable";
  if (marks > 1) return "more than one tone mark";
  if (marks == 1 && markAt != ToneLetter(toneless))
    return "tone mark misplaced";
  return "";
}

std::vector<std::u16string_view> Split(std::u16string_view s, char16_t sep) {
  std::vector<std::u16string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t end = s.find(sep, start);
    parts.push_back(s.substr(start, end - start));
    if (end == s.npos) return parts;
    start = end + 1;
  }
}

bool IsIdeographKey(char32_t cp) {
  return (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0x20000 && cp <= 0x323AF);
}

std::vector<std::u16string> Readings(char32_t cp) {
  std::u16string_view group = CarriedTable().GroupOf(cp);
  std::vector<std::u16string> out;
  if (group.size() <= 2) return out;  // "()": no row
  for (auto r : Split(group.substr(1, group.size() - 2), u','))
    out.emplace_back(r);
  return out;
}

// The build's embedder has already refused invalid UTF-8.
TEST(CarriedTableText, IsPlainLinesEndingInLf) {
  const std::u16string_view text = CarriedTableUtf16();
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.front(), u'\uFEFF');
  EXPECT_EQ(text.find(u'\r'), text.npos);
  EXPECT_EQ(text.back(), u'\n');
  EXPECT_EQ(text.find(u"\n\n"), text.npos);
  const auto lines =
      static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(CarriedTable().Count(), lines);
  // Every block of ideographs Unihan reads in Mandarin is there.
  EXPECT_GT(lines, 40000u);
}

// The most strokes Unihan gives any character.
constexpr int kMaxStrokes = 84;

TEST(CarriedTableRows, HoldTheRowFormatAndCleanPinyin) {
  const DBList& table = CarriedTable();
  std::unordered_set<char32_t> keys;
  std::vector<std::string> faults;
  auto fault = [&](std::u16string_view row, const std::string& why) {
    if (faults.size() < 20) faults.push_back(Utf8(row) + "  <- " + why);
  };
  for (std::size_t i = 0; i < table.Count(); ++i) {
    const std::u16string_view row = table.Row(i);
    const auto fields = Split(row, u'\t');
    if (fields.size() != 3) {
      fault(row, "not 3 fields");
      continue;
    }
    const auto quoted = [](std::u16string_view f) {
      return f.size() >= 3 && f.front() == u'"' && f.back() == u'"';
    };
    if (!quoted(fields[0]) || !quoted(fields[2])) {
      fault(row, "field 1 or 3 not quoted");
      continue;
    }

    const std::u16string_view key = fields[0].substr(1, fields[0].size() - 2);
    char32_t cp = key[0];
    if (key.size() == 2 && key[0] >= 0xD800 && key[0] <= 0xDBFF &&
        key[1] >= 0xDC00 && key[1] <= 0xDFFF)
      cp = 0x10000 + ((key[0] - 0xD800) << 10) + (key[1] - 0xDC00);
    else if (key.size() != 1)
      fault(row, "key is not one code point");
    if (!IsIdeographKey(cp)) fault(row, "key is not a CJK ideograph");
    if (!keys.insert(cp).second) fault(row, "key repeated");

    const std::u16string_view strokes = fields[1];
    int n = 0;
    for (char16_t c : strokes)
      n = c >= u'0' && c <= u'9' ? n * 10 + (c - u'0') : -1000;
    if (strokes.empty() || strokes[0] == u'0' || n < 1 || n > kMaxStrokes)
      fault(row, "stroke count");

    std::set<std::u16string_view> seen;
    for (auto r : Split(fields[2].substr(1, fields[2].size() - 2), u',')) {
      if (r.empty())
        fault(row, "empty reading");
      else if (!seen.insert(r).second)
        fault(row, "reading repeated");
      else if (auto why = ReadingFault(r); !why.empty())
        fault(row, why + ": " + Utf8(r));
    }
  }
  std::ostringstream all;
  for (const auto& f : faults) all << f << '\n';
  EXPECT_TRUE(faults.empty()) << all.str();
}

// The checker itself: near-misses a careless source or normaliser leaves.
TEST(CarriedTableRows, ReadingCheckRejectsNearMisses) {
  const struct {
    std::u16string_view reading;
    bool ok;
  } cases[] = {
      {u"zhōng", true},
      {u"lüè", true},
      {u"nǚ", true},
      {u"de", true},
      {u"ńg", true},
      {u"hng", true},
      {u"m\u0300", true},
      {u"ê\u0304", true},
      {u"ế", true},
      {u"guǐ", true},
      {u"liù", true},
      {u"shuō", true},
      {u"Zhōng", false},
      {u"lv", false},
      {u"lu\u0308", false},
      {u"zho\u0304ng", false},
      {u"\u0251i", false},
      {u"\u0261è", false},
      {u"e\u0302\u0301", false},
      {u"ḿ", true},
      {u"m\u0301", false},
      {u"gúi", false},
      {u"nǜe", false},
      {u"āò", false},
      {u"dìn", false},
      {u"jǖ", false},
      {u"zhong1", false},
      {u"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReadingFault(c.reading).empty(), c.ok) << Utf8(c.reading);
}

TEST(CarriedTableReadings, CommonCharactersCarryModernReadings) {
  using V = std::vector<std::u16string>;
  const struct {
    char32_t cp;
    std::u16string first;  // empty: order not checked
    V all;
  } cases[] = {
      {U'中', u"zhōng", V{u"zhōng", u"zhòng"}},
      {U'和', u"hé", V{u"hé", u"hè", u"hú", u"huó", u"huò", u"huo"}},
      {U'的', u"de", V{u"de", u"dī", u"dí", u"dì"}},
      {U'了', u"le", V{u"le", u"liǎo"}},  // no liào: the 2013 table drops it
      {U'行', u"xíng", V{u"xíng", u"háng", u"héng"}},
      {U'长', u"", V{u"cháng", u"zhǎng"}},
      {U'分', u"fēn", V{u"fēn", u"fèn"}},
      {U'绿', u"lǜ", V{u"lǜ", u"lù"}},
      {U'略', u"lüè", V{u"lüè"}},
      {U'呣', u"", V{u"ḿ", u"m\u0300"}},  // m̀ has no precomposed letter
      {U'欸', u"ǎi", V{u"ǎi", u"ê\u0304", u"ế", u"ê\u030C", u"ề"}},
      {U'嗯', u"", V{u"ńg", u"ňg", u"ǹg"}},
      {U'哼', u"hēng", V{u"hēng", u"hng"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(1, static_cast<char16_t>(c.cp))));
    const V got = Readings(c.cp);
    ASSERT_FALSE(got.empty());
    if (!c.first.empty()) {
      EXPECT_EQ(got.front(), c.first);
    }
    EXPECT_EQ(std::multiset<std::u16string>(got.begin(), got.end()),
              std::multiset<std::u16string>(c.all.begin(), c.all.end()));
  }
}

// Readings of names and transliterations come after the row's own, in
// order: the word data and the context model know readings by their place.
TEST(CarriedTableReadings, NameReadingsFollowTheRowsOwn) {
  using V = std::vector<std::u16string>;
  const struct {
    char32_t cp;
    V all;
  } cases[] = {
      {U'忒', V{u"tuī", u"tè"}},
      {U'町', V{u"dīng", u"tǐng"}},
      {U'朴', V{u"pǔ", u"piáo", u"pò", u"pō"}},
      {U'蕃', V{u"bō", u"fán", u"fān"}},
      {U'哩', V{u"lī", u"li", u"lǐ"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(std::u16string(1, static_cast<char16_t>(c.cp))));
    EXPECT_EQ(Readings(c.cp), c.all);
  }
}

TEST(CarriedTableReadings, CharacterBeyondTheBmpIsOneKey) {
  const DBList& table = CarriedTable();
  std::u16string row;
  ASSERT_TRUE(table.FindCharRow(u"\U0002C317", row));
  EXPECT_EQ(row, u"\"\U0002C317\"\t10\t\"hé\"");
  EXPECT_EQ(table.GroupOf(0x2C317), u"(hé)");
  // Its two units alone are no key.
  EXPECT_EQ(table.GroupOf(0xD870), u"()");
}

TEST(CarriedTableReadings, CompatibilityIdeographTakesItsCounterpartsReadings) {
  const struct {
    char32_t compat, unified;
  } cases[] = {
      {0xF92C, 0x90CE},   // 郎
      {0xF900, 0x8C48},   // 豈
      {0xFA18, 0x793C},   // 礼, which Unihan also reads on its own
      {0x2F835, 0x7070},  // 灰, beyond the BMP
  };
  const DBList& table = CarriedTable();
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.compat));
    EXPECT_NE(table.GroupOf(c.unified), u"()");
    EXPECT_EQ(table.GroupOf(c.compat), table.GroupOf(c.unified));
  }
}

// The build lays the carried table out with the same code a run-time load
// runs; what it carries must be exactly what loading the text gives: the
// index for every code point, the rows, and each tone style's groups in
// both encodings, padding included.
template <typename Char>
void ExpectSameGroups(const GroupSet<Char>& carried,
                      const GroupSet<Char>& loaded) {
  EXPECT_TRUE(carried.text == loaded.text);
  EXPECT_TRUE(std::ranges::equal(carried.start, loaded.start));
  EXPECT_TRUE(std::ranges::equal(carried.firstPiece, loaded.firstPiece));
  EXPECT_TRUE(std::ranges::equal(carried.pieceBegin, loaded.pieceBegin));
  EXPECT_TRUE(std::ranges::equal(carried.pieceEnd, loaded.pieceEnd));
  EXPECT_EQ(carried.longest, loaded.longest);
  EXPECT_TRUE(std::ranges::equal(carried.firstUnits, loaded.firstUnits));
  // The first reading's length stands for its first piece.
  ASSERT_EQ(carried.firstUnits.size(), carried.start.size() - 1);
  for (std::size_t id = 0; id < carried.firstUnits.size(); ++id) {
    const std::uint32_t first = carried.firstPiece[id];
    ASSERT_EQ(carried.pieceBegin[first], carried.start[id] + 1) << id;
    ASSERT_EQ(carried.firstUnits[id],
              carried.pieceEnd[first] - carried.pieceBegin[first])
        << id;
  }
  for (std::size_t i = 0; i < kCopySlack; ++i)
    ASSERT_EQ(carried.text.data()[carried.text.size() + i], Char(0));
}

TEST(CarriedTableLayout, IsWhatLoadingTheTextGives) {
  DBList loaded;
  loaded.SetText(CarriedTableUtf16());
  const DBList& carried = CarriedTable();
  ASSERT_EQ(carried.Count(), loaded.Count());
  for (std::size_t i = 0; i < loaded.Count(); ++i)
    ASSERT_EQ(carried.Row(i), loaded.Row(i)) << i;
  EXPECT_EQ(carried.Lay().groupText, loaded.Lay().groupText);
  for (char32_t cp = 0; cp <= 0x110000; ++cp)
    ASSERT_EQ(carried.GroupIdOf(cp), loaded.GroupIdOf(cp))
        << static_cast<std::uint32_t>(cp);
  std::u16string row;
  EXPECT_TRUE(carried.FindCharRow(u"\U00020000", row));
  EXPECT_EQ(carried.FindRowIndex(u"中国"), DBList::npos);
  for (ToneStyle tone :
       {ToneStyle::kMarks, ToneStyle::kNumbers, ToneStyle::kNone}) {
    SCOPED_TRACE(static_cast<int>(tone));
    ExpectSameGroups(CarriedGroups<char>(tone),
                     *BuildGroupSet<char>(loaded, tone));
    ExpectSameGroups(CarriedGroups<char16_t>(tone),
                     *BuildGroupSet<char16_t>(loaded, tone));
  }
}

}  // namespace
}  // namespace lanterwick

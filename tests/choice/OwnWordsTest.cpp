/*
 * Checks the carried own-words data against the committed list text embedded here. Lines reads
 * each list on its own, and AllLines gathers all four lists, each tagged with its kind. Entry
 * finds a word among the entries that CarriedOwnWords().StartingWith returns for its first two
 * units. The tests check that every line is an entry as written and that there are no others. They
 * also spot-check known entries and syllable positions, and check that entries sharing a starting
 * pair run longest first and have syllables that ParseSyllable accepts.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "choice/OwnWords.h"
#include "choice/Syllables.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

// The lists' text as committed, embedded in this test.
#include "full_words.inc"        // kFullWordsUtf16
#include "light_words.inc"       // kLightWordsUtf16
#include "place_names.inc"       // kPlaceNamesUtf16
#include "word_corrections.inc"  // kWordCorrectionsUtf16

// One list line split into its fields, with the kind of the list it came from; other is empty when
// there is no third column.
struct Line {
  std::u16string_view word, reading, other;
  OwnWordKind kind;
};

// word<TAB>syllables[<TAB>other syllables: meaning], read here on its own
// so that the build's layout is checked against the text, not itself.
std::vector<Line> Lines(std::u16string_view text, OwnWordKind kind) {
  std::vector<Line> out;
  while (!text.empty()) {
    std::u16string_view line = text.substr(0, text.find(u'\n'));
    // Clamping with min lets a final line without a '\n' empty the text instead of overrunning it.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || line[0] == u'#') continue;
    const std::size_t tab = line.find(u'\t');
    // When there is no second tab, tab2 is npos, so the reading's substr count clamps to the end
    // of the line and takes the rest.
    const std::size_t tab2 = line.find(u'\t', tab + 1);
    Line l{line.substr(0, tab), line.substr(tab + 1, tab2 - tab - 1), {}, kind};
    if (tab2 != line.npos) {
      l.other = line.substr(tab2 + 1);
      // Keeps only what comes before ':', so "dōng xī: thing" gives "dōng xī"; with no colon, find
      // gives npos and the whole column stays.
      l.other = l.other.substr(0, l.other.find(u':'));
    }
    out.push_back(l);
  }
  return out;
}

std::vector<Line> AllLines() {
  std::vector<Line> all;
  for (const auto& [text, size, kind] :
       {std::tuple{kLightWordsUtf16, kLightWordsUtf16Size, OwnWordKind::kLight},
        std::tuple{kFullWordsUtf16, kFullWordsUtf16Size, OwnWordKind::kFull},
        std::tuple{kPlaceNamesUtf16, kPlaceNamesUtf16Size, OwnWordKind::kPlace},
        std::tuple{kWordCorrectionsUtf16, kWordCorrectionsUtf16Size,
                   OwnWordKind::kCorrection}}) {
    // Size is the list's length in UTF-16 units, so the text need not end in a terminator.
    const std::vector<Line> lines =
        Lines({text, static_cast<std::size_t>(size)}, kind);
    all.insert(all.end(), lines.begin(), lines.end());
  }
  return all;
}

// Needs a word of at least two units, since it indexes word[1]; it returns the entry matching both
// word and kind, or null.
const OwnWord* Entry(std::u16string_view word, OwnWordKind kind) {
  for (const OwnWord& w : CarriedOwnWords().StartingWith(word[0], word[1]))
    if (w.word == word && w.kind == kind) return &w;
  return nullptr;
}

TEST(OwnWordsTest, EveryLineOfEveryListIsAnEntryAsWritten) {
  const std::vector<Line> lines = AllLines();
  for (const Line& l : lines) {
    const std::string word = Utf16ToUtf8(l.word);
    const OwnWord* w = Entry(l.word, l.kind);
    ASSERT_NE(w, nullptr) << word;
    EXPECT_EQ(w->reading, l.reading) << word;
    EXPECT_EQ(w->other, l.other) << word;
  }
  // And nothing besides.
  EXPECT_EQ(CarriedOwnWords().Size(), lines.size());
}

TEST(OwnWordsTest, KnownEntries) {
  const struct {
    std::u16string_view word, reading, other, second;
    OwnWordKind kind;
  } kCases[] = {
      {u"东西", u"dōng xi", u"dōng xī", u"xi", OwnWordKind::kLight},
      {u"朋友", u"péng you", u"", u"you", OwnWordKind::kLight},
      {u"男子", u"nán zǐ", u"", u"zǐ", OwnWordKind::kFull},
      {u"六安", u"lù ān", u"", u"ān", OwnWordKind::kPlace},
      {u"差不多", u"chà bu duō", u"", u"bu", OwnWordKind::kCorrection},
  };
  for (const auto& c : kCases) {
    const OwnWord* w = Entry(c.word, c.kind);
    ASSERT_NE(w, nullptr) << Utf16ToUtf8(c.word);
    EXPECT_EQ(w->reading, c.reading);
    EXPECT_EQ(w->other, c.other);
    EXPECT_EQ(OwnWord::Syllable(w->reading, 1), c.second);
    // An index equal to the word's length is past the last syllable: 差不多 has 3 units, so
    // Syllable(reading, 3) is "".
    EXPECT_EQ(OwnWord::Syllable(w->reading, c.word.size()), u"");
  }
  // A pair that starts no entry; the entries a pair may start all start
  // with its first character.
  EXPECT_TRUE(CarriedOwnWords().StartingWith(U'a', U'b').empty());
  for (const OwnWord& w : CarriedOwnWords().StartingWith(U'东', U'西'))
    EXPECT_EQ(w.word[0], u'东');
}

// The lookup stops at the first entry that matches: the longest must come
// first, and every syllable must be one the chooser can take.
TEST(OwnWordsTest, EntriesLongestFirstWithMandarinSyllables) {
  for (const OwnWord& w : CarriedOwnWords().All()) {
    const std::span<const OwnWord> same =
        CarriedOwnWords().StartingWith(w.word[0], w.word[1]);
    // Within one pair's span, lengths must never grow, because lookup takes the first match.
    for (std::size_t i = 1; i < same.size(); ++i)
      EXPECT_GE(same[i - 1].word.size(), same[i].word.size())
          << Utf16ToUtf8(w.word);
    for (const std::u16string_view syllables : {w.reading, w.other}) {
      // One syllable per UTF-16 unit of the word; an empty other column is skipped entirely.
      for (std::size_t i = 0; i < w.word.size() && !syllables.empty(); ++i) {
        const std::u16string_view s = OwnWord::Syllable(syllables, i);
        EXPECT_EQ(ParseSyllable(s).fault, SyllableFault::kNone)
            << Utf16ToUtf8(w.word) << " " << Utf16ToUtf8(s);
      }
    }
  }
}

}  // namespace
}  // namespace lanterwick

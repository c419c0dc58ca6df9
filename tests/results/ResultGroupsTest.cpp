#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "results/ResultGroups.h"

namespace lanterwick {
namespace {

std::u16string_view Contents(std::u16string_view text, const ResultGroup& g) {
  return text.substr(g.ContentBegin(), g.ContentSize());
}

TEST(GroupAt, FindsTheGroupAroundAnyUnitOfIt) {
  const std::u16string_view line = u"(xíng,háng,héng)(zǒu)";
  for (std::size_t i = 0; i <= 15; ++i) {
    const auto g = GroupAt(line, i);
    ASSERT_TRUE(g) << i;
    EXPECT_EQ(*g, (ResultGroup{0, 15})) << i;
  }
  for (std::size_t i = 16; i < line.size(); ++i) {
    const auto g = GroupAt(line, i);
    ASSERT_TRUE(g) << i;
    EXPECT_EQ(Contents(line, *g), u"zǒu");
  }
  EXPECT_FALSE(GroupAt(line, line.size()));
}

TEST(GroupAt, TextThatNoLongerParsesHasNoGroup) {
  const struct {
    std::u16string_view text;
    std::size_t index;
  } cases[] = {
      {u"(xíng,háng", 2},        // closing parenthesis deleted
      {u"xíng,háng)", 2},        // opening one deleted
      {u"(xíng(háng)", 2},       // a second group begun inside
      {u"(xíng\nháng)", 2},      // broken over two lines
      {u"(xíng\u2029háng)", 8},  // the same with a paragraph separator
      {u"(a)b(c)", 3},           // between two groups
      {u"中国", 0},
      {u"", 0},
  };
  for (const auto& c : cases) EXPECT_FALSE(GroupAt(c.text, c.index)) << c.index;
}

TEST(GroupReadings, SplitsAtCommasSkippingEmptyPiecesAndRepeats) {
  const struct {
    std::u16string_view text;
    std::vector<std::u16string_view> readings;
    bool several;
  } cases[] = {
      {u"(zhòng,zhōng)", {u"zhòng", u"zhōng"}, true},
      {u"(shī,,mē)", {u"shī", u"mē"}, true},
      {u"(huì,)", {u"huì"}, false},
      {u"(zhèn,zhèn)", {u"zhèn"}, false},
      {u"(mo,ye,o ne)", {u"mo", u"ye", u"o ne"}, true},
      {u"(háng)", {u"háng"}, false},
      {u"()", {}, false},
      {u"(,)", {}, false},
  };
  for (const auto& c : cases) {
    const auto g = GroupAt(c.text, 0);
    ASSERT_TRUE(g);
    EXPECT_EQ(GroupReadings(c.text, *g), c.readings);
    EXPECT_EQ(HoldsSeveralReadings(c.text, *g), c.several);
  }
}

// A group with one reading is settled from the character it stands over,
// so the pairing must hold exactly or give nothing.
TEST(CharacterUnder, OnlyWhenTheGroupsPairWithTheCharacters) {
  const struct {
    std::u16string_view readings, below;
    std::size_t open;
    std::optional<std::u16string_view> character;
  } cases[] = {
      {u"(xíng)(zǒu)", u"行走", 0, u"行"},
      {u"(xíng)(zǒu)", u"行走", 6, u"走"},
      {u"()(háng)", u"\U00020000行", 2, u"行"},  // a pair is one character
      {u"(a)()(b)", u"x\U00020000y", 5, u"y"},
      {u"(xíng)(zǒu)", u"行走", 3, std::nullopt},    // not where a group opens
      {u"(xíng)(zǒu)", u"行走了", 0, std::nullopt},  // one group short
      {u"(xíng) (zǒu)", u"行 走", 7, std::nullopt},  // not groups alone
      {u"(xíng)(zǒu", u"行走", 0, std::nullopt},     // the last one broken
      {u"(xíng)(zǒu)", u"", 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CharacterUnder(c.readings, c.below, c.open), c.character)
        << c.open;
}

// The window feeds a long line block by block: cut anywhere, even inside a
// group or between the halves of a surrogate pair, the lines pair as whole.
TEST(LinePairing, PiecesPairAsTheWholeLines) {
  const struct {
    std::u16string_view readings, below;
    std::size_t open;
  } cases[] = {
      {u"(xíng)(zǒu)", u"行走", 6},
      {u"()(háng)", u"\U00020000行", 2},
      {u"(a)()(b)", u"x\U00020000y", 5},
      {u"(a)(b)", u"x\U00020000", 3},
      {u"(a)(b)", u"\xD840\U00020000", 3},  // a lone high surrogate
      {u"(xíng)(zǒu)", u"行走了", 0},
      {u"(xíng) (zǒu)", u"行 走", 7},
      {u"(xí(ng)", u"行", 0},
      {u"(xíng)(zǒu", u"行走", 6},
  };
  for (const auto& c : cases) {
    const auto whole = CharacterUnder(c.readings, c.below, c.open);
    for (std::size_t r = 0; r <= c.readings.size(); ++r) {
      for (std::size_t b = 0; b <= c.below.size(); ++b) {
        LinePairing pairing;
        pairing.Watch(c.open);
        pairing.FeedReadings(c.readings.substr(0, r));
        pairing.FeedReadings(c.readings.substr(r));
        pairing.FeedBelow(c.below.substr(0, b));
        pairing.FeedBelow(c.below.substr(b));
        std::optional<std::u16string_view> got;
        if (pairing.Finish()) {
          if (const auto w = pairing.Watched())
            got = c.below.substr(w->offset, w->size);
        }
        EXPECT_EQ(got, whole) << c.open << " cut at " << r << ", " << b;
      }
    }
  }
  // The whole-line rule agrees on a pair cut by a lone surrogate.
  std::vector<ResultGroup> groups;
  std::vector<std::u16string_view> chars;
  ASSERT_TRUE(PairsWith(u"(a)(b)", u"\xD840\U00020000", groups, chars));
  EXPECT_EQ(chars,
            (std::vector<std::u16string_view>{u"\xD840", u"\U00020000"}));
}

TEST(FindGroups, OnlyGroupsWithAChoiceLeftHoldSeveralReadings) {
  const std::u16string_view text =
      u"(diào)(zhòng,zhōng)(huì,)(de,dí,dì)\n钓中颒的\n((a,b)(c,d";
  std::vector<std::u16string_view> contents;
  for (const auto& g : FindGroups(text))
    if (HoldsSeveralReadings(text, g)) contents.push_back(Contents(text, g));
  EXPECT_EQ(contents, (std::vector<std::u16string_view>{u"zhòng,zhōng",
                                                        u"de,dí,dì", u"a,b"}));
}

}  // namespace
}  // namespace lanterwick

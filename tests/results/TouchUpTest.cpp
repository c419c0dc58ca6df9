/*
 * Checks that RemoveUnits deletes every ASCII parenthesis or comma in place, keeps full-width
 * ones, 、 and CR LF, and reports whether it changed anything; and that kPaletteVowels is in order.
 */
#include <gtest/gtest.h>

#include "results/TouchUp.h"

namespace lanterwick {
namespace {

TEST(RemoveUnits, RemovesEveryOccurrenceAndReportsChange) {
  const struct {
    std::u16string in;
    std::u16string_view units;
    std::u16string out;
  } cases[] = {
      {u"(zhōng)(guó)", kParentheses, u"zhōngguó"},
      {u"(zhòng,zhōng)", kParentheses, u"zhòng,zhōng"},
      {u"zhòng,zhōng", kCommas, u"zhòngzhōng"},
      {u"(shī,,mē)", kCommas, u"(shīmē)"},
      {u"(a)\r\n我(你)（他），、\r\n", kParentheses,
       u"a\r\n我你（他），、\r\n"},
      {u"a,b，c、d\r\n", kCommas, u"ab，c、d\r\n"},
  };
  for (const auto& c : cases) {
    std::u16string text = c.in;
    EXPECT_TRUE(RemoveUnits(text, c.units));
    EXPECT_EQ(text, c.out);
  }
}

TEST(RemoveUnits, NothingToRemoveReportsNoChange) {
  for (std::u16string text : {u"", u"zhōngguó\r\n中国", u"（全角），"}) {
    const std::u16string before = text;
    // Both calls run on the same string, so the second also checks the first left it untouched.
    EXPECT_FALSE(RemoveUnits(text, kParentheses));
    EXPECT_FALSE(RemoveUnits(text, kCommas));
    EXPECT_EQ(text, before);
  }
}

TEST(PaletteVowels, ToneGroupsInOrder) {
  const std::u16string all(kPaletteVowels.begin(), kPaletteVowels.end());
  EXPECT_EQ(all, u"āáǎàaōóǒòoēéěèeīíǐìūúǔùuǖǘǚǜ");
  // a, o, e and u take five entries each and i four (no bare i), 24 in all, so index 24 is the
  // first ü form, ǖ.
  EXPECT_EQ(kPaletteVowels[24], u'\u01D6');
}

}  // namespace
}  // namespace lanterwick

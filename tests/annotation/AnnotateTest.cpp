#include <gtest/gtest.h>

#include <string>

#include "Fixture.h"
#include "annotation/Annotate.h"

namespace lanterwick {
namespace {

using testing::FixtureTable;

TEST(AnnotateText, WritesReadingsThenEchoForEveryLine) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"中和", u"(zhòng,zhōng)(hé,hè,hú,huo,huó,huò)\n中和\n"},
      {u"中\n国", u"(zhòng,zhōng)\n中\n(guó)\n国\n"},
      {u"中\r\n国\r\n",
       u"(zhòng,zhōng)\n中\n(guó)\n国\n"},  // final break: no pair
      {u"中\r国", u"(zhòng,zhōng)\n中\n(guó)\n国\n"},
      {u"中\n\n国",
       u"(zhòng,zhōng)\n中\n\n\n(guó)\n国\n"},  // empty line in the middle
      {u"中\n\r国", u"(zhòng,zhōng)\n中\n\n\n(guó)\n国\n"},
      {u"", u""},
      {u"\n", u"\n\n"},
      // Shift+Enter's LINE SEPARATOR and PARAGRAPH SEPARATOR end lines too.
      {u"中\u2028国\u2029和",
       u"(zhòng,zhōng)\n中\n(guó)\n国\n(hé,hè,hú,huo,huó,huò)\n和\n"},
      {u"中\u2028\n国\r\u2029", u"(zhòng,zhōng)\n中\n\n\n(guó)\n国\n\n\n"},
      // Readings pass through as stored.
      {u"乄颒丆顼乛振",
       u"(shī,,mē)(huì,)(mo,ye,o ne)(Xū)(wɑn)(zhèn,zhèn)\n乄颒丆顼乛振\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnnotateText(FixtureTable(), c.in), c.out);
}

// A character without a row once showed the readings of the character before
// it, and failed outright when nothing had been found yet.
TEST(AnnotateText, CharacterWithoutRowGivesEmptyGroup) {
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"中分", u"(zhòng,zhōng)()\n中分\n"},
      {u"分中", u"()(zhòng,zhōng)\n分中\n"},
      {u"a，1 \t中", u"()()()()()(zhòng,zhōng)\na，1 \t中\n"},
      {u"\u201C中\u201D", u"()(zhòng,zhōng)()\n\u201C中\u201D\n"},
      {u"牙合", u"()()\n牙合\n"},  // a two-character key is never one character
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnnotateText(FixtureTable(), c.in), c.out);
}

TEST(AnnotateText, WalksByCharacterNotCodeUnit) {
  const struct {
    std::u16string in, readings;
  } cases[] = {
      {u"\U0002C317", u"(hé)"},
      {u"中\U0002C317中", u"(zhòng,zhōng)(hé)(zhòng,zhōng)"},
      {u"\U0001F600", u"()"},      // a pair without a row: one group
      {u"\xD800", u"()"},          // lone high
      {u"\xDC00", u"()"},          // lone low
      {u"\xDC00\xD800", u"()()"},  // reversed: two lone halves
      {u"\xD800中", u"()(zhòng,zhōng)"},
      {u"中\xD800", u"(zhòng,zhōng)()"},
      {u"\U00020000", u"(a long reading that does not fit sixteen units)"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AnnotateText(FixtureTable(), c.in),
              c.readings + u"\n" + c.in + u"\n");
}

// Lines were once cut at 4,096 units and the rest dropped.
TEST(AnnotateText, LongLinesAreAnnotatedWhole) {
  for (std::size_t n : {4096u, 4097u, 5000u, 300000u}) {
    std::u16string line(n, u'中');
    line.back() = u'国';
    std::u16string expected;
    for (std::size_t i = 0; i + 1 < n; ++i) expected += u"(zhòng,zhōng)";
    expected += u"(guó)\n" + line + u"\n";
    EXPECT_EQ(AnnotateText(FixtureTable(), line), expected) << n;
  }
}

TEST(AnnotateText, LineBreakAndProgressOptions) {
  std::u16string out = u"kept:";
  AnnotateOptions options;
  options.lineBreak = u"\r\n";
  std::size_t lastDone = 0, calls = 0;
  options.progressStep = 4;
  options.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_GE(done, lastDone);
    EXPECT_EQ(total, 8u);
    lastDone = done;
    ++calls;
    return true;
  };
  EXPECT_TRUE(AnnotateText(FixtureTable(), u"中\n和\n国\n中\n", out, options));
  EXPECT_EQ(out,
            u"kept:(zhòng,zhōng)\r\n中\r\n(hé,hè,hú,huo,huó,huò)\r\n和\r\n"
            u"(guó)\r\n国\r\n(zhòng,zhōng)\r\n中\r\n");
  EXPECT_EQ(lastDone, 8u);
  EXPECT_GE(calls, 2u);
}

TEST(AnnotateText, ProgressCanStopTheRun) {
  std::u16string out;
  AnnotateOptions options;
  options.progressStep = 1;
  options.progress = [](std::size_t done, std::size_t) { return done < 4; };
  EXPECT_FALSE(AnnotateText(FixtureTable(), u"中\n和\n国\n中\n", out, options));
  EXPECT_EQ(out, u"(zhòng,zhōng)\n中\n(hé,hè,hú,huo,huó,huò)\n和\n");
}

TEST(AnnotateText, RunningTwiceGivesTheSameResult) {
  const std::u16string in = u"中和\n\n乄分\U0002C317";
  EXPECT_EQ(AnnotateText(FixtureTable(), in), AnnotateText(FixtureTable(), in));
}

// The carried table, not a fixture: a key beyond the BMP is one group.
TEST(AnnotateCarriedTable, CharacterBeyondTheBmpIsOneGroup) {
  EXPECT_EQ(AnnotateText(CarriedTable(), u"\U0002C317"), u"(hé)\n\U0002C317\n");
}

}  // namespace
}  // namespace lanterwick

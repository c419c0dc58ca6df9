// Readings and tones: splitting a character's readings, the tone of a
// reading, the tone styles and re-toning.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pinyin/Readings.h"
#include "pinyin/Tones.h"

namespace lanterwick {
namespace {

TEST(ReadingList, SplitsAtEveryComma) {
  const struct {
    std::u16string text;
    std::vector<std::u16string> readings;
  } cases[] = {
      {u"", {}},
      {u"guó", {u"guó"}},
      {u"hé,hè,huo", {u"hé", u"hè", u"huo"}},
      {u"huì,", {u"huì", u""}},  // an empty reading is still one
      {u",", {u"", u""}},
      {u"shī,,mē", {u"shī", u"", u"mē"}},
      {u"o ne", {u"o ne"}},
  };
  for (const auto& c : cases) {
    const ReadingList list(c.text);
    EXPECT_EQ(list.Count(), c.readings.size()) << list.Text().size();
    std::vector<std::u16string> walked;
    for (std::u16string_view r : list) walked.emplace_back(r);
    EXPECT_EQ(walked, c.readings);
    for (std::size_t k = 0; k < c.readings.size(); ++k)
      EXPECT_EQ(list[k], c.readings[k]);
    EXPECT_EQ(list[c.readings.size()], u"");  // past the last
  }
}

TEST(ToneOf, FirstMarkOrNeutral) {
  const struct {
    std::u16string reading;
    int tone;
  } cases[] =
      {
          {u"zhōng", 1},   {u"hé", 2}, {u"hǎo", 3},
          {u"zhòng", 4},   {u"de", 5}, {u"", 5},
          {u"lǜ", 4},      {u"Xū", 1}, {u"ĭ", 3},  // a breve as a caron
          {u"ê\u0304", 1}, {u"ế", 2},  {u"ề", 4},  // ê and a combining mark
          {u"ḿ", 2},       {u"ňg", 3}, {u"hǎo de", 3},  // the first syllable's
      };
  for (const auto& c : cases)
    EXPECT_EQ(ToneOf(c.reading), c.tone) << c.reading.size();
}

TEST(StyleGroup, NoneStyleWritesEqualReadingsOnce) {
  const struct {
    std::u16string readings;
    ToneStyle style;
    std::u16string text;
    std::vector<std::size_t> slot;
  } cases[] = {
      {u"zhōng,zhòng", ToneStyle::kNone, u"zhong", {0, 0}},
      {u"hé,hè,hú,huo,huó,huò",
       ToneStyle::kNone,
       u"he,hu,huo",
       {0, 0, 1, 2, 2, 2}},
      {u"lǜ,lǘ,nǚ,nü", ToneStyle::kNone, u"lü,nü", {0, 0, 1, 1}},
      {u"a,,", ToneStyle::kNone, u"a,", {0, 1, 1}},
      {u"huì,", ToneStyle::kNone, u"hui,", {0, 1}},
      {u"", ToneStyle::kNone, u"", {}},
      // Styles that keep the tone keep the table's readings as listed.
      {u"zhèn,zhèn", ToneStyle::kMarks, u"zhèn,zhèn", {0, 1}},
      {u"zhèn,zhèn", ToneStyle::kNumbers, u"zhen4,zhen4", {0, 1}},
      {u"hé,hè", ToneStyle::kNumbers, u"he2,he4", {0, 1}},
  };
  for (const auto& c : cases) {
    const StyledGroup group = StyleGroup(ReadingList(c.readings), c.style);
    EXPECT_EQ(group.Text(), c.text);
    EXPECT_EQ(group.slot, c.slot) << static_cast<int>(c.style);
  }
}

TEST(StyleReadings, NumbersAndNone) {
  const struct {
    std::u16string in, numbers, none;
  } cases[] = {
      {u"zhōng,zhòng", u"zhong1,zhong4", u"zhong,zhong"},
      {u"lǜ,lǘ,nǚ,nü", u"lv4,lv2,nv3,nv", u"lü,lü,nü,nü"},
      {u"huo", u"huo", u"huo"},  // neutral tone: no digit
      {u"Xū", u"Xu1", u"Xu"},
      {u"shī,,mē", u"shi1,,me1", u"shi,,me"},  // empty readings stay
      {u"mo,ye,o ne", u"mo,ye,o ne", u"mo,ye,o ne"},
      {u"hǎo de", u"hao3 de", u"hao de"},  // a digit per syllable
      {u"ê\u0304,ế,ề", u"ê1,ê2,ê4", u"ê,ê,ê"},
      {u"ḿ,ń,ňg,ǹ", u"m2,n2,ng3,n4", u"m,n,ng,n"},
      {u"wɑn", u"wɑn", u"wɑn"},
      {u"ĭ", u"i3", u"i"},  // a breve for the third tone
      {u"", u"", u""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StyleReadings(c.in, ToneStyle::kNumbers), c.numbers);
    EXPECT_EQ(StyleReadings(c.in, ToneStyle::kNone), c.none);
    EXPECT_EQ(StyleReadings(c.in, ToneStyle::kMarks), c.in);
  }
}

TEST(RetoneReading, MarkOnTheRightVowel) {
  EXPECT_EQ(RetoneReading(u"yī", 2, ToneStyle::kMarks), u"yí");
  EXPECT_EQ(RetoneReading(u"yī", 4, ToneStyle::kMarks), u"yì");
  // The mark goes where every other syllable takes it, a syllabic nasal's
  // and ê's too.
  EXPECT_EQ(RetoneReading(u"ňg", 2, ToneStyle::kMarks), u"ńg");
  EXPECT_EQ(RetoneReading(u"ê̄", 4, ToneStyle::kMarks), u"ề");
  EXPECT_EQ(RetoneReading(u"bù", 2, ToneStyle::kMarks), u"bú");
  EXPECT_EQ(RetoneReading(u"bù", 2, ToneStyle::kNumbers), u"bu2");
  EXPECT_EQ(RetoneReading(u"bù", 2, ToneStyle::kNone), u"bu");
  EXPECT_EQ(RetoneReading(u"guō", 3, ToneStyle::kMarks), u"guǒ");
  EXPECT_EQ(RetoneReading(u"lüe", 4, ToneStyle::kMarks), u"lüè");
  EXPECT_EQ(RetoneReading(u"lǚ", 4, ToneStyle::kNumbers), u"lv4");
  EXPECT_EQ(RetoneReading(u"tōu", 2, ToneStyle::kMarks), u"tóu");
  // Light: no mark, no digit; ü as v only in the numbers style.
  EXPECT_EQ(RetoneReading(u"zǐ", 5, ToneStyle::kMarks), u"zi");
  EXPECT_EQ(RetoneReading(u"zǐ", 5, ToneStyle::kNumbers), u"zi");
  EXPECT_EQ(RetoneReading(u"lǜ", 5, ToneStyle::kMarks), u"lü");
  EXPECT_EQ(RetoneReading(u"lǜ", 5, ToneStyle::kNumbers), u"lv");
  EXPECT_EQ(RetoneReading(u"lǜ", 5, ToneStyle::kNone), u"lü");
}

}  // namespace
}  // namespace lanterwick

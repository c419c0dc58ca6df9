// The user's words as both annotators write them: readings the table lacks
// in every tone style, and words cut by the renderer's windows.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Fixture.h"
#include "annotation/Annotate.h"
#include "annotation/Utf8Annotator.h"
#include "choice/UserWords.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

const UserWords& Words() {
  static const std::unique_ptr<UserWords> words = [] {
    auto w = std::make_unique<UserWords>(CarriedTable());
    w->Add(ParseUserWords("行\txīng\n"    // the table lacks xīng
                          "A股\tēi gǔ\n"  // A has no row at all
                          "银行行长\tyín xíng xíng cháng\n")
               .words);
    return w;
  }();
  return *words;
}

RenderOptions With(ReadingMode mode, ToneStyle tone = ToneStyle::kMarks,
                   OutputFormat format = OutputFormat::kGroups) {
  RenderOptions o;
  o.mode = mode;
  o.tone = tone;
  o.format = format;
  o.userWords = &Words();
  return o;
}

std::string Utf8Run(std::u16string_view text, const RenderOptions& options) {
  return testing::Utf8Run(CarriedTable(), text, options);
}

TEST(UserWordsRender, ReadingsTheTableLacksInEveryStyle) {
  const std::u16string in = u"行走A股曾\n";
  const struct {
    RenderOptions options;
    std::u16string readings;
  } cases[] = {
      {With(ReadingMode::kAll), u"(xíng,háng,héng)(zǒu)()(gǔ)(céng,zēng)"},
      {With(ReadingMode::kBest), u"(xīng)(zǒu)(ēi)(gǔ)(céng)"},
      {With(ReadingMode::kRanked),
       u"(xīng,xíng,háng,héng)(zǒu)(ēi)(gǔ)(céng,zēng)"},
      {With(ReadingMode::kBest, ToneStyle::kNumbers),
       u"(xing1)(zou3)(ei1)(gu3)(ceng2)"},
      {With(ReadingMode::kRanked, ToneStyle::kNone),
       u"(xing,hang,heng)(zou)(ei)(gu)(ceng,zeng)"},  // xīng reads as xíng
  };
  for (const auto& c : cases) {
    const std::u16string expected = c.readings + u"\n" + in;
    EXPECT_EQ(AnnotateText(CarriedTable(), in, c.options), expected);
    EXPECT_EQ(Utf8Run(in, c.options), Utf16ToUtf8(expected));
  }
  const std::string page = Utf8Run(
      u"行",
      With(ReadingMode::kBest, ToneStyle::kMarks, OutputFormat::kRubyHtml));
  EXPECT_NE(page.find("<p><ruby>行<rt>xīng</rt></ruby></p>"), page.npos);
}

// A word that the renderer's window cut would split is still found whole:
// its context overlaps the cut.
TEST(UserWordsRender, WordAcrossAWindowCut) {
  for (std::size_t at : {4070u, 4077u, 4078u, 4079u, 4080u, 4090u, 8150u}) {
    std::u16string line(at, u'。');
    line += u"银行行长";
    line += std::u16string(200, u'。');
    const std::u16string out =
        AnnotateText(CarriedTable(), line, With(ReadingMode::kBest));
    const std::u16string_view want = u"(yín)(xíng)(xíng)(cháng)()";
    EXPECT_EQ(out.substr(at * 2, want.size()), want) << at;
  }
}

}  // namespace
}  // namespace lanterwick

#include <gtest/gtest.h>

#include "results/RubyHtml.h"
#include "tests/text/RubyTextCases.h"

namespace lanterwick {
namespace {

TEST(RubyHtml, PairsGiveRubyOtherLinesStayPlain) {
  const struct {
    std::u16string_view result;
    std::u16string_view html;
  } cases[] = {
      {u"(zhōng,zhòng)(guó)\n中国\n",
       u"<div><ruby>中<rt>zhōng</rt></ruby><ruby>国<rt>guó</rt></ruby>"
       u"</div>\n"},
      // CR LF line breaks, no final break.
      {u"(hé)\r\n和", u"<div><ruby>和<rt>hé</rt></ruby></div>\n"},
      // A group without a reading leaves its character bare.
      {u"(zhōng)()\n中。\n", u"<div><ruby>中<rt>zhōng</rt></ruby>。</div>\n"},
      // A pair outside the BMP is one character with one group.
      {u"(hé)\n\U0002C317\n",
       u"<div><ruby>\U0002C317<rt>hé</rt></ruby></div>\n"},
      // Empty readings line and empty echo line: one empty line.
      {u"\n\n", u"<div><br /></div>\n"},
      // Group count differs from the character count: both lines plain.
      {u"(a)(b)\n中\n", u"<div>(a)(b)</div>\n<div>中</div>\n"},
      // Parentheses removed by the user: plain.
      {u"zhōng\n中\n", u"<div>zhōng</div>\n<div>中</div>\n"},
      // Text between groups: not a readings line.
      {u"(a) (b)\n中国\n", u"<div>(a) (b)</div>\n<div>中国</div>\n"},
      // A readings line with nothing below it.
      {u"(a)", u"<div>(a)</div>\n"},
      // Plain text and readings are escaped.
      {u"(a<b)\n&\nx<y>\"z\"",
       u"<div><ruby>&amp;<rt>a&lt;b</rt></ruby></div>\n"
       u"<div>x&lt;y&gt;\"z\"</div>\n"},
      // A pair after a stray line still pairs.
      {u"note\n(hé)\n和\n",
       u"<div>note</div>\n<div><ruby>和<rt>hé</rt></ruby></div>\n"},
      {u"", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RubyHtml(c.result), c.html)
        << std::string(c.result.begin(), c.result.end());
}

// The copy writes text as the command line's page does.
TEST(RubyHtml, TextAsTheCommandLinePageWritesIt) {
  for (const auto& c : testing::kRubyTextCases) {
    const std::u16string result =
        std::u16string(c.readings) + u"\n" + std::u16string(c.line);
    EXPECT_EQ(RubyHtml(result), u"<div>" + std::u16string(c.html) + u"</div>\n")
        << std::string(c.line.begin(), c.line.end());
  }
}

}  // namespace
}  // namespace lanterwick

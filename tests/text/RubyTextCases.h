// One table for both ruby pages, the command line's (--format=ruby-html)
// and the window's ruby copy: they write a line's text by one rule. The
// copy once put NUL, controls and noncharacters raw into the clipboard's
// HTML, and both left combining marks and variation selectors after
// </ruby>, detached from their character.
#pragma once

#include <string_view>

namespace lanterwick::testing {

struct RubyTextCase {
  std::u16string_view line;      // a line of input
  std::u16string_view readings;  // its readings in the best mode, as groups,
                                 // over the annotation tests' small table
  std::u16string_view html;      // what either page makes of the line
};

inline constexpr RubyTextCase kRubyTextCases[] = {
    {u"中<&>\"", u"(zhōng)()()()()",
     u"<ruby>中<rt>zhōng</rt></ruby>&lt;&amp;&gt;\""},
    {std::u16string_view(u"a\0b", 3), u"()()()", u"a\u2400b"},
    {u"\x01\x1B\t\x7F", u"()()()()", u"\u2401\u241B\t\u2421"},
    {u"\x80\x85\x9F", u"()()()", u"\uFFFD\uFFFD\uFFFD"},
    {u"\uFFFE\uFFFF\uFDD0\uFDEF\U0001FFFE\U0010FFFF", u"()()()()()()",
     u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
    {u"中\u0301国", u"(zhōng)()(guó)",
     u"<ruby>中\u0301<rt>zhōng</rt></ruby><ruby>国<rt>guó</rt></ruby>"},
    {u"中\uFE00\u20DD", u"(zhōng)()()",
     u"<ruby>中\uFE00\u20DD<rt>zhōng</rt></ruby>"},
    {u"\U0002C317\U000E0100", u"(hé)()",
     u"<ruby>\U0002C317\U000E0100<rt>hé</rt></ruby>"},
    // A mark with nothing to carry on stands alone; after a bare character
    // it stays after it.
    {u"\u0301a\u0308", u"()()()", u"\u0301a\u0308"},
    {u"中\u0301<", u"(zhōng)()()", u"<ruby>中\u0301<rt>zhōng</rt></ruby>&lt;"},
};

}  // namespace lanterwick::testing

// The result as HTML ruby, for word processors and web editors: every
// character of an echo line carries the first reading of its group.
//
//   RubyHtml(u"(zhōng,zhòng)(guó)\n中国\n")
//     == u"<div><ruby>中<rt>zhōng</rt></ruby><ruby>国<rt>guó</rt></ruby>"
//        u"</div>\n"
//
// Works on the lines as they stand: a line made only of groups, one per
// character of the line below it, gives ruby over that line; a group with
// no reading leaves its character bare. Any other line is written as plain,
// escaped text. Each output line is one <div>; an empty one holds <br />.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanterwick {

std::u16string RubyHtml(std::u16string_view result);

// The same HTML in UTF-8, written in two passes so that a large result
// needs no more than the output's own room: RubyHtmlUtf8Size bytes, which
// WriteRubyHtmlUtf8 then fills.
std::size_t RubyHtmlUtf8Size(std::u16string_view result);
void WriteRubyHtmlUtf8(std::u16string_view result, char* out);

// `text` as the ruby pages write it (HtmlText.h): markup as references,
// what a page may not hold as control pictures or U+FFFD.
void AppendHtmlEscaped(std::u16string_view text, std::u16string& out);

}  // namespace lanterwick

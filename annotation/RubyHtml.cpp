/*
 * Turns a groups-format result into HTML lines. Each readings line whose group count matches the
 * next line's characters becomes one div, with each character in ruby carrying the first reading
 * of its group. Every other line becomes a div of escaped text. An empty body is written as a line
 * break element.
 */
#include "annotation/RubyHtml.h"

#include <vector>

#include "annotation/HtmlText.h"
#include "annotation/ResultGroups.h"

namespace lanterwick {

namespace {

// The lines of a result; a final line break ends the last line and starts
// no empty one.
std::vector<std::u16string_view> SplitLines(std::u16string_view text) {
  std::vector<std::u16string_view> lines;
  std::u16string_view line;
  for (std::size_t pos = 0; NextTextLine(text, pos, line);)
    lines.push_back(line);
  return lines;
}

// A two-unit character is taken as a surrogate pair; any other size uses its first unit.
char32_t CodePoint(std::u16string_view c) {
  return c.size() == 2 ? 0x10000 + ((char32_t{c[0]} - 0xD800) << 10) +
                             (char32_t{c[1]} - 0xDC00)
                       : char32_t{c[0]};
}

void AppendRubyLine(std::u16string_view readings,
                    const std::vector<ResultGroup>& groups,
                    const std::vector<std::u16string_view>& chars,
                    std::u16string& out) {
  for (std::size_t i = 0; i < chars.size();) {
    // A character's combining marks and variation selectors stay with it.
    std::size_t end = i + 1;
    while (end < chars.size() && ExtendsCharacter(CodePoint(chars[end]))) ++end;
    const auto choices = GroupReadings(readings, groups[i]);
    // A character whose group gives no readings is written as plain escaped text, without ruby.
    if (!choices.empty()) out += u"<ruby>";
    for (std::size_t j = i; j < end; ++j) AppendHtmlEscaped(chars[j], out);
    if (!choices.empty()) {
      out += u"<rt>";
      AppendHtmlEscaped(choices.front(), out);
      out += u"</rt></ruby>";
    }
    i = end;
  }
}

void AppendLine(std::u16string_view body, std::u16string& out) {
  out += u"<div>";
  out += body.empty() ? u"<br />" : body;
  out += u"</div>\n";
}

}  // namespace

void AppendHtmlEscaped(std::u16string_view text, std::u16string& out) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t cp = text[i];
    // A lone surrogate is not combined and goes to HtmlCharOf as its unit value.
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() &&
        text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    const HtmlChar html = HtmlCharOf(cp);
    if (!html.reference.empty()) {
      out.append(html.reference.begin(), html.reference.end());
    } else if (html.cp < 0x10000) {
      out += static_cast<char16_t>(html.cp);
    } else {
      out += static_cast<char16_t>(0xD800 + ((html.cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((html.cp - 0x10000) & 0x3FF));
    }
  }
}

std::u16string RubyHtml(std::u16string_view result) {
  const std::vector<std::u16string_view> lines = SplitLines(result);
  std::u16string out;
  out.reserve(result.size() * 2);
  std::u16string line;
  std::vector<ResultGroup> groups;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    line.clear();
    // A readings line needs a following line to pair with; the last line is always written as
    // plain text.
    if (i + 1 < lines.size() && ReadingsLineGroups(lines[i], groups)) {
      const auto chars = LineCharacters(lines[i + 1]);
      if (chars.size() == groups.size()) {
        AppendRubyLine(lines[i], groups, chars, line);
        AppendLine(line, out);
        // Skips the echo line, which is already in the ruby output.
        ++i;
        continue;
      }
    }
    AppendHtmlEscaped(lines[i], line);
    AppendLine(line, out);
  }
  return out;
}

}  // namespace lanterwick

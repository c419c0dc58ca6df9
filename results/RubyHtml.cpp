#include "results/RubyHtml.h"

#include <vector>

#include "results/ResultGroups.h"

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

void AppendRubyLine(std::u16string_view readings,
                    const std::vector<ResultGroup>& groups,
                    const std::vector<std::u16string_view>& chars,
                    std::u16string& out) {
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const auto choices = GroupReadings(readings, groups[i]);
    if (choices.empty()) {
      AppendHtmlEscaped(chars[i], out);
      continue;
    }
    out += u"<ruby>";
    AppendHtmlEscaped(chars[i], out);
    out += u"<rt>";
    AppendHtmlEscaped(choices.front(), out);
    out += u"</rt></ruby>";
  }
}

void AppendLine(std::u16string_view body, std::u16string& out) {
  out += u"<div>";
  out += body.empty() ? u"<br />" : body;
  out += u"</div>\n";
}

}  // namespace

void AppendHtmlEscaped(std::u16string_view text, std::u16string& out) {
  for (char16_t c : text) {
    switch (c) {
      case u'&':
        out += u"&amp;";
        break;
      case u'<':
        out += u"&lt;";
        break;
      case u'>':
        out += u"&gt;";
        break;
      case u'"':
        out += u"&quot;";
        break;
      default:
        out += c;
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
    if (i + 1 < lines.size() && ReadingsLineGroups(lines[i], groups)) {
      const auto chars = LineCharacters(lines[i + 1]);
      if (chars.size() == groups.size()) {
        AppendRubyLine(lines[i], groups, chars, line);
        AppendLine(line, out);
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

// Line splitting: the table loader's rule and the annotators' line breaks.
#pragma once

#include <cstddef>
#include <string_view>

namespace lanterwick {

// The table loader's rule. Reads the line at `pos` into `line` and moves
// `pos` past its break. CR LF, a lone CR and a lone LF each end one line;
// LF then CR ends two. Returns false at the end of the text, so the break
// after the last line adds no line and an empty text has none.
template <typename Char>
bool NextLine(std::basic_string_view<Char> text, std::size_t& pos,
              std::basic_string_view<Char>& line) {
  const std::size_t n = text.size();
  if (pos >= n) return false;
  std::size_t end = pos;
  while (end < n && text[end] != Char('\r') && text[end] != Char('\n')) ++end;
  line = text.substr(pos, end - pos);
  pos = end;
  if (pos < n && text[pos] == Char('\r')) ++pos;
  if (pos < n && text[pos] == Char('\n')) ++pos;
  return true;
}

// The code points that end a line of text for both annotators: LF, CR,
// LINE SEPARATOR (the window's Shift+Enter) and PARAGRAPH SEPARATOR. CR
// directly followed by LF is one break; every other break is one on its own.
constexpr bool IsLineBreak(char32_t c) {
  return c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
}

// Reads the line at `pos` into `line` by the annotators' breaks and moves
// `pos` past its break; false at the end of the text, so a final break adds
// no line. Works on UTF-16 (the separators are single units there).
inline bool NextTextLine(std::u16string_view text, std::size_t& pos,
                         std::u16string_view& line) {
  const std::size_t n = text.size();
  if (pos >= n) return false;
  std::size_t end = pos;
  while (end < n && !IsLineBreak(text[end])) ++end;
  line = text.substr(pos, end - pos);
  pos = end;
  if (pos < n) {
    const char16_t b = text[pos++];
    if (b == u'\r' && pos < n && text[pos] == u'\n') ++pos;
  }
  return true;
}

}  // namespace lanterwick

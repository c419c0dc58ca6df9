// Line splitting shared by the table loader and the annotation.
#pragma once

#include <cstddef>
#include <string_view>

namespace lanterwick {

// Reads the line at `pos` into `line` and moves `pos` past its break.
// CR LF, a lone CR and a lone LF each end one line; LF then CR ends two.
// Returns false at the end of the text, so the break after the last line
// adds no line and an empty text has none.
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

}  // namespace lanterwick

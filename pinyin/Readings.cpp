/*
 * Reads the comma-separated reading list directly from its view and never builds a copy: u"huì,"
 * counts two readings, and [1] is empty.
 */
#include "pinyin/Readings.h"

#include <algorithm>

namespace lanterwick {

std::size_t ReadingList::Count() const {
  if (text_.empty()) return 0;
  return static_cast<std::size_t>(
             std::count(text_.begin(), text_.end(), u',')) +
         1;
}

std::u16string_view ReadingList::operator[](std::size_t k) const {
  std::u16string_view rest = text_;
  // Skips k commas. Running out first means k is past the last reading.
  for (; k > 0; --k) {
    const std::size_t comma = rest.find(u',');
    if (comma == std::u16string_view::npos) return {};
    rest.remove_prefix(comma + 1);
  }
  return rest.substr(0, rest.find(u','));
}

}  // namespace lanterwick

/*
 * Finds extending marks by binary search over inclusive ranges, sorted by first code point.
 */
#include "text/HtmlText.h"

#include <algorithm>
#include <iterator>

namespace lanterwick {

namespace {

struct Range {
  char32_t first;
  char32_t last;
};

constexpr Range kExtending[] = {
#include "text/CombiningMarks.inc"
};

}  // namespace

bool ExtendsCharacter(char32_t cp) {
  if (cp < 0x300) return false;
  const Range* at =
      std::upper_bound(std::begin(kExtending), std::end(kExtending), cp,
                       [](char32_t c, const Range& r) { return c < r.first; });
  // Only the last range starting at or before cp can hold it.
  return at != std::begin(kExtending) && cp <= std::prev(at)->last;
}

}  // namespace lanterwick

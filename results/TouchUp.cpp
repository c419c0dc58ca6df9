/*
 * Removes chosen code units from a text in place: std::remove_if compacts the kept units, then a
 * single erase trims the tail.
 */
#include "results/TouchUp.h"

#include <algorithm>

namespace lanterwick {

bool RemoveUnits(std::u16string& text, std::u16string_view units) {
  const auto end = std::remove_if(text.begin(), text.end(), [&](char16_t u) {
    return units.find(u) != std::u16string_view::npos;
  });
  if (end == text.end()) return false;
  text.erase(end, text.end());
  return true;
}

}  // namespace lanterwick

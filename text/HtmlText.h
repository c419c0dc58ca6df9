// Text inside the ruby pages (the command line's --format=ruby-html and the
// window's ruby copy): one rule for both, so that what one writes safely the
// other does too.
//
//   HtmlCharOf(U'<')      -> {"&lt;"}
//   HtmlCharOf(U'\0')     -> {{}, U'\u2400'}   a control shows as its picture
//   HtmlCharOf(U'\uFDD0') -> {{}, U'\uFFFD'}   a noncharacter as U+FFFD
//   ExtendsCharacter(U'\u0301') -> true        stays with the base before it
#pragma once

#include <string_view>

namespace lanterwick {

struct HtmlChar {
  std::string_view reference;  // when not empty, written in place of `cp`
  char32_t cp = 0;
};

// Markup characters as references; those a valid page may not hold in its
// text as their control pictures (C0 controls but tab, DEL) or as U+FFFD
// (C1 controls, noncharacters, lone surrogates); everything else as itself.
constexpr HtmlChar HtmlCharOf(char32_t cp) {
  if (cp == U'&') return {"&amp;"};
  if (cp == U'<') return {"&lt;"};
  if (cp == U'>') return {"&gt;"};
  if (cp < 0x20 && cp != U'\t') return {{}, cp + 0x2400};
  if (cp == 0x7F) return {{}, 0x2421};
  if ((cp >= 0x80 && cp <= 0x9F) || (cp >= 0xFDD0 && cp <= 0xFDEF) ||
      (cp & 0xFFFE) == 0xFFFE || (cp >= 0xD800 && cp <= 0xDFFF) ||
      cp > 0x10FFFF)
    return {{}, 0xFFFD};
  return {{}, cp};
}

// Whether `cp` carries on the character before it (a combining or spacing
// mark, a variation selector ...) instead of starting one of its own.
bool ExtendsCharacter(char32_t cp);

}  // namespace lanterwick

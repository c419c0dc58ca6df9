// Text operations behind the result touch-up tools.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace lanterwick {

// Removes every occurrence of each code unit in `units` from `text`
// (exact code-unit match). Returns whether anything was removed, so callers
// can skip writing back an unchanged text.
//
//   std::u16string t = u"(zhòng,zhōng)";
//   RemoveUnits(t, u"()");   // true, t == u"zhòng,zhōng"
bool RemoveUnits(std::u16string& text, std::u16string_view units);

inline constexpr std::u16string_view kParentheses = u"()";
inline constexpr std::u16string_view kCommas = u",";

// The vowel palette: for a, o, e tones 1 to 4 then the bare letter; for i
// and u likewise (i without its bare letter); for ü tones 1 to 4. Each is
// one precomposed code unit.
inline constexpr std::array<char16_t, 28> kPaletteVowels = {
    u'\u0101', u'\u00E1', u'\u01CE', u'\u00E0', u'a',  //
    u'\u014D', u'\u00F3', u'\u01D2', u'\u00F2', u'o',  //
    u'\u0113', u'\u00E9', u'\u011B', u'\u00E8', u'e',  //
    u'\u012B', u'\u00ED', u'\u01D0', u'\u00EC',        //
    u'\u016B', u'\u00FA', u'\u01D4', u'\u00F9', u'u',  //
    u'\u01D6', u'\u01D8', u'\u01DA', u'\u01DC'};

}  // namespace lanterwick

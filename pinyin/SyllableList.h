// The toneless Mandarin syllables, as tools/syllables.txt lists them (the
// table generator keeps only readings whose syllable is there): the one
// place that list is read.
//
//   SyllablePlace(u"zhong")   // its place in the list, from 0
//   SyllablePlace(u"zhx")     // -1
//   SyllableAt(0)             // the first, u"a"
#pragma once

#include <cstddef>
#include <string_view>

namespace lanterwick {

// Place of a toneless syllable (lower case, ü and ê as such) in the list,
// or -1.
int SyllablePlace(std::u16string_view toneless);

// The syllable at `place`, empty past the end; SyllableCount() of them.
std::u16string_view SyllableAt(std::size_t place);
std::size_t SyllableCount();

}  // namespace lanterwick

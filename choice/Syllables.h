// Mandarin syllables with their tone, by number, for readings that come from
// the user rather than the table.
//
//   const ParsedSyllable s = ParseSyllable(u"zeng1");   // also zēng, Zēng
//   MarkedSyllable(s.id);                               // u"zēng"
//   SyllableTone(s.id);                                 // 1
//
// Ids are 1 + 5 * (place of the toneless syllable in pinyin/SyllableList.h)
// + (tone - 1), the tone 1 to 4, 5 for the neutral tone; 0 is no syllable.
#pragma once

#include <cstdint>
#include <string_view>

namespace lanterwick {

enum class SyllableFault : std::uint8_t {
  kNone,
  kNotPinyin,  // not a Mandarin syllable (or a letter outside pinyin)
  kTwoTones,   // more than one tone mark or number
};

struct ParsedSyllable {
  std::uint16_t id = 0;  // 0 on a fault
  SyllableFault fault = SyllableFault::kNone;
  // Whether a mark or a number gave the tone; a bare syllable is read as the
  // neutral tone, which is how the table writes that tone.
  bool toneGiven = false;
};

// Reads one syllable written with tone marks (precomposed or combining) or a
// tone number at its end (1 to 4; 5 or 0 for the neutral tone). Capitals
// are read as small letters; v and u with a diaeresis stand for ü, and lue,
// nue for lüe, nüe.
ParsedSyllable ParseSyllable(std::u16string_view text);

// The syllable as the table writes it: lower case, the tone as a mark on
// the letter pinyin puts it on (precomposed where Unicode has the letter,
// else a combining mark: m̀, ê̄), none for the neutral tone. Empty for an id
// that is no syllable.
std::u16string_view MarkedSyllable(std::uint16_t id);

// 1 to 4, or 5 for the neutral tone; 0 for an id that is no syllable.
int SyllableTone(std::uint16_t id);

}  // namespace lanterwick

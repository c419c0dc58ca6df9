// Tones: the tone-marked letters, the three ways a reading is written, and
// the tone of a reading.
//
//   marks    zhōng   as the table writes it
//   numbers  zhong1  a digit after each syllable that has a mark; ü as v
//   none     zhong   no tone at all; ü stays ü
//
//   ToneOf(u"zhòng")                             // 4
//   StyleReadings(u"lǜ,lǘ", ToneStyle::kNumbers) // u"lv4,lv2"
//   RetoneReading(u"yī", 2, ToneStyle::kMarks)   // u"yí"
//   StyleGroup(ReadingList(u"zhōng,zhòng"), ToneStyle::kNone).Text()
//                                                // u"zhong"
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pinyin/Readings.h"

namespace lanterwick {

enum class ToneStyle : std::uint8_t { kMarks, kNumbers, kNone };

struct ToneMarkedLetter {
  char16_t letter;  // ā
  char16_t base;    // a
  std::uint8_t tone;
};

// The precomposed tone-marked letters a reading may hold, lower and upper
// case. A breve stands for the third tone as a caron does; for each base
// and tone the letter listed first is the one re-toning writes.
std::span<const ToneMarkedLetter> ToneMarkedLetters();

// The tone a combining mark gives the letter before it (U+0304 macron 1,
// U+0301 acute 2, U+030C caron and U+0306 breve 3, U+0300 grave 4), else 0.
int CombiningMarkTone(char16_t mark);

// The tone of a reading written with marks: that of its first mark, 1 to
// 4; 5 (the neutral tone) when it has none.
int ToneOf(std::u16string_view reading);

// `readings` (readings separated by ",", or any text: ASCII other than
// letters and digits separates syllables) in `style`, unit for unit apart
// from the tones: equal readings stay, empty ones too.
std::u16string StyleReadings(std::u16string_view readings, ToneStyle style);

// Where a toneless syllable (small letters) puts its tone mark: on a or e,
// else on the o of ou, else on the last vowel, else on the m or n of a
// syllabic nasal; npos when none.
std::size_t ToneLetter(std::u16string_view syllable);

// One reading in `tone` (1 to 4, or 5 for light) instead of its own, in
// `style`: yī, 2 -> yí; zǐ, 5 -> zi; for the tone change of 一 and 不 and
// light syllables.
std::u16string RetoneReading(std::u16string_view reading, int tone,
                             ToneStyle style);

// A character's readings as its group shows them in `style`: each one
// styled; in the none style readings that have become equal (zhōng and
// zhòng) are written once, where the first of them stood.
struct StyledGroup {
  std::vector<std::u16string> written;  // what the group holds, in order
  std::vector<std::size_t> slot;        // reading k -> its entry in written
  // The written readings separated by ",".
  std::u16string Text() const;
};
StyledGroup StyleGroup(const ReadingList& readings, ToneStyle style);

}  // namespace lanterwick

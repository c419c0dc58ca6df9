/*
 * Converts pinyin readings between tone marks, tone digits and no tones. It does this with one
 * table of precomposed marked letters plus the combining marks, both read by the tone lookup and
 * by StyleReadings. RetoneReading builds on StyleReadings: it strips the tones and then writes the
 * new tone in the chosen style. StyleGroup styles each reading of a list and, in the none style
 * only, merges the ones that become equal.
 */
#include "pinyin/Tones.h"

#include <algorithm>
#include <iterator>

namespace lanterwick {
namespace {

// The order matters: re-toning takes the first entry with a matching base and tone, so each caron
// comes before the breve for the same base.
constexpr ToneMarkedLetter kMarked[] = {
    {u'ā', u'a', 1}, {u'á', u'a', 2}, {u'ǎ', u'a', 3}, {u'à', u'a', 4},
    {u'ă', u'a', 3}, {u'ē', u'e', 1}, {u'é', u'e', 2}, {u'ě', u'e', 3},
    {u'è', u'e', 4}, {u'ĕ', u'e', 3}, {u'ī', u'i', 1}, {u'í', u'i', 2},
    {u'ǐ', u'i', 3}, {u'ì', u'i', 4}, {u'ĭ', u'i', 3}, {u'ō', u'o', 1},
    {u'ó', u'o', 2}, {u'ǒ', u'o', 3}, {u'ò', u'o', 4}, {u'ŏ', u'o', 3},
    {u'ū', u'u', 1}, {u'ú', u'u', 2}, {u'ǔ', u'u', 3}, {u'ù', u'u', 4},
    {u'ŭ', u'u', 3}, {u'ǖ', u'ü', 1}, {u'ǘ', u'ü', 2}, {u'ǚ', u'ü', 3},
    {u'ǜ', u'ü', 4}, {u'Ā', u'A', 1}, {u'Á', u'A', 2}, {u'Ǎ', u'A', 3},
    {u'À', u'A', 4}, {u'Ē', u'E', 1}, {u'É', u'E', 2}, {u'Ě', u'E', 3},
    {u'È', u'E', 4}, {u'Ī', u'I', 1}, {u'Í', u'I', 2}, {u'Ǐ', u'I', 3},
    {u'Ì', u'I', 4}, {u'Ō', u'O', 1}, {u'Ó', u'O', 2}, {u'Ǒ', u'O', 3},
    {u'Ò', u'O', 4}, {u'Ū', u'U', 1}, {u'Ú', u'U', 2}, {u'Ǔ', u'U', 3},
    {u'Ù', u'U', 4}, {u'Ǖ', u'Ü', 1}, {u'Ǘ', u'Ü', 2}, {u'Ǚ', u'Ü', 3},
    {u'Ǜ', u'Ü', 4}, {u'ế', u'ê', 2}, {u'ề', u'ê', 4}, {u'Ế', u'Ê', 2},
    {u'Ề', u'Ê', 4}, {u'ḿ', u'm', 2}, {u'Ḿ', u'M', 2}, {u'ń', u'n', 2},
    {u'ň', u'n', 3}, {u'ǹ', u'n', 4}, {u'Ń', u'N', 2}, {u'Ň', u'N', 3},
    {u'Ǹ', u'N', 4}, {u'Ă', u'A', 3}, {u'Ĕ', u'E', 3}, {u'Ĭ', u'I', 3},
    {u'Ŏ', u'O', 3}, {u'Ŭ', u'U', 3},
};

const ToneMarkedLetter* FindMarked(char16_t c) {
  // Every entry is at or above this letter, so plain text skips the scan.
  if (c < u'À') return nullptr;  // the first marked letter: ASCII is plain
  for (const ToneMarkedLetter& m : kMarked)
    if (m.letter == c) return &m;
  return nullptr;
}

// ASCII other than letters and digits separates syllables: the comma
// between readings, a space inside one.
bool Separates(char16_t c) {
  return c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                       (c >= u'0' && c <= u'9'));
}

}  // namespace

std::span<const ToneMarkedLetter> ToneMarkedLetters() { return kMarked; }

int CombiningMarkTone(char16_t mark) {
  switch (mark) {
    case 0x0304:
      return 1;
    case 0x0301:
      return 2;
    case 0x030C:
    case 0x0306:
      return 3;
    case 0x0300:
      return 4;
    default:
      return 0;
  }
}

// Whichever mark comes first decides the tone, whether it is combining or precomposed. u"ma" has
// neither and gives 5.
int ToneOf(std::u16string_view reading) {
  for (char16_t c : reading) {
    if (const int t = CombiningMarkTone(c); t != 0) return t;
    if (const ToneMarkedLetter* m = FindMarked(c)) return m->tone;
  }
  return 5;
}

// Keeps the first tone seen in each syllable and writes its digit when a separator or the end
// closes the syllable. Combining marks are dropped. Tracing u"lǜ,lǘ" in numbers: l, then ǜ as v
// with tone 4, then at the comma "4,", giving u"lv4,lv2".
std::u16string StyleReadings(std::u16string_view readings, ToneStyle style) {
  if (style == ToneStyle::kMarks) return std::u16string(readings);
  const bool numbers = style == ToneStyle::kNumbers;
  std::u16string out;
  out.reserve(readings.size() + 8);
  int tone = 0;
  auto endSyllable = [&] {
    if (numbers && tone != 0) out.push_back(static_cast<char16_t>(u'0' + tone));
    tone = 0;
  };
  auto letter = [&](char16_t c) {
    if (numbers && c == u'ü') c = u'v';
    if (numbers && c == u'Ü') c = u'V';
    out.push_back(c);
  };
  for (char16_t c : readings) {
    if (Separates(c)) {
      endSyllable();
      out.push_back(c);
    } else if (const int t = CombiningMarkTone(c); t != 0) {
      // A second mark in the same syllable is dropped and does not change the tone.
      if (tone == 0) tone = t;
    } else if (const ToneMarkedLetter* m = FindMarked(c)) {
      if (tone == 0) tone = m->tone;
      letter(m->base);
    } else {
      letter(c);
    }
  }
  endSyllable();
  return out;
}

// Tracing u"liu": it has no a, e or ê and no "ou", so the last of "iouü" is the u at 2. u"ng"
// gives the n at 0.
std::size_t ToneLetter(std::u16string_view s) {
  const std::size_t ae = s.find_first_of(u"aeê");
  if (ae != s.npos) return ae;
  const std::size_t ou = s.find(u"ou");
  if (ou != s.npos) return ou;
  const std::size_t vowel = s.find_last_of(u"iouü");
  if (vowel != s.npos) return vowel;
  return s.find_first_of(u"mn");
}

// Tracing u"yī", 2, marks: the tones are stripped to u"yi", ToneLetter gives the i at 1, and the
// first entry with base i and tone 2 sets í. A tone outside 1 to 5 gives the toneless form.
std::u16string RetoneReading(std::u16string_view reading, int tone,
                             ToneStyle style) {
  std::u16string base = StyleReadings(reading, ToneStyle::kNone);
  if (style == ToneStyle::kNone || tone < 1 || tone > 5) return base;
  if (tone == 5) return StyleReadings(base, style);  // light: no mark, no digit
  if (style == ToneStyle::kNumbers) {
    base = StyleReadings(base, ToneStyle::kNumbers);  // ü as v
    base.push_back(static_cast<char16_t>(u'0' + tone));
    return base;
  }
  const std::size_t at = ToneLetter(base);
  if (at == base.npos) return base;
  for (const ToneMarkedLetter& m : kMarked)
    if (m.base == base[at] && m.tone == tone) {
      base[at] = m.letter;  // the first listed: a caron, not a breve
      break;
    }
  return base;
}

// A pointer compare finds the first entry, so no comma comes before it.
std::u16string StyledGroup::Text() const {
  std::u16string text;
  for (const std::u16string& r : written) {
    if (&r != written.data()) text.push_back(u',');
    text += r;
  }
  return text;
}

// Outside the none style nothing is merged and slot k is k. In the none style, zhōng,zhòng gives
// written [zhong] and slot [0, 0].
StyledGroup StyleGroup(const ReadingList& readings, ToneStyle style) {
  StyledGroup group;
  for (const std::u16string_view reading : readings) {
    std::u16string styled = StyleReadings(reading, style);
    const auto same =
        style == ToneStyle::kNone
            ? std::find(group.written.begin(), group.written.end(), styled)
            : group.written.end();
    group.slot.push_back(
        static_cast<std::size_t>(same - group.written.begin()));
    if (same == group.written.end()) group.written.push_back(std::move(styled));
  }
  return group;
}

}  // namespace lanterwick

#include "choice/Syllables.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "pinyin/SyllableList.h"
#include "pinyin/Tones.h"

namespace lanterwick {
namespace {

// Combining tone marks, tones 1 to 4.
constexpr std::u16string_view kMarks = u"\u0304\u0301\u030C\u0300";

char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  if (c == u'Ü') return u'ü';
  if (c == u'Ê') return u'ê';
  return c;
}

std::u16string Mark(std::u16string_view toneless, int tone) {
  std::u16string s(toneless);
  if (tone < 1 || tone > 4) return s;
  const std::size_t at = ToneLetter(s);
  if (at == s.npos) return s;
  // The precomposed letter where Unicode has one (the first listed: a
  // caron, not a breve), else the combining mark.
  for (const ToneMarkedLetter& m : ToneMarkedLetters()) {
    if (m.base == s[at] && m.tone == tone) {
      s[at] = m.letter;
      return s;
    }
  }
  s.insert(at + 1, 1, kMarks[static_cast<std::size_t>(tone - 1)]);
  return s;
}

struct Inventory {
  std::vector<std::u16string> marked;  // by id
  // ToneMarkedLetters, sorted by letter: letter, base letter, tone.
  std::vector<std::array<char16_t, 3>> toned;
};

const Inventory& Syllables() {
  static const Inventory inventory = [] {
    Inventory inv;
    inv.marked.reserve(1 + 5 * SyllableCount());
    inv.marked.emplace_back();  // id 0
    for (std::size_t place = 0; place < SyllableCount(); ++place)
      for (int tone = 1; tone <= 5; ++tone)
        inv.marked.push_back(Mark(SyllableAt(place), tone));
    for (const ToneMarkedLetter& m : ToneMarkedLetters())
      inv.toned.push_back({m.letter, m.base, m.tone});
    std::sort(inv.toned.begin(), inv.toned.end());
    return inv;
  }();
  return inventory;
}

int Find(std::u16string_view toneless) { return SyllablePlace(toneless); }

// The base letter and tone of a precomposed letter with a tone mark, or
// nullptr.
const std::array<char16_t, 3>* Toned(char16_t c) {
  const auto& toned = Syllables().toned;
  const auto at = std::lower_bound(
      toned.begin(), toned.end(), c,
      [](const std::array<char16_t, 3>& a, char16_t k) { return a[0] < k; });
  return at != toned.end() && (*at)[0] == c ? &*at : nullptr;
}

}  // namespace

ParsedSyllable ParseSyllable(std::u16string_view text) {
  ParsedSyllable result;
  // Syllables are short; a longer text is no syllable, and a fixed buffer
  // keeps reading a long list free of allocations.
  std::array<char16_t, 8> base{};
  std::size_t n = 0;
  int tone = 0;
  int tones = 0;
  auto setTone = [&](int t) {
    tone = t;
    ++tones;
  };
  auto push = [&](char16_t c) {
    if (n == base.size()) return false;
    base[n++] = c;
    return true;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    bool ok = true;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      const char16_t l = Lower(c);
      ok = push(l == u'v' ? u'ü' : l);
    } else if (c == u'ü' || c == u'Ü' || c == u'ê' || c == u'Ê') {
      ok = push(Lower(c));
    } else if (const int mark = CombiningMarkTone(c); mark != 0) {
      setTone(mark);
    } else if (c == u'\u0308' && n > 0 && base[n - 1] == u'u') {
      base[n - 1] = u'ü';
    } else if (c == u'\u0302' && n > 0 && base[n - 1] == u'e') {
      base[n - 1] = u'ê';
    } else if (c >= u'0' && c <= u'5' && i + 1 == text.size() && n > 0) {
      setTone(c == u'0' ? 5 : c - u'0');
    } else if (const std::array<char16_t, 3>* t = Toned(c)) {
      ok = push(Lower((*t)[1]));
      setTone((*t)[2]);
    } else {
      ok = false;
    }
    if (!ok) {
      result.fault = SyllableFault::kNotPinyin;
      return result;
    }
  }
  std::u16string_view toneless(base.data(), n);
  int place = Find(toneless);
  if (place < 0 && n > 0) {
    // lue and nue for lüe and nüe; ju, qu, xu, yu written with ü.
    std::array<char16_t, 8> other = base;
    for (std::size_t i = 0; i < n; ++i) {
      if (other[i] == u'u' && i == 1 && (other[0] == u'l' || other[0] == u'n'))
        other[i] = u'ü';
      else if (other[i] == u'ü')
        other[i] = u'u';
    }
    place = Find({other.data(), n});
  }
  if (place < 0) {
    result.fault = SyllableFault::kNotPinyin;
    return result;
  }
  if (tones > 1) {
    result.fault = SyllableFault::kTwoTones;
    return result;
  }
  result.toneGiven = tones == 1;
  if (tone == 0) tone = 5;
  result.id = static_cast<std::uint16_t>(1 + 5 * place + tone - 1);
  return result;
}

std::u16string_view MarkedSyllable(std::uint16_t id) {
  const Inventory& inv = Syllables();
  return id < inv.marked.size() ? std::u16string_view(inv.marked[id])
                                : std::u16string_view();
}

int SyllableTone(std::uint16_t id) {
  if (id == 0 || id >= Syllables().marked.size()) return 0;
  return (id - 1) % 5 + 1;
}

}  // namespace lanterwick

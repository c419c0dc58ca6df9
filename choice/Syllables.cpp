#include "choice/Syllables.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "pinyin/Tones.h"

namespace lanterwick {
namespace {

#include "syllables.inc"  // kSyllablesUtf16, from tools/syllables.txt

// Combining tone marks, tones 1 to 4.
constexpr std::u16string_view kMarks = u"\u0304\u0301\u030C\u0300";

char16_t Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c - u'A' + u'a');
  if (c == u'Ü') return u'ü';
  if (c == u'Ê') return u'ê';
  return c;
}

// Where a syllable puts its tone mark: on a or e, else on the o of ou, else
// on the last vowel, else on the m or n of a syllabic nasal.
std::size_t ToneLetter(std::u16string_view s) {
  const std::size_t ae = s.find_first_of(u"aeê");
  if (ae != s.npos) return ae;
  const std::size_t ou = s.find(u"ou");
  if (ou != s.npos) return ou;
  const std::size_t vowel = s.find_last_of(u"iouü");
  if (vowel != s.npos) return vowel;
  return s.find_first_of(u"mn");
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

// A toneless syllable as a number, 5 bits a letter, for a lookup without
// string compares (a list of 10,000 words looks up 30,000 syllables at
// start); 0 for a text that is no syllable's.
std::uint64_t KeyOf(std::u16string_view s) {
  if (s.empty() || s.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char16_t c : s) {
    unsigned v;
    if (c >= u'a' && c <= u'z')
      v = static_cast<unsigned>(c - u'a') + 1;
    else if (c == u'ü')
      v = 27;
    else if (c == u'ê')
      v = 28;
    else
      return 0;
    key = key << 5 | v;
  }
  return key;
}

struct Inventory {
  // Open addressing, keys from KeyOf; places + 1, 0 for an empty slot.
  static constexpr unsigned kBits = 11;
  std::array<std::uint64_t, 1u << kBits> keys{};
  std::array<std::uint16_t, 1u << kBits> places{};
  std::vector<std::u16string> marked;  // by id
  // ToneMarkedLetters, sorted by letter: letter, base letter, tone.
  std::vector<std::array<char16_t, 3>> toned;

  static std::size_t Home(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >>
                                    (64 - kBits));
  }
};

const Inventory& Syllables() {
  static const Inventory inventory = [] {
    Inventory inv;
    const std::u16string_view text(kSyllablesUtf16, kSyllablesUtf16Size);
    inv.marked.emplace_back();  // id 0
    std::uint16_t place = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = text.find(u'\n', pos);
      if (end == text.npos) end = text.size();
      std::u16string_view line = text.substr(pos, end - pos);
      line = line.substr(0, line.find(u'#'));
      for (std::size_t i = 0; i < line.size();) {
        const std::size_t word = line.find_first_not_of(u" \t\r", i);
        if (word == line.npos) break;
        const std::size_t after =
            std::min(line.find_first_of(u" \t\r", word), line.size());
        const std::u16string_view syllable = line.substr(word, after - word);
        std::size_t j = Inventory::Home(KeyOf(syllable));
        while (inv.places[j] != 0) j = (j + 1) % inv.keys.size();
        inv.keys[j] = KeyOf(syllable);
        inv.places[j] = ++place;
        for (int tone = 1; tone <= 5; ++tone)
          inv.marked.push_back(Mark(syllable, tone));
        i = after;
      }
      pos = end + 1;
    }
    for (const ToneMarkedLetter& m : ToneMarkedLetters())
      inv.toned.push_back({m.letter, m.base, m.tone});
    std::sort(inv.toned.begin(), inv.toned.end());
    return inv;
  }();
  return inventory;
}

// Place of a toneless syllable in the list, or -1.
int Find(std::u16string_view toneless) {
  const std::uint64_t key = KeyOf(toneless);
  if (key == 0) return -1;
  const Inventory& inv = Syllables();
  for (std::size_t j = Inventory::Home(key); inv.places[j] != 0;
       j = (j + 1) % inv.keys.size()) {
    if (inv.keys[j] == key) return inv.places[j] - 1;
  }
  return -1;
}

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

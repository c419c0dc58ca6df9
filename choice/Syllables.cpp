#include "choice/Syllables.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace lanterwick {
namespace {

#include "syllables.inc"  // kSyllablesUtf16, from tools/syllables.txt

using namespace std::string_view_literals;

// Precomposed letters with a tone mark: tones 1 to 4 of each base letter,
// u'\0' where Unicode has no such letter.
struct TonedLetters {
  char16_t base;
  std::u16string_view tones;
};
constexpr TonedLetters kToned[] = {
    {u'a', u"āáǎà"sv},   {u'e', u"ēéěè"sv},    {u'i', u"īíǐì"sv},
    {u'o', u"ōóǒò"sv},   {u'u', u"ūúǔù"sv},    {u'ü', u"ǖǘǚǜ"sv},
    {u'ê', u"\0ế\0ề"sv}, {u'm', u"\0ḿ\0\0"sv}, {u'n', u"\0ńňǹ"sv},
    {u'A', u"ĀÁǍÀ"sv},   {u'E', u"ĒÉĚÈ"sv},    {u'I', u"ĪÍǏÌ"sv},
    {u'O', u"ŌÓǑÒ"sv},   {u'U', u"ŪÚǓÙ"sv},    {u'Ü', u"ǕǗǙǛ"sv},
    {u'Ê', u"\0Ế\0Ề"sv}, {u'M', u"\0Ḿ\0\0"sv}, {u'N', u"\0ŃŇǸ"sv},
};

// Combining tone marks, tones 1 to 4 (a breve is taken for a caron).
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
  for (const TonedLetters& t : kToned) {
    if (t.base != s[at]) continue;
    const char16_t letter = t.tones[static_cast<std::size_t>(tone - 1)];
    if (letter != u'\0') {
      s[at] = letter;
      return s;
    }
  }
  s.insert(at + 1, 1, kMarks[static_cast<std::size_t>(tone - 1)]);
  return s;
}

struct Inventory {
  std::vector<std::u16string> toneless;  // sorted, for lookup
  std::vector<std::uint16_t> place;      // sorted index -> place in the file
  std::vector<std::u16string> marked;    // by id
};

const Inventory& Syllables() {
  static const Inventory inventory = [] {
    Inventory inv;
    std::vector<std::u16string> inFileOrder;
    const std::u16string_view text(kSyllablesUtf16, kSyllablesUtf16Size);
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
        inFileOrder.emplace_back(line.substr(word, after - word));
        i = after;
      }
      pos = end + 1;
    }
    inv.marked.emplace_back();  // id 0
    std::vector<std::uint16_t> order(inFileOrder.size());
    for (std::size_t k = 0; k < inFileOrder.size(); ++k) {
      order[k] = static_cast<std::uint16_t>(k);
      for (int tone = 1; tone <= 5; ++tone)
        inv.marked.push_back(Mark(inFileOrder[k], tone));
    }
    std::sort(order.begin(), order.end(),
              [&](std::uint16_t a, std::uint16_t b) {
                return inFileOrder[a] < inFileOrder[b];
              });
    for (std::uint16_t k : order) {
      inv.toneless.push_back(inFileOrder[k]);
      inv.place.push_back(k);
    }
    return inv;
  }();
  return inventory;
}

// Place of a toneless syllable in the list, or -1.
int Find(std::u16string_view toneless) {
  const Inventory& inv = Syllables();
  const auto at = std::lower_bound(
      inv.toneless.begin(), inv.toneless.end(), toneless,
      [](const std::u16string& a, std::u16string_view b) { return a < b; });
  if (at == inv.toneless.end() || *at != toneless) return -1;
  return inv.place[static_cast<std::size_t>(at - inv.toneless.begin())];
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
    } else if (const std::size_t mark = kMarks.find(c); mark != kMarks.npos) {
      setTone(static_cast<int>(mark) + 1);
    } else if (c == u'\u0306') {
      setTone(3);
    } else if (c == u'\u0308' && n > 0 && base[n - 1] == u'u') {
      base[n - 1] = u'ü';
    } else if (c == u'\u0302' && n > 0 && base[n - 1] == u'e') {
      base[n - 1] = u'ê';
    } else if (c >= u'0' && c <= u'5' && i + 1 == text.size() && n > 0) {
      setTone(c == u'0' ? 5 : c - u'0');
    } else {
      bool toned = false;
      for (const TonedLetters& t : kToned) {
        const std::size_t k = t.tones.find(c);
        if (c != u'\0' && k != t.tones.npos) {
          ok = push(Lower(t.base));
          setTone(static_cast<int>(k) + 1);
          toned = true;
          break;
        }
      }
      // A breve for the third tone, as some input methods type it.
      static constexpr std::u16string_view kBreve = u"ăĕĭŏŭ";
      if (!toned && kBreve.find(c) != kBreve.npos) {
        ok = push(u"aeiou"[kBreve.find(c)]);
        setTone(3);
        toned = true;
      }
      ok = ok && toned;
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

#include "choice/OwnWords.h"

#include <algorithm>

namespace lanterwick {
namespace {

#include "full_words.inc"        // kFullWordsUtf16
#include "light_words.inc"       // kLightWordsUtf16
#include "place_names.inc"       // kPlaceNamesUtf16
#include "word_corrections.inc"  // kWordCorrectionsUtf16

std::size_t CountSyllables(std::u16string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (s[i] != u' ' && (i == 0 || s[i - 1] == u' ')) ++n;
  return n;
}

// Grouped by first character, longest first; in the order added between
// equals.
bool Before(const OwnWord& a, const OwnWord& b) {
  if (a.word[0] != b.word[0]) return a.word[0] < b.word[0];
  return a.word.size() > b.word.size();
}

}  // namespace

std::u16string_view OwnWord::Syllable(std::u16string_view syllables,
                                      std::size_t i) {
  for (;;) {
    while (!syllables.empty() && syllables[0] == u' ')
      syllables.remove_prefix(1);
    const std::size_t blank = syllables.find(u' ');
    if (i == 0 || blank == std::u16string_view::npos)
      return i == 0 ? syllables.substr(0, blank) : std::u16string_view();
    syllables.remove_prefix(blank);
    --i;
  }
}

void OwnWords::Add(std::u16string_view text, OwnWordKind kind) {
  const std::size_t before = words_.size();
  while (!text.empty()) {
    const std::size_t eol = text.find(u'\n');
    std::u16string_view line = text.substr(0, eol);
    text.remove_prefix(eol == text.npos ? text.size() : eol + 1);
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty() || line[0] == u'#') continue;
    const std::size_t tab = line.find(u'\t');
    if (tab == line.npos) continue;
    OwnWord w;
    w.word = line.substr(0, tab);
    w.kind = kind;
    const std::u16string_view rest = line.substr(tab + 1);
    const std::size_t tab2 = rest.find(u'\t');
    w.reading = rest.substr(0, tab2);
    if (tab2 != rest.npos) {
      const std::u16string_view other = rest.substr(tab2 + 1);
      w.other = other.substr(0, other.find(u':'));
    }
    const bool bmp = std::none_of(w.word.begin(), w.word.end(), [](char16_t c) {
      return c >= 0xD800 && c <= 0xDFFF;
    });
    if (!bmp || w.word.size() < 2 ||
        CountSyllables(w.reading) != w.word.size() ||
        (!w.other.empty() && CountSyllables(w.other) != w.word.size()))
      continue;
    const std::uint32_t h = PairBit(w.word[0], w.word[1]);
    pairs_[h >> 6] |= std::uint64_t{1} << (h & 63);
    words_.push_back(w);
  }
  // The list's lines come by code point; the lookup wants them by first
  // character, longest first, merged with the lists added before.
  std::stable_sort(words_.begin() + static_cast<std::ptrdiff_t>(before),
                   words_.end(), Before);
  std::inplace_merge(words_.begin(),
                     words_.begin() + static_cast<std::ptrdiff_t>(before),
                     words_.end(), Before);
  firsts_.clear();
  starts_.clear();
  for (std::size_t i = 0; i < words_.size(); ++i) {
    if (i == 0 || words_[i].word[0] != words_[i - 1].word[0]) {
      firsts_.push_back(words_[i].word[0]);
      starts_.push_back(static_cast<std::uint32_t>(i));
    }
  }
  starts_.push_back(static_cast<std::uint32_t>(words_.size()));
}

std::span<const OwnWord> OwnWords::Find(char32_t a) const {
  const auto at = std::lower_bound(firsts_.begin(), firsts_.end(), a);
  if (at == firsts_.end() || *at != a) return {};
  const auto k = static_cast<std::size_t>(at - firsts_.begin());
  return {words_.data() + starts_[k], words_.data() + starts_[k + 1]};
}

const OwnWords& CarriedOwnWords() {
  static const OwnWords words = [] {
    OwnWords w;
    w.Add({kLightWordsUtf16, kLightWordsUtf16Size}, OwnWordKind::kLight);
    w.Add({kFullWordsUtf16, kFullWordsUtf16Size}, OwnWordKind::kFull);
    w.Add({kPlaceNamesUtf16, kPlaceNamesUtf16Size}, OwnWordKind::kPlace);
    w.Add({kWordCorrectionsUtf16, kWordCorrectionsUtf16Size},
          OwnWordKind::kCorrection);
    return w;
  }();
  return words;
}

}  // namespace lanterwick

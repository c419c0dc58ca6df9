/*
 * Provides the word lists the build laid out as one constant OwnWords, built from generated
 * arrays. Find binary-searches the sorted first characters and returns the entries between that
 * character's start and the next one's. Syllable walks a blank-separated reading.
 */
#include "choice/OwnWords.h"

#include <algorithm>

namespace lanterwick {
namespace {

// The four lists, laid out by the build from choice/data/: kOwnWordList,
// kOwnFirsts, kOwnStarts, kOwnFirstBits, kOwnPairs.
#include "OwnWordsData.inc"

constexpr OwnWords kCarried(kOwnWordList, kOwnFirsts, kOwnStarts, kOwnFirstBits,
                            kOwnPairs);

}  // namespace

std::u16string_view OwnWord::Syllable(std::u16string_view syllables,
                                      std::size_t i) {
  for (;;) {
    // Blanks are skipped at each round, so runs of blanks count as one separator. For example,
    // "péng  you" with i = 1 gives "you".
    while (!syllables.empty() && syllables[0] == u' ')
      syllables.remove_prefix(1);
    const std::size_t blank = syllables.find(u' ');
    if (i == 0 || blank == std::u16string_view::npos)
      return i == 0 ? syllables.substr(0, blank) : std::u16string_view();
    syllables.remove_prefix(blank);
    --i;
  }
}

std::span<const OwnWord> OwnWords::Find(char32_t a) const {
  const auto at = std::lower_bound(firsts_.begin(), firsts_.end(), a);
  if (at == firsts_.end() || *at != a) return {};
  const auto k = static_cast<std::size_t>(at - firsts_.begin());
  // starts_ holds one more value than firsts_, the end, so k + 1 is always in range.
  return words_.subspan(starts_[k], starts_[k + 1] - starts_[k]);
}

const OwnWords& CarriedOwnWords() { return kCarried; }

}  // namespace lanterwick

// The project's own word lists (choice/data/): words with light syllables,
// words that keep their full tones where a light rule would match inside
// them, place names with readings of their own, and corrections to the word
// data. Each entry gives the reading of every syllable; a syllable without a
// tone mark is light.
//
//   const OwnWords& own = CarriedOwnWords();
//   for (const OwnWord& w : own.StartingWith(U'朋')) ...  // 朋友 péng you
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace lanterwick {

enum class OwnWordKind : std::uint8_t {
  kLight,       // light_words.txt
  kFull,        // full_words.txt: 男子 nán zǐ, 大学生 dà xué shēng
  kPlace,       // place_names.txt
  kCorrection,  // word_corrections.txt
};

struct OwnWord {
  std::u16string_view word;  // BMP characters only
  // The syllables, separated by blanks; Syllable(i) picks one.
  std::u16string_view reading;
  // For a word light in one meaning only: the full reading of the other
  // meaning (东西 dōng xī), which the context may call for; else empty.
  std::u16string_view other;
  OwnWordKind kind = OwnWordKind::kLight;

  // Syllable i of `syllables` (reading or other), or an empty view.
  static std::u16string_view Syllable(std::u16string_view syllables,
                                      std::size_t i);
};

class OwnWords {
 public:
  // Takes the lists' text, which must outlive this: `# comments`, then
  // word<TAB>syllables[<TAB>other reading: meaning]. Malformed lines are
  // skipped.
  void Add(std::u16string_view text, OwnWordKind kind);

  // Entries that may start with the characters a, b (all that do, and
  // rarely some others), longest first. Every entry has two characters or
  // more. Most pairs of a line start none: that answer is a bit test.
  std::span<const OwnWord> StartingWith(char32_t a, char32_t b) const {
    const std::uint32_t h = PairBit(a, b);
    if (!((pairs_[h >> 6] >> (h & 63)) & 1)) return {};
    return Find(a);
  }

  std::size_t Size() const { return words_.size(); }

 private:
  static std::uint32_t PairBit(char32_t a, char32_t b) {
    return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) >> 16;
  }
  std::span<const OwnWord> Find(char32_t a) const;

  std::vector<OwnWord> words_;         // by first character, then longest first
  std::vector<char16_t> firsts_;       // the distinct first characters
  std::vector<std::uint32_t> starts_;  // their first entries, then the end
  std::vector<std::uint64_t> pairs_ = std::vector<std::uint64_t>(1024);
};

// The lists carried in the program, parsed on first use.
const OwnWords& CarriedOwnWords();

}  // namespace lanterwick

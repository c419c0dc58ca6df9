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

// The lists as the build lays them out (tools/ChoiceTables.cpp): the
// entries grouped by first character, longest first, in list order
// (light, full, place, correction) between equals; the distinct first
// characters with where their entries start; a bit per hashed first
// character and one per hashed pair of first characters.
class OwnWords {
 public:
  static constexpr std::size_t kFirstWords = 128;  // 64-bit words of bits
  static constexpr std::size_t kPairWords = 1024;

  constexpr OwnWords(std::span<const OwnWord> words,
                     std::span<const char16_t> firsts,
                     std::span<const std::uint32_t> starts,
                     std::span<const std::uint64_t, kFirstWords> firstBits,
                     std::span<const std::uint64_t, kPairWords> pairs)
      : words_(words),
        firsts_(firsts),
        starts_(starts),
        firstBits_(firstBits),
        pairs_(pairs) {}

  // Entries that may start with the characters a, b (all that do, and
  // rarely some others), longest first. Every entry has two characters or
  // more. Most characters of a line start none: that answer is a test of a
  // bit in a kilobyte that stays in the cache; most of the rest, one more.
  std::span<const OwnWord> StartingWith(char32_t a, char32_t b) const {
    const std::uint32_t f = FirstBit(a);
    if (!((firstBits_[f >> 6] >> (f & 63)) & 1)) return {};
    const std::uint32_t h = PairBit(a, b);
    if (!((pairs_[h >> 6] >> (h & 63)) & 1)) return {};
    return Find(a);
  }

  std::size_t Size() const { return words_.size(); }
  std::span<const OwnWord> All() const { return words_; }

  // The bit StartingWith tests for a pair; the build sets it for the first
  // two characters of every entry.
  static constexpr std::uint32_t PairBit(char32_t a, char32_t b) {
    return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) >> 16;
  }
  static constexpr std::uint32_t FirstBit(char32_t a) {
    return (a * 0x85EBCA77u) >> 19;
  }

 private:
  std::span<const OwnWord> Find(char32_t a) const;

  std::span<const OwnWord> words_;
  std::span<const char16_t> firsts_;
  std::span<const std::uint32_t> starts_;  // per first, then the end
  std::span<const std::uint64_t, kFirstWords> firstBits_;
  std::span<const std::uint64_t, kPairWords> pairs_;
};

// The lists carried in the program, laid out by the build.
const OwnWords& CarriedOwnWords();

}  // namespace lanterwick

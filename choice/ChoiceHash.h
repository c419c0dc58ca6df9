// The chooser's hashes and hash tables, in one place for the chooser that
// probes them and the build's tool that lays them out
// (tools/ChoiceTables.cpp): what the tool places is what the chooser finds.
//
// Both tables hold one 64-bit slot per key: the key's bits from kSlotLow
// up, its probe distance + 1 below them (0: an empty slot), its entry + 1
// at the bottom. The slot number and the distance give the key's home, so
// the key's low bits need no room. Keys are placed Robin Hood fashion, so
// that distances never fall along a run: a resident nearer home than the
// probe, or an empty slot, means the key is absent, which ends most failed
// lookups at the first or second slot instead of at the end of the run.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "dictionary/CharTable.h"

namespace lanterwick::choice {

// Words: FNV-1a over their code points, 64 bits, one step per character so
// that the segmenter extends a word's hash as it reads on.
inline constexpr std::uint64_t kWordHashStart = 0xCBF29CE484222325ull;
inline std::uint64_t WordHashStep(std::uint64_t h, char32_t unit) {
  return (h ^ unit) * 0x100000001B3ull;
}

// Feature keys: one multiply per token (the character, the kind of context,
// the context), then a mix so that the low bits, which pick the slot,
// depend on every bit.
class FeatureHash {
 public:
  FeatureHash& operator<<(std::uint32_t token) {
    h_ = (h_ ^ token) * 0x100000001B3ull;
    return *this;
  }
  std::uint64_t Value() const {
    std::uint64_t h = h_ ^ (h_ >> 32);
    h *= 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }

 private:
  std::uint64_t h_ = 0xCBF29CE484222325ull;
};

// The bit set of the first two characters of longer words: a line position
// whose pair is absent starts no word longer than one character.
inline constexpr unsigned kPairBits = 20;
inline std::uint32_t PairSlot(char32_t a, char32_t b) {
  return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) >> 7 & ((1u << kPairBits) - 1);
}

inline constexpr unsigned kSlotLow = 32;
inline constexpr unsigned kDistBits = 8;

// Entry + 1 of `key` in a table of 2^kBits slots, 0 when it is absent.
template <unsigned kBits>
std::uint32_t FindSlot(const std::uint64_t* slots, std::uint64_t key) {
  constexpr std::uint64_t mask = (1u << kBits) - 1;
  constexpr unsigned kDistShift = kSlotLow - kDistBits;
  constexpr std::uint64_t kEntry = (1ull << kDistShift) - 1;
  constexpr std::uint64_t kStep = 1ull << kDistShift;
  // The slot as it would read, less its entry, were the key here.
  std::uint64_t want = key >> kSlotLow << kSlotLow | kStep;
  for (std::uint64_t j = key & mask;; j = (j + 1) & mask, want += kStep) {
    const std::uint64_t slot = slots[j];
    if ((slot & ~kEntry) == want) {
      return static_cast<std::uint32_t>(slot & kEntry);
    }
    // Distance + 1 and entry in the low half: below the wanted distance + 1.
    if (static_cast<std::uint32_t>(slot) < static_cast<std::uint32_t>(want))
      return 0;
  }
}

// The smallest table (at least 16 slots) that holds `n` keys at `load`.
inline unsigned SlotBitsFor(std::size_t n, double load) {
  unsigned bits = 4;
  while (static_cast<double>(std::size_t{1} << bits) * load <
         static_cast<double>(n))
    ++bits;
  return bits;
}

// Lays out `keys` (entry i + 1 for keys[i], placed in that order) in 2^bits
// slots for FindSlot. Empty when they do not fit: too many keys or too long
// a probe for the distance field, or two keys FindSlot cannot tell apart.
inline std::vector<std::uint64_t> PlaceSlots(
    const std::vector<std::uint64_t>& keys, unsigned bits) {
  const std::size_t size = std::size_t{1} << bits;
  const std::uint64_t mask = size - 1;
  if (keys.size() >= size || bits > kSlotLow - kDistBits) return {};
  // (entry + 1, distance) per slot, 0 entry for an empty slot.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> placed(size);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::pair<std::uint32_t, std::uint32_t> moving{
        static_cast<std::uint32_t>(i + 1), 0};
    std::uint64_t j = keys[i] & mask;
    for (; placed[j].first != 0; j = (j + 1) & mask, ++moving.second) {
      // A key that has travelled further takes the slot of one nearer home.
      if (placed[j].second < moving.second) std::swap(placed[j], moving);
      if (moving.second + 2 >= (1u << kDistBits)) return {};
    }
    placed[j] = moving;
  }
  std::vector<std::uint64_t> slots(size, 0);
  for (std::size_t j = 0; j < size; ++j) {
    const auto [entry, distance] = placed[j];
    if (entry == 0) continue;
    const std::uint64_t key = keys[entry - 1];
    slots[j] = key >> kSlotLow << kSlotLow |
               std::uint64_t{distance + 1} << (kSlotLow - kDistBits) | entry;
  }
  // Every key must come back as itself.
  for (std::size_t i = 0; i < keys.size(); ++i) {
    std::uint32_t found = 0;
    const std::uint64_t want = keys[i] >> kSlotLow;
    for (std::uint64_t j = keys[i] & mask;; j = (j + 1) & mask) {
      if (slots[j] == 0) break;
      if (slots[j] >> kSlotLow == want &&
          ((j - ((slots[j] >> (kSlotLow - kDistBits) & 0xFF) - 1)) & mask) ==
              (keys[i] & mask)) {
        found = static_cast<std::uint32_t>(slots[j] & 0xFFFFFF);
        break;
      }
    }
    if (found != i + 1) return {};
  }
  return slots;
}

// Per group id: whether the chooser has anything to do at a character of
// that group besides the light-tone rules; most characters have neither.
inline constexpr std::uint8_t kChoosesFlag = 1;     // more than one reading
inline constexpr std::uint8_t kStartsOwnFlag = 2;   // may start an own word
inline constexpr std::uint8_t kStartsUserFlag = 4;  // may start a user's word

// The flags of every group id, from its number of readings and the first
// characters of the own words.
inline std::vector<std::uint8_t> GroupFlags(
    const DBList& table, std::span<const std::uint8_t> readings,
    std::span<const char32_t> ownFirsts) {
  std::vector<std::uint8_t> flags(readings.size(), 0);
  for (std::size_t id = 0; id < readings.size(); ++id)
    if (readings[id] > 1) flags[id] |= kChoosesFlag;
  for (const char32_t c : ownFirsts) {
    const std::uint32_t id = table.GroupIdOf(c);
    if (id < flags.size()) flags[id] |= kStartsOwnFlag;
  }
  return flags;
}

// Per group id of `table`: its number of readings (at most 15), and the
// place in `polyChars` of the polyphone it is the group of, or 0xFFFF.
inline void PerGroup(const DBList& table, std::span<const char32_t> polyChars,
                     std::vector<std::uint8_t>& readings,
                     std::vector<std::uint16_t>& poly) {
  const std::size_t groups = table.GroupCount();
  poly.assign(groups, 0xFFFF);
  for (std::size_t k = 0; k < polyChars.size(); ++k) {
    const std::uint32_t id = table.GroupIdOf(polyChars[k]);
    if (id != 0) poly[id] = static_cast<std::uint16_t>(k);
  }
  readings.resize(groups);
  for (std::uint32_t id = 0; id < groups; ++id)
    readings[id] = static_cast<std::uint8_t>(
        std::clamp<std::size_t>(table.Readings(id).Count(), 1, 15));
}

}  // namespace lanterwick::choice

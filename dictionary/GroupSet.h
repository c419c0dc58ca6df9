// Every group of a table in one tone style and one encoding (UTF-8 for the
// command line, UTF-16 for the window), with where each reading lies: what
// the renderer copies from. The carried table's sets are laid out at build
// time (CarriedGroups); a table loaded at run time gets its own
// (BuildGroupSet).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "dictionary/CharTable.h"
#include "pinyin/Tones.h"

namespace lanterwick {

// Groups are copied in fixed strides of this many units when they fit: the
// texts they are copied from are padded by as much, and every write leaves
// as much room past its end.
inline constexpr std::size_t kCopySlack = 16;

// A group lists its readings as StyleGroup writes them; a reading it writes
// once (the none style's zhong for zhōng and zhòng) has all its pieces at
// that one place, so a piece's begin is never below an earlier one's unless
// it repeats it.
template <typename Char>
struct GroupSet {
  // The groups, group id order, each "(" + readings + ")"; kCopySlack
  // padding units follow the view.
  std::basic_string_view<Char> text;
  std::span<const std::uint32_t> start;  // id -> its "("; one past the last
  std::span<const std::uint32_t> firstPiece;  // id -> its first reading
  std::span<const std::uint32_t> pieceBegin;  // reading -> offset in text
  std::span<const std::uint32_t> pieceEnd;    // (the empty group: one empty)
  std::size_t longest = 0;                    // units of the longest group
  // id -> units of its first reading, which follows its "(": the renderer's
  // common case in one load. Empty where some reading is longer than 255
  // units (then the pieces say).
  std::span<const std::uint8_t> firstUnits;
};

// The groups of `table` in `tone`, in storage the pointer owns.
template <typename Char>
std::shared_ptr<const GroupSet<Char>> BuildGroupSet(const DBList& table,
                                                    ToneStyle tone);

// The carried table's groups, laid out at build time.
template <typename Char>
const GroupSet<Char>& CarriedGroups(ToneStyle tone);

}  // namespace lanterwick

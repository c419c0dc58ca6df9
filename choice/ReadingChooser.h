// Chooses, for every character of a line, which of its row's readings fits
// the context.
//
//   const ReadingChooser& c = CarriedChooser();
//   // line 银行, ids from CarriedTable().GroupIdOf
//   c.Choose(cps, ids, out);   // out[1].index -> "háng", out[1].source ==
//   kEvidence
//
// The choice is always an index into the character's own readings, in the
// order its table row lists them (the group text split at ","). Characters
// without a row, or with one reading, get index 0 and kSingle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dictionary/CharTable.h"

namespace lanterwick {

enum class ChoiceSource : std::uint8_t {
  kSingle,    // nothing to choose: no row, or one reading
  kEvidence,  // a word, a rule or the model chose
  kFallback,  // only the per-character default chose
};

struct ReadingChoice {
  std::uint8_t index = 0;
  ChoiceSource source = ChoiceSource::kSingle;
};

class ReadingChooser {
 public:
  // `table` must outlive the chooser.
  explicit ReadingChooser(const DBList& table);

  // Characters of context on either side that a choice may depend on. A
  // caller that cuts an overlong line into windows overlaps them by this
  // much, so the cut does not change the choices.
  static constexpr std::size_t kContext = 16;

  // cps: the code points of (a window of) one line; ids: their group ids
  // (DBList::GroupIdOf). Fills out[i] for every i; all three the same size.
  void Choose(std::span<const char32_t> cps, std::span<const std::uint32_t> ids,
              std::span<ReadingChoice> out) const;

 private:
  const DBList& table_;
};

// The chooser over CarriedTable(), built on first use.
const ReadingChooser& CarriedChooser();

}  // namespace lanterwick

/*
 * Builds the character table and reading groups compiled into the program, from the arrays
 * included from CarriedTable.inc. CarriedTable wraps those arrays in a DBList layout once, on the
 * first call. CarriedTableUtf16 views the same table text. CarriedGroups returns, for each
 * ToneStyle, a GroupSet over the 8-bit or 16-bit arrays, built by one macro. The spans and views
 * handed over point straight into the included arrays.
 */
#include "dictionary/CharTable.h"
#include "dictionary/GroupSet.h"

namespace lanterwick {
namespace {
// From chartable.txt, laid out by tools/CharTables.cpp (its long literals:
// see CMakeLists.txt).
#include "CarriedTable.inc"

template <typename T>
std::span<const T> Span(const T* data, std::size_t size) {
  return {data, size};
}

}  // namespace

std::u16string_view CarriedTableUtf16() { return {kTableText, kTableTextSize}; }

const DBList& CarriedTable() {
  // A function-local static is built once, on the first call, and the language makes that first
  // build thread-safe.
  static const DBList table =
      DBList::FromLayout({{kTableText, kTableTextSize},
                          Span(kRowStart, kRowStartSize),
                          Span(kRowEnd, kRowEndSize),
                          {kGroupText, kGroupTextSize},
                          Span(kGroupStart, kGroupStartSize),
                          kBmpGroup,
                          kSuppPage,
                          Span(kSuppPages, kSuppPagesSize),
                          {kOtherText, kOtherTextSize},
                          Span(kOtherStart, kOtherStartSize),
                          Span(kOtherId, kOtherIdSize)});
  return table;
}

// The macro pastes the prefix onto Text, Start, FirstPiece, PieceBegin, PieceEnd, Longest and
// FirstUnits, so each set needs all of these arrays and their Size counts.
#define LANTERWICK_GROUP_SET(Char, name)                              \
  GroupSet<Char> {                                                    \
    {name##Text, name##TextSize}, Span(name##Start, name##StartSize), \
        Span(name##FirstPiece, name##FirstPieceSize),                 \
        Span(name##PieceBegin, name##PieceBeginSize),                 \
        Span(name##PieceEnd, name##PieceEndSize), name##Longest,      \
        Span(name##FirstUnits, name##FirstUnitsSize)                  \
  }

template <>
const GroupSet<char>& CarriedGroups(ToneStyle tone) {
  static const GroupSet<char> sets[] = {LANTERWICK_GROUP_SET(char, kMarks8),
                                        LANTERWICK_GROUP_SET(char, kNumbers8),
                                        LANTERWICK_GROUP_SET(char, kNone8)};
  // The tone's integer value indexes the array, so the three entries must follow the order of
  // ToneStyle's values.
  return sets[static_cast<int>(tone)];
}

template <>
const GroupSet<char16_t>& CarriedGroups(ToneStyle tone) {
  static const GroupSet<char16_t> sets[] = {
      LANTERWICK_GROUP_SET(char16_t, kMarks16),
      LANTERWICK_GROUP_SET(char16_t, kNumbers16),
      LANTERWICK_GROUP_SET(char16_t, kNone16)};
  return sets[static_cast<int>(tone)];
}

}  // namespace lanterwick

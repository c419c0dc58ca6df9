/*
 * Writes every readings group of a table in one tone style into a single text, each as "(" +
 * readings + ")", and records where every group and every reading lies, as a GroupSet for the
 * renderer. Each group is styled with StyleGroup and written in id order. The set then gets its
 * first-reading lengths and its padding, and the view is pointed at vectors kept beside it, so the
 * returned pointer owns what the view reads.
 */
#include "dictionary/GroupSet.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/Utf.h"

namespace lanterwick {
namespace {

// Appends UTF-16 text in the set's encoding (a lone surrogate, which
// readings do not hold, as U+FFFD).
void AppendEncoded(std::u16string& out, std::u16string_view s) { out += s; }
void AppendEncoded(std::string& out, std::u16string_view s) {
  AppendUtf8(s, out);
}

// The view's text and spans point into these members, which are left unchanged once the view is
// set.
template <typename Char>
struct OwnedGroupSet {
  GroupSet<Char> view;
  std::basic_string<Char> text;
  std::vector<std::uint32_t> start, firstPiece, pieceBegin, pieceEnd;
  std::vector<std::uint8_t> firstUnits;
};

}  // namespace

template <typename Char>
std::shared_ptr<const GroupSet<Char>> BuildGroupSet(const DBList& table,
                                                    ToneStyle tone) {
  auto owned = std::make_shared<OwnedGroupSet<Char>>();
  OwnedGroupSet<Char>& set = *owned;
  const std::size_t groups = table.GroupCount();
  set.start.reserve(groups + 1);
  set.firstPiece.reserve(groups + 1);
  set.pieceBegin.reserve(groups * 2);
  set.pieceEnd.reserve(groups * 2);
  std::size_t longest = 0;
  std::vector<std::uint32_t> slotBegin, slotEnd;
  for (std::uint32_t id = 0; id < groups; ++id) {
    const StyledGroup styled = StyleGroup(table.Readings(id), tone);
    set.start.push_back(static_cast<std::uint32_t>(set.text.size()));
    set.firstPiece.push_back(static_cast<std::uint32_t>(set.pieceBegin.size()));
    set.text.push_back(Char('('));
    const std::size_t from = set.text.size();
    slotBegin.clear();
    slotEnd.clear();
    for (const std::u16string& r : styled.written) {
      // Commas go only between written readings, so a reading the none style merged adds nothing.
      if (!slotBegin.empty()) set.text.push_back(Char(','));
      slotBegin.push_back(static_cast<std::uint32_t>(set.text.size()));
      AppendEncoded(set.text, r);
      slotEnd.push_back(static_cast<std::uint32_t>(set.text.size()));
    }
    // Every reading of the row gets a piece, and merged readings share their one written place:
    // zhōng,zhòng in the none style writes "(zhong)", and both pieces span "zhong".
    for (const std::size_t slot : styled.slot) {
      set.pieceBegin.push_back(slotBegin[slot]);
      set.pieceEnd.push_back(slotEnd[slot]);
    }
    if (styled.slot.empty()) {  // "()": one empty reading
      set.pieceBegin.push_back(static_cast<std::uint32_t>(from));
      set.pieceEnd.push_back(static_cast<std::uint32_t>(from));
    }
    // Counts both parentheses: "(zhong)" gives 5 + 2 = 7 units.
    longest = std::max(longest, set.text.size() - from + 2);
    set.text.push_back(Char(')'));
  }
  set.start.push_back(static_cast<std::uint32_t>(set.text.size()));
  set.firstPiece.push_back(static_cast<std::uint32_t>(set.pieceBegin.size()));
  // The first reading is written first, after the "(".
  set.firstUnits.reserve(groups);
  for (std::uint32_t id = 0; id < groups; ++id) {
    const std::uint32_t first = set.firstPiece[id];
    const std::uint32_t units = set.pieceEnd[first] - set.pieceBegin[first];
    // If one first reading does not directly follow its "(", or is longer than a byte can hold,
    // the table is dropped for every id, and the renderer reads the pieces.
    if (set.pieceBegin[first] != set.start[id] + 1 || units > 0xFF) {
      set.firstUnits.clear();
      break;
    }
    set.firstUnits.push_back(static_cast<std::uint8_t>(units));
  }
  const std::size_t size = set.text.size();
  // Padding outside the view lets a fixed-stride copy run past the last group's ")" while staying
  // within the string.
  set.text.append(kCopySlack, Char(0));
  set.view = {std::basic_string_view<Char>(set.text.data(), size),
              set.start,
              set.firstPiece,
              set.pieceBegin,
              set.pieceEnd,
              longest,
              set.firstUnits};
  return {owned, &owned->view};
}

template std::shared_ptr<const GroupSet<char>> BuildGroupSet(const DBList&,
                                                             ToneStyle);
template std::shared_ptr<const GroupSet<char16_t>> BuildGroupSet(const DBList&,
                                                                 ToneStyle);

}  // namespace lanterwick

// The character table: rows of `"字"<TAB>strokes<TAB>"reading,reading"`.
//
// DBList keeps a copy of the text it was given, line breaks included, and
// hands out each row as a view of it (quotation marks and TABs as carried).
// It answers FindCharRow in O(1) through an index built once at load, and
// precomputes each row's readings group, "(" + field 3 without U+0022 + ")",
// so that annotation is lookups and appends only.
//
//   DBList list;
//   list.SetText(u"\"中\"\t4\t\"zhōng,zhòng\"\r\n");
//   std::u16string row;
//   list.FindCharRow(u"中", row);   // row == u"\"中\"\t4\t\"zhōng,zhòng\""
//   list.GroupOf(U'中');            // u"(zhōng,zhòng)"
//   list.ReadingsOf(U'中')[1];      // u"zhòng"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pinyin/Readings.h"

namespace lanterwick {

template <typename Char>
class Renderer;

class DBList {
 public:
  DBList() = default;

  // Replaces the list with the lines of `text`. CR LF, a lone CR and a lone
  // LF each end one line; LF then CR ends two; the break after the last line
  // adds no entry; an empty text gives no entries. Nothing is trimmed.
  void SetText(std::u16string_view text);

  std::size_t Count() const { return rowStart_.size(); }
  std::u16string_view Row(std::size_t i) const;

  // Sets `row` to the last row whose key (field 1 without U+0022 and spaces)
  // equals `key` without U+201C, U+201D and spaces, compared code unit by
  // code unit. Leaves `row` unchanged when no row matches. Returns whether a
  // row matched.
  bool FindCharRow(std::u16string_view key, std::u16string& row) const;

  // Index of the row FindCharRow would return, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t FindRowIndex(std::u16string_view key) const;

  // The readings group of one code point: "(" + field 3 of its row with every
  // U+0022 removed + ")", or "()" when it has no row (or its row has no
  // field 3). A code point in the surrogate range stands for that lone unit.
  std::u16string_view GroupOf(char32_t cp) const {
    const std::uint32_t id = GroupIdOf(cp);
    return {groupText_.data() + groupStart_[id],
            groupStart_[id + 1] - groupStart_[id]};
  }

  // Group ids: id 0 is the empty group "()", row i has id i + 1; there are
  // GroupCount() of them.
  std::uint32_t GroupIdOf(char32_t cp) const {
    if (cp < 0x10000) return bmpGroup_[cp];
    if (cp > 0x10FFFF) return 0;
    const std::uint32_t page = suppPage_[(cp - 0x10000) >> 8];
    return page == 0 ? 0 : suppPages_[page][cp & 0xFF];
  }
  std::size_t GroupCount() const { return groupStart_.size() - 1; }

  // The readings of group `id`, by index in the row's order (none for id 0).
  ReadingList Readings(std::uint32_t id) const {
    return ReadingList(
        std::u16string_view(groupText_.data() + groupStart_[id] + 1,
                            groupStart_[id + 1] - groupStart_[id] - 2));
  }
  ReadingList ReadingsOf(char32_t cp) const { return Readings(GroupIdOf(cp)); }

  // Differs between any two loads, copies aside: lets derived data (the
  // annotators' encoded groups) be shared per loaded table.
  std::uint64_t Serial() const { return serial_; }

 private:
  // The renderer's decoders read the group ids of the 65,536 code units
  // straight from this array in their per-character loops (one load, not
  // a call); it hands the pointer to them with its encoded groups.
  template <typename Char>
  friend class Renderer;
  const std::uint32_t* BmpGroupIds() const { return bmpGroup_.data(); }

  void IndexRow(std::size_t i);
  void SetSingleKey(char32_t cp, std::uint32_t id);

  // The text as given, line breaks included; row i is
  // text_[rowStart_[i], rowEnd_[i]), without its break.
  std::u16string text_;
  std::vector<std::uint32_t> rowStart_;
  std::vector<std::uint32_t> rowEnd_;
  std::uint64_t serial_ = 0;

  std::u16string groupText_;
  std::vector<std::uint32_t> groupStart_;

  // Keys of one code unit or one surrogate pair live in flat tables; any
  // other key (empty, several characters, two units that are not a pair)
  // in the map. Values are group ids, i.e. row index + 1.
  std::vector<std::uint32_t> bmpGroup_;
  std::vector<std::uint32_t> suppPage_;  // 0x1000 pages of 256 code points
  std::vector<std::vector<std::uint32_t>> suppPages_;  // [0] unused
  std::unordered_map<std::u16string, std::uint32_t> otherKeys_;
};

// The table carried in the program: dictionary/chartable.txt as UTF-16,
// embedded at build time, which also checks it is valid UTF-8.
std::u16string_view CarriedTableUtf16();

// The carried table, loaded on first use; it lives for the process.
const DBList& CarriedTable();

}  // namespace lanterwick

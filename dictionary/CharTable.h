// The character table: rows of `"字"<TAB>strokes<TAB>"reading,reading"`.
//
// DBList keeps a copy of the text it was given, line breaks included, and
// hands out each row as a view of it (quotation marks and TABs as carried).
// It answers FindCharRow in O(1) through an index built once at load (at
// build time for the carried table), and precomputes each row's readings
// group, "(" + field 3 without U+0022 + ")", so that annotation is lookups
// and appends only.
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
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "pinyin/Readings.h"

namespace lanterwick {

template <typename Char>
class Renderer;

class DBList {
 public:
  // An empty table.
  DBList();

  // Replaces the list with the lines of `text`. CR LF, a lone CR and a lone
  // LF each end one line; LF then CR ends two; the break after the last line
  // adds no entry; an empty text gives no entries. Nothing is trimmed.
  void SetText(std::u16string_view text);

  std::size_t Count() const { return lay_.rowStart.size(); }
  std::u16string_view Row(std::size_t i) const {
    return lay_.text.substr(lay_.rowStart[i],
                            lay_.rowEnd[i] - lay_.rowStart[i]);
  }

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
    return Group(GroupIdOf(cp));
  }

  // Group ids: id 0 is the empty group "()", row i has id i + 1; there are
  // GroupCount() of them.
  std::uint32_t GroupIdOf(char32_t cp) const {
    if (cp < 0x10000) return lay_.bmpGroup[cp];
    if (cp > 0x10FFFF) return 0;
    const std::uint32_t page = lay_.suppPage[(cp - 0x10000) >> 8];
    return page == 0 ? 0 : lay_.suppPages[page * 256 + (cp & 0xFF)];
  }
  std::size_t GroupCount() const { return lay_.groupStart.size() - 1; }

  // The readings of group `id`, by index in the row's order (none for id 0).
  ReadingList Readings(std::uint32_t id) const {
    const std::u16string_view group = Group(id);
    return ReadingList(group.substr(1, group.size() - 2));
  }
  ReadingList ReadingsOf(char32_t cp) const { return Readings(GroupIdOf(cp)); }

  // Differs between any two loads, copies aside: lets derived data (the
  // annotators' encoded groups) be shared per loaded table.
  std::uint64_t Serial() const { return serial_; }

  // Everything a lookup reads. A table loaded at run time lays it out in
  // storage of its own, which copies share; the carried table's is laid
  // out at build time (tools/CharTables.cpp, which reads it here) and used
  // where it lies.
  struct Layout {
    // The text as given, line breaks included; row i is
    // text[rowStart[i], rowEnd[i]), without its break.
    std::u16string_view text;
    std::span<const std::uint32_t> rowStart, rowEnd;
    // The groups by id, and where each starts (Count() + 2 entries).
    std::u16string_view groupText;
    std::span<const std::uint32_t> groupStart;
    // Keys of one code unit or one surrogate pair, as group ids (row index
    // + 1): 65,536 for the BMP; per page of 256 supplementary code points
    // (0x1000 entries) 0 or the page's number, page p holding
    // suppPages[256 * p, 256 * p + 256) (page 0 unused).
    const std::uint32_t* bmpGroup = nullptr;
    const std::uint32_t* suppPage = nullptr;
    std::span<const std::uint32_t> suppPages;
    // Any other key (empty, several characters, two units that are not a
    // pair), sorted by code unit: key k is
    // otherText[otherStart[k], otherStart[k + 1]), its group id otherId[k].
    std::u16string_view otherText;
    std::span<const std::uint32_t> otherStart;
    std::span<const std::uint32_t> otherId;
  };
  const Layout& Lay() const { return lay_; }

  // The table laid out in `layout`, which must outlive it.
  static DBList FromLayout(const Layout& layout);

  // The storage of a table loaded at run time.
  struct Storage;

 private:
  explicit DBList(const Layout& layout);

  // The renderer's decoders read the group ids of the 65,536 code units
  // straight from this array in their per-character loops (one load, not
  // a call); it hands the pointer to them with its encoded groups.
  template <typename Char>
  friend class Renderer;
  const std::uint32_t* BmpGroupIds() const { return lay_.bmpGroup; }

  std::u16string_view Group(std::uint32_t id) const {
    return lay_.groupText.substr(lay_.groupStart[id],
                                 lay_.groupStart[id + 1] - lay_.groupStart[id]);
  }

  Layout lay_;
  std::shared_ptr<const Storage> own_;  // null for a layout given
  std::uint64_t serial_ = 0;
};

// The table carried in the program: dictionary/chartable.txt as UTF-16,
// checked to be valid UTF-8 at build time.
std::u16string_view CarriedTableUtf16();

// The carried table, laid out at build time: nothing is parsed at start-up.
const DBList& CarriedTable();

}  // namespace lanterwick

// Reading groups as they stand in the result box, which the user may have
// edited: a group is "(" up to the next ")" on the same line with no other
// "(" between. The readings inside are separated by ",".
//
//   line = u"(xíng,háng,héng)(zǒu)"
//   GroupAt(line, 3)         -> {open 0, close 15}
//   GroupReadings(line, *g)  -> {u"xíng", u"háng", u"héng"}
//   FindGroups(line)         -> {{0, 15}, {16, 20}}
//   CharacterUnder(u"(xíng)(zǒu)", u"行走", 6)  -> u"走"
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "text/Lines.h"

namespace lanterwick {

struct ResultGroup {
  std::size_t open = 0;   // index of "("
  std::size_t close = 0;  // index of ")"

  std::size_t ContentBegin() const { return open + 1; }
  std::size_t ContentSize() const { return close - open - 1; }
  friend bool operator==(const ResultGroup&, const ResultGroup&) = default;
};

// The group whose parentheses or contents hold the unit at `index`, if the
// text there still parses as one.
std::optional<ResultGroup> GroupAt(std::u16string_view text, std::size_t index);

// The readings of `group`: its contents split at ",", empty pieces and
// repeats left out, in their order.
std::vector<std::u16string_view> GroupReadings(std::u16string_view text,
                                               const ResultGroup& group);

// Whether the group still offers a choice: two or more readings.
bool HoldsSeveralReadings(std::u16string_view text, const ResultGroup& group);

// Every group of `text`, in order.
std::vector<ResultGroup> FindGroups(std::u16string_view text);

// The characters of a line as the annotation counts them: a surrogate pair
// is one.
std::vector<std::u16string_view> LineCharacters(std::u16string_view line);

// Whether `readings` is the readings line of `below`: groups alone, one for
// each character of `below`, the rule by which the ruby copy, the reading
// menu and printing pair lines. Fills `groups` and `chars` when it is.
bool PairsWith(std::u16string_view readings, std::u16string_view below,
               std::vector<ResultGroup>& groups,
               std::vector<std::u16string_view>& chars);

// The same rule fed in pieces, for lines too long to copy (the window holds
// a long line in many blocks): the readings line first, then the line
// below. It keeps nothing but counts, unless asked to keep the groups, the
// characters, or the character under one group.
class LinePairing {
 public:
  struct Character {
    std::size_t offset = 0, size = 0;  // in the line below, in units
    char32_t cp = 0;                   // a lone surrogate as itself
  };

  // The group whose "(" stands at unit `open` of the readings line: its
  // character is kept. Before that unit is fed.
  void Watch(std::size_t open) { watch_ = open; }
  // Where to put every group and character (null: not kept).
  void Keep(std::vector<ResultGroup>* groups,
            std::vector<Character>* characters) {
    groups_ = groups;
    characters_ = characters;
  }

  void FeedReadings(std::u16string_view piece);
  // Whether what was fed so far can still be a readings line: once false,
  // the line below need not be read.
  bool CanPair() const { return readingsOk_; }
  void FeedBelow(std::u16string_view piece);
  // After both lines: whether they pair.
  bool Finish();
  // After Finish() gave true: the watched group's character, if one was
  // watched and a group opens there.
  std::optional<Character> Watched() const;

 private:
  void Emit(Character c);

  std::size_t watch_ = static_cast<std::size_t>(-1);
  std::size_t readingsAt_ = 0;  // units fed
  std::size_t open_ = 0;        // of the group now open
  bool inGroup_ = false;
  bool readingsOk_ = true;
  std::size_t groupCount_ = 0;
  std::size_t watchedIndex_ = static_cast<std::size_t>(-1);
  std::size_t belowAt_ = 0;  // units fed
  std::size_t characterCount_ = 0;
  bool pendingHigh_ = false;  // a high surrogate ends the last piece
  char16_t high_ = 0;
  std::optional<Character> watched_;
  std::vector<ResultGroup>* groups_ = nullptr;
  std::vector<Character>* characters_ = nullptr;
};

// The character of `below` that the group opening at `open` in `readings`
// stands for, when `readings` is a readings line with one group for each
// character of `below`; nothing otherwise.
std::optional<std::u16string_view> CharacterUnder(std::u16string_view readings,
                                                  std::u16string_view below,
                                                  std::size_t open);

}  // namespace lanterwick

/*
 * Finds the parenthesised readings groups in annotated text and pairs the groups of a readings
 * line with the characters of the line below. A group never spans a line break or holds another
 * "(". LinePairing takes the readings line and then the character line in pieces, keeping offsets
 * across them, and counts groups and characters. Finish checks that the two counts match.
 * PairsWith, CharacterUnder and LineCharacters wrap that order of calls.
 */
#include "results/ResultGroups.h"

#include <algorithm>

#include "pinyin/Readings.h"

namespace lanterwick {

// Tracing "(a,b)" at index 2: the scan back finds "(" at 0, and the scan on from 2 finds ")" at 4,
// giving {0, 4}. An index on "(" or ")" is used as that end.
std::optional<ResultGroup> GroupAt(std::u16string_view text,
                                   std::size_t index) {
  if (index >= text.size()) return std::nullopt;
  // Back to the "(" of the group, unless something on the way ends it.
  std::size_t open = index;
  if (text[index] != u'(') {
    if (IsLineBreak(text[index])) return std::nullopt;
    while (true) {
      if (open == 0) return std::nullopt;
      const char16_t c = text[--open];
      if (c == u'(') break;
      if (c == u')' || IsLineBreak(c)) return std::nullopt;
    }
  }
  // On to its ")".
  std::size_t close = index == open ? open + 1 : index;
  // When index is the ")", the scan forward is skipped. When index is the "(", it starts one past
  // it.
  if (text[index] != u')' || index == open) {
    for (;; ++close) {
      if (close >= text.size()) return std::nullopt;
      const char16_t c = text[close];
      if (c == u')') break;
      if (c == u'(' || IsLineBreak(c)) return std::nullopt;
    }
  }
  return ResultGroup{open, close};
}

// Empty and repeated readings are left out, and the first order is kept.
std::vector<std::u16string_view> GroupReadings(std::u16string_view text,
                                               const ResultGroup& group) {
  std::vector<std::u16string_view> readings;
  const ReadingList all(text.substr(group.ContentBegin(), group.ContentSize()));
  for (const std::u16string_view reading : all)
    if (!reading.empty() &&
        std::find(readings.begin(), readings.end(), reading) == readings.end())
      readings.push_back(reading);
  return readings;
}

bool HoldsSeveralReadings(std::u16string_view text, const ResultGroup& group) {
  // Cheap test first: without a comma there is at most one reading.
  const std::u16string_view contents =
      text.substr(group.ContentBegin(), group.ContentSize());
  if (contents.find(u',') == std::u16string_view::npos) return false;
  return GroupReadings(text, group).size() >= 2;
}

// A ")" closes the most recent "(" on its line: "((a)" gives only {1, 3}. A ")" without an open
// group is skipped.
std::vector<ResultGroup> FindGroups(std::u16string_view text) {
  std::vector<ResultGroup> groups;
  std::size_t open = std::u16string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'(') {
      open = i;
    } else if (c == u')') {
      if (open != std::u16string_view::npos) groups.push_back({open, i});
      open = std::u16string_view::npos;
    } else if (IsLineBreak(c)) {
      open = std::u16string_view::npos;
    }
  }
  return groups;
}

// A group may be split across pieces: inGroup_ and open_ carry it over, and readingsAt_ turns
// piece positions into line offsets. Any unit between groups, a line break inside one, or a nested
// "(" marks the line as not pairable.
void LinePairing::FeedReadings(std::u16string_view piece) {
  // Groups alone, back to back: "(" up to the next ")", with no "(" or
  // line break between.
  for (std::size_t i = 0; i < piece.size() && readingsOk_; ++i) {
    const char16_t c = piece[i];
    const std::size_t at = readingsAt_ + i;
    if (!inGroup_) {
      if (c != u'(') {
        readingsOk_ = false;
        break;
      }
      // Records which group opens at the watched offset, so Emit can keep the character with the
      // same index.
      if (at == watch_) watchedIndex_ = groupCount_;
      open_ = at;
      inGroup_ = true;
      continue;
    }
    // Inside a group: on to its ")".
    const std::size_t close = piece.find_first_of(u"()", i);
    const std::size_t end = close == piece.npos ? piece.size() : close;
    for (std::size_t k = i; k < end; ++k) {
      if (IsLineBreak(piece[k])) {
        readingsOk_ = false;
        break;
      }
    }
    if (!readingsOk_ || close == piece.npos) break;
    if (piece[close] == u'(') {
      readingsOk_ = false;
      break;
    }
    if (groups_) groups_->push_back({open_, readingsAt_ + close});
    ++groupCount_;
    inGroup_ = false;
    i = close;
  }
  readingsAt_ += piece.size();
}

void LinePairing::Emit(Character c) {
  if (characterCount_ == watchedIndex_) watched_ = c;
  if (characters_) characters_->push_back(c);
  ++characterCount_;
}

void LinePairing::FeedBelow(std::u16string_view piece) {
  // A surrogate pair is one character, also across two pieces.
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const char16_t c = piece[i];
    const std::size_t at = belowAt_ + i;
    const bool low = c >= 0xDC00 && c <= 0xDFFF;
    // A high unit waits for the next unit, even one in the next piece. If that unit is no low
    // surrogate, the high unit becomes a character of its own, and a lone low unit is also its own
    // character.
    if (pendingHigh_) {
      pendingHigh_ = false;
      if (low) {
        Emit({at - 1, 2,
              0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) +
                  (static_cast<char32_t>(c) - 0xDC00)});
        continue;
      }
      Emit({at - 1, 1, high_});
    }
    if (c >= 0xD800 && c <= 0xDBFF) {
      pendingHigh_ = true;
      high_ = c;
      continue;
    }
    Emit({at, 1, c});
  }
  belowAt_ += piece.size();
}

// Still emits a high unit that was waiting, so the character count is complete before groups and
// characters are compared.
bool LinePairing::Finish() {
  if (pendingHigh_) {
    pendingHigh_ = false;
    Emit({belowAt_ - 1, 1, high_});
  }
  return readingsOk_ && !inGroup_ && characterCount_ == groupCount_;
}

std::optional<LinePairing::Character> LinePairing::Watched() const {
  return watched_;
}

// Only the character side is fed, so Finish's answer, which compares it with zero groups, is
// ignored.
std::vector<std::u16string_view> LineCharacters(std::u16string_view line) {
  std::vector<LinePairing::Character> at;
  LinePairing pairing;
  pairing.Keep(nullptr, &at);
  pairing.FeedBelow(line);
  pairing.Finish();
  std::vector<std::u16string_view> chars;
  chars.reserve(at.size());
  for (const LinePairing::Character& c : at)
    chars.push_back(line.substr(c.offset, c.size));
  return chars;
}

// Feeding the readings first lets a line that cannot pair return before the character line is
// split.
bool PairsWith(std::u16string_view readings, std::u16string_view below,
               std::vector<ResultGroup>& groups,
               std::vector<std::u16string_view>& chars) {
  groups.clear();
  chars.clear();
  std::vector<LinePairing::Character> at;
  LinePairing pairing;
  pairing.Keep(&groups, &at);
  pairing.FeedReadings(readings);
  if (!pairing.CanPair()) return false;
  pairing.FeedBelow(below);
  if (!pairing.Finish()) return false;
  chars.reserve(at.size());
  for (const LinePairing::Character& c : at)
    chars.push_back(below.substr(c.offset, c.size));
  return true;
}

// Gives the character whose index equals that of the group opening at `open`, and only when the
// whole line pairs.
std::optional<std::u16string_view> CharacterUnder(std::u16string_view readings,
                                                  std::u16string_view below,
                                                  std::size_t open) {
  LinePairing pairing;
  pairing.Watch(open);
  pairing.FeedReadings(readings);
  if (!pairing.CanPair()) return std::nullopt;
  pairing.FeedBelow(below);
  if (!pairing.Finish()) return std::nullopt;
  const auto c = pairing.Watched();
  if (!c) return std::nullopt;
  return below.substr(c->offset, c->size);
}

}  // namespace lanterwick

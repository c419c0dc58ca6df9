#include "results/ResultGroups.h"

#include <algorithm>

#include "pinyin/Readings.h"

namespace lanterwick {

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

bool ReadingsLineGroups(std::u16string_view line,
                        std::vector<ResultGroup>& groups) {
  groups = FindGroups(line);
  std::size_t expected = 0;
  for (const ResultGroup& g : groups) {
    if (g.open != expected) return false;
    expected = g.close + 1;
  }
  return expected == line.size();
}

std::vector<std::u16string_view> LineCharacters(std::u16string_view line) {
  std::vector<std::u16string_view> chars;
  chars.reserve(line.size());
  for (std::size_t i = 0; i < line.size();) {
    const bool pair = i + 1 < line.size() && line[i] >= 0xD800 &&
                      line[i] <= 0xDBFF && line[i + 1] >= 0xDC00 &&
                      line[i + 1] <= 0xDFFF;
    const std::size_t n = pair ? 2 : 1;
    chars.push_back(line.substr(i, n));
    i += n;
  }
  return chars;
}

bool PairsWith(std::u16string_view readings, std::u16string_view below,
               std::vector<ResultGroup>& groups,
               std::vector<std::u16string_view>& chars) {
  if (!ReadingsLineGroups(readings, groups)) return false;
  chars = LineCharacters(below);
  return chars.size() == groups.size();
}

std::optional<std::u16string_view> CharacterUnder(std::u16string_view readings,
                                                  std::u16string_view below,
                                                  std::size_t open) {
  std::vector<ResultGroup> groups;
  std::vector<std::u16string_view> chars;
  if (!PairsWith(readings, below, groups, chars)) return std::nullopt;
  const auto group = std::lower_bound(
      groups.begin(), groups.end(), open,
      [](const ResultGroup& g, std::size_t at) { return g.open < at; });
  if (group == groups.end() || group->open != open) return std::nullopt;
  return chars[static_cast<std::size_t>(group - groups.begin())];
}

}  // namespace lanterwick

#include "pinyin/SyllableList.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace lanterwick {
namespace {

#include "syllables.inc"  // kSyllablesUtf16, from tools/syllables.txt

// A toneless syllable as a number, 5 bits a letter, for a lookup without
// string compares (a list of 10,000 words looks up 30,000 syllables at
// start); 0 for a text that is no syllable's.
std::uint64_t KeyOf(std::u16string_view s) {
  if (s.empty() || s.size() > 8) return 0;
  std::uint64_t key = 0;
  for (char16_t c : s) {
    unsigned v;
    if (c >= u'a' && c <= u'z')
      v = static_cast<unsigned>(c - u'a') + 1;
    else if (c == u'ü')
      v = 27;
    else if (c == u'ê')
      v = 28;
    else
      return 0;
    key = key << 5 | v;
  }
  return key;
}

struct Inventory {
  // Open addressing, keys from KeyOf; places + 1, 0 for an empty slot.
  static constexpr unsigned kBits = 11;
  std::array<std::uint64_t, 1u << kBits> keys{};
  std::array<std::uint16_t, 1u << kBits> places{};
  std::vector<std::u16string_view> syllables;  // by place, into the list

  static std::size_t Home(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >>
                                    (64 - kBits));
  }
};

// The list: syllables separated by blanks, "#" to the line's end a comment.
const Inventory& List() {
  static const Inventory inventory = [] {
    Inventory inv;
    const std::u16string_view text(kSyllablesUtf16, kSyllablesUtf16Size);
    for (std::size_t pos = 0; pos < text.size();) {
      std::size_t end = text.find(u'\n', pos);
      if (end == text.npos) end = text.size();
      std::u16string_view line = text.substr(pos, end - pos);
      line = line.substr(0, line.find(u'#'));
      for (std::size_t i = 0; i < line.size();) {
        const std::size_t word = line.find_first_not_of(u" \t\r", i);
        if (word == line.npos) break;
        const std::size_t after =
            std::min(line.find_first_of(u" \t\r", word), line.size());
        const std::u16string_view syllable = line.substr(word, after - word);
        std::size_t j = Inventory::Home(KeyOf(syllable));
        while (inv.places[j] != 0) j = (j + 1) % inv.keys.size();
        inv.keys[j] = KeyOf(syllable);
        inv.syllables.push_back(syllable);
        inv.places[j] = static_cast<std::uint16_t>(inv.syllables.size());
        i = after;
      }
      pos = end + 1;
    }
    return inv;
  }();
  return inventory;
}

}  // namespace

int SyllablePlace(std::u16string_view toneless) {
  const std::uint64_t key = KeyOf(toneless);
  if (key == 0) return -1;
  const Inventory& inv = List();
  for (std::size_t j = Inventory::Home(key); inv.places[j] != 0;
       j = (j + 1) % inv.keys.size()) {
    if (inv.keys[j] == key) return inv.places[j] - 1;
  }
  return -1;
}

std::u16string_view SyllableAt(std::size_t place) {
  const Inventory& inv = List();
  return place < inv.syllables.size() ? inv.syllables[place]
                                      : std::u16string_view();
}

std::size_t SyllableCount() { return List().syllables.size(); }

}  // namespace lanterwick

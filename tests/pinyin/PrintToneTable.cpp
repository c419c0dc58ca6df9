// Prints the tone marks the pinyin layer reads, one per line, sorted, in
// the form tools/gen_choice.py --tone-table prints its own: each
// precomposed letter, then each combining mark (after an a), with the
// toneless base as the generator spells it (lower case, ü as v) and the
// tone.
//
//   U+0101<TAB>a<TAB>1
//   U+0304<TAB><TAB>1
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "pinyin/Tones.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

std::string Hex(char16_t u) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(u));
  return buffer;
}

// The base in the generator's spelling.
std::u16string Lower(std::u16string s) {
  for (char16_t& c : s) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 0x20);
    if (c == u'Ê') c = u'ê';
    if (c == u'Ü' || c == u'ü') c = u'v';
  }
  return s;
}

}  // namespace

int main() {
  std::vector<std::string> lines;
  for (const ToneMarkedLetter& m : ToneMarkedLetters()) {
    const std::u16string letter(1, m.letter);
    lines.push_back(
        Hex(m.letter) + "\t" +
        Utf16ToUtf8(Lower(StyleReadings(letter, ToneStyle::kNone))) + "\t" +
        std::to_string(ToneOf(letter)));
  }
  for (char16_t mark = 0x300; mark < 0x370; ++mark) {
    const int tone = ToneOf(std::u16string{u'a', mark});
    if (tone != 5) lines.push_back(Hex(mark) + "\t\t" + std::to_string(tone));
  }
  std::sort(lines.begin(), lines.end());
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
  return 0;
}

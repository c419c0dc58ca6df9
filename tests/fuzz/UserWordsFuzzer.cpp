// Reads arbitrary bytes as a user's word list and holds the reader and the
// matcher against plain versions written here:
//
//  - a line is refused as not UTF-8 exactly when it is not well-formed;
//  - every entry read has one reading per character, at most the longest a
//    list takes, and no control character; written out and read again it
//    gives the same entry;
//  - along a text, each character takes the reading of the longest entry
//    over it (of two as long, the one that starts first), as a scan of
//    every stretch finds it.
//
// The input is the list, then a line "===", then the text (see LooseUtf16).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "choice/Syllables.h"
#include "choice/UserWords.h"

using namespace lanterwick;
using namespace lanterwick::fuzz;

namespace {

std::vector<std::string_view> ListLines(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == bytes.npos) end = bytes.size();
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

// The reading a character takes from an entry, as the matcher gives it.
ReadingChoice Expected(char32_t c, std::uint16_t syllable) {
  const std::u16string_view marked = MarkedSyllable(syllable);
  int k = 0;
  for (const std::u16string_view r : CarriedTable().ReadingsOf(c)) {
    if (r == marked)
      return {static_cast<std::uint8_t>(k), ChoiceSource::kEvidence, 0, 0};
    ++k;
  }
  return {0, ChoiceSource::kEvidence, 0, syllable};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t cut = input.find("\n===\n");
  const std::string_view list =
      cut == input.npos ? input : input.substr(0, cut + 1);
  const UserWordList parsed = ParseUserWords(list);

  // Lines refused as not UTF-8 are exactly the ill-formed ones (up to the
  // number of problems kept).
  std::vector<std::size_t> notUtf8;
  const std::vector<std::string_view> lines = ListLines(list);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::string_view line = lines[k];
    line = line.substr(0, line.find('#'));
    if (ValidUtf8Prefix(line) != line.size()) notUtf8.push_back(k + 1);
  }
  if (parsed.skipped <= parsed.problems.size()) {
    std::vector<std::size_t> reported;
    for (const UserWordProblem& p : parsed.problems)
      if (p.fault == UserWordFault::kNotUtf8) reported.push_back(p.line);
    FUZZ_CHECK(reported == notUtf8);
  }

  // Entries are whole, and read back as they were written.
  std::map<std::u32string, UserReadings> last;
  for (const UserWord& w : parsed.words) {
    FUZZ_CHECK(!w.word.empty() && w.word.size() <= UserWords::kMaxLength);
    FUZZ_CHECK(w.readings.size() == w.word.size());
    for (char32_t c : w.word) FUZZ_CHECK(c >= 0x20 && c != 0xFFFD);
    for (std::uint16_t id : w.readings) FUZZ_CHECK(SyllableTone(id) != 0);
    const std::string line = FormatUserWord(w);
    const UserWordList again = ParseUserWords(line);
    FUZZ_CHECK(again.words.size() == 1 && again.words[0] == w);
    last[w.word] = w.readings;
  }

  // Along the text: the longest entry over each character, then the first.
  if (cut == input.npos) return 0;
  const std::u16string units = LooseUtf16(data + cut + 5, size - cut - 5);
  std::u32string cps;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() &&
        units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      cps.push_back(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                    (units[i + 1] - 0xDC00));
      ++i;
    } else {
      cps.push_back(u);
    }
  }
  if (cps.size() > 512) cps.resize(512);
  UserWords words(CarriedTable());
  words.Add(parsed.words);
  std::vector<ReadingChoice> got(cps.size());
  words.Apply(cps, got);
  // Read straight in, as the command line does: the same words found.
  UserWords read(CarriedTable());
  const UserWordList direct = read.Read(list);
  FUZZ_CHECK(direct.skipped == parsed.skipped && read.Size() == words.Size());
  std::vector<ReadingChoice> gotRead(cps.size());
  read.Apply(cps, gotRead);
  for (std::size_t i = 0; i < cps.size(); ++i) {
    FUZZ_CHECK(gotRead[i].source == got[i].source);
    FUZZ_CHECK(gotRead[i].index == got[i].index);
    FUZZ_CHECK(gotRead[i].own == got[i].own);
  }
  std::vector<std::size_t> bestLength(cps.size(), 0);
  std::vector<ReadingChoice> want(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    for (std::size_t len = std::min(UserWords::kMaxLength, cps.size() - i);
         len >= 1; --len) {
      const auto it = last.find(cps.substr(i, len));
      if (it == last.end()) continue;
      for (std::size_t k = 0; k < len; ++k) {
        if (bestLength[i + k] >= len) continue;
        bestLength[i + k] = len;
        want[i + k] = Expected(cps[i + k], it->second[k]);
      }
      break;
    }
  }
  for (std::size_t i = 0; i < cps.size(); ++i) {
    FUZZ_CHECK(got[i].source == want[i].source);
    FUZZ_CHECK(got[i].index == want[i].index);
    FUZZ_CHECK(got[i].own == want[i].own);
  }
  return 0;
}

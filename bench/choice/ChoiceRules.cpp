// Prints what the chooser's grammar rules say, for scoring them on labelled
// sentences: reads lines of "POSITION<TAB>SENTENCE" (UTF-8, the position in
// code points) and writes one line for each, two indices among the
// character's table readings, or -1: what the context settles over any word
// (SettledIndex), and what the rules give where no word does (RuleIndex).
// tools/gen_choice.py --cv runs it, so the rules are written only in C++.
//
//   choice_rules < positions.tsv
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "choice/ReadingChooser.h"
#include "text/Utf.h"

int main() {
  const lanterwick::ReadingChooser& chooser = lanterwick::CarriedChooser();
  std::string line;
  std::vector<char32_t> cps;
  while (std::getline(std::cin, line)) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos) {
      std::cerr << "choice_rules: expected POSITION<TAB>SENTENCE\n";
      return 1;
    }
    const std::size_t p = std::strtoul(line.c_str(), nullptr, 10);
    cps.clear();
    for (std::size_t i = tab + 1; i < line.size();) {
      char32_t cp = 0xFFFD;
      const int n = lanterwick::DecodeUtf8(
          reinterpret_cast<const unsigned char*>(line.data()) + i,
          line.size() - i, cp);
      i += n > 0 ? static_cast<std::size_t>(n) : 1;
      cps.push_back(n > 0 ? cp : 0xFFFD);
    }
    std::cout << chooser.SettledIndex(cps, p) << '\t'
              << chooser.RuleIndex(cps, p) << '\n';
  }
  return std::cout.flush() ? 0 : 1;
}

// Prints, for every line of a UTF-8 file, one group per code point holding
// only the reading the chooser picks, then the line itself: the best-only
// output, for scoring the chooser on labelled sentences.
//
//   choice_best [--tone-change] FILE
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "choice/ReadingChooser.h"
#include "text/Utf.h"

// Reads the whole file, splits it at '\n', decodes each line to code points and asks the chooser
// for one reading per code point, given each code point's group id from the table. Output builds
// up in one string, with a line of parenthesised readings followed by the line's own bytes, and is
// written in a single call at the end. Only --tone-change is an option; every other argument
// replaces the path, so the last one wins.
int main(int argc, char** argv) {
  lanterwick::ChooseOptions options;
  std::string path;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--tone-change") {
      options.toneChange = true;
    } else {
      path = arg;
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::cerr << "choice_best: cannot open " << path << "\n";
    return 1;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)),
                          std::istreambuf_iterator<char>());
  const lanterwick::DBList& table = lanterwick::CarriedTable();
  const lanterwick::ReadingChooser& chooser = lanterwick::CarriedChooser();
  std::vector<char32_t> cps;
  std::vector<std::uint32_t> ids;
  std::vector<lanterwick::ReadingChoice> out;
  std::string text;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + pos, end - pos);
    // Steps past the newline; a file ending in '\n' stops here with pos equal to its size, so no
    // empty line follows.
    pos = end + 1;
    cps.clear();
    for (std::size_t i = 0; i < line.size();) {
      char32_t cp;
      const int n = lanterwick::DecodeUtf8(
          reinterpret_cast<const unsigned char*>(line.data() + i),
          line.size() - i, cp);
      // A byte that does not decode costs one byte and stands as U+FFFD, keeping one entry per
      // position.
      if (n <= 0) {
        cp = 0xFFFD;
        ++i;
      } else {
        i += static_cast<std::size_t>(n);
      }
      cps.push_back(cp);
    }
    // Choose is given ids and out of the same length as cps.
    ids.resize(cps.size());
    out.resize(cps.size());
    for (std::size_t i = 0; i < cps.size(); ++i)
      ids[i] = table.GroupIdOf(cps[i]);
    chooser.Choose(cps, ids, out, options);
    std::u16string readings;
    for (std::size_t i = 0; i < cps.size(); ++i) {
      readings += u'(';
      readings += table.Readings(ids[i])[out[i].index];
      readings += u')';
    }
    text += lanterwick::Utf16ToUtf8(readings);
    text += '\n';
    text += line;
    text += '\n';
  }
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}

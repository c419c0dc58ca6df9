// The prose of the shared corpus, for the reading-choice benchmarks
// (LANTERWICK_CORPUS names another directory).
#pragma once

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

inline std::string ReadCorpus() {
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("LANTERWICK_CORPUS")) dirs.push_back(env);
  dirs.push_back(LANTERWICK_SOURCE_DIR "/../shared/corpus");
  dirs.push_back(LANTERWICK_SOURCE_DIR "/../../shared/corpus");
  for (const std::string& dir : dirs) {
    std::ifstream in(dir + "/prose.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    if (!s.str().empty()) return s.str();
  }
  std::cerr << "corpus not found; set LANTERWICK_CORPUS\n";
  return {};
}

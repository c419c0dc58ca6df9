// Runs the command line in-process through RunCli, its standard streams
// temporary files. Portable C++ only, so the Windows build runs it too.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/TempFile.h"

namespace lanterwick::test {

constexpr char kProg[] = "lanterwick-annotate";

struct Result {
  int status = -1;
  std::string out, err;
};

inline std::string ReadAll(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  return s;
}

inline std::FILE* TempWith(const std::string& bytes) {
  std::FILE* f = TempFile();
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
  }
  return f;
}

// Runs the command line on `args` (without the program name) with `in` as
// standard input; `out` replaces the temporary standard output if given.
inline Result RunInProcess(const std::vector<std::string>& args,
                           const std::string& in = "",
                           std::FILE* out = nullptr) {
  std::vector<std::string> argv{kProg};
  argv.insert(argv.end(), args.begin(), args.end());
  std::FILE* input = TempWith(in);
  std::FILE* output = out ? out : TempFile();
  std::FILE* errors = TempFile();
  Result r;
  if (!input || !output || !errors) {
    ADD_FAILURE() << "no temporary file";
  } else {
    r.status = lanterwick::RunCli(argv, input, output, errors);
    if (!out) r.out = ReadAll(output);
    r.err = ReadAll(errors);
  }
  for (std::FILE* f : {input, out ? nullptr : output, errors})
    if (f) std::fclose(f);
  return r;
}

}  // namespace lanterwick::test

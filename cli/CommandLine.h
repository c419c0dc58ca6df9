// The command-line annotator, behind a function so tests can run it
// in-process; main() only adapts argv.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lanterwick {

// args[0] is the program name. Reads UTF-8 from the named files ("-" or no
// file: `in`), writes the annotation to `out`, messages to `err`.
// Returns the exit status: 0 done (also when the reader of `out` went away),
// 1 an input or output failed, 2 bad usage.
int RunCli(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err);

}  // namespace lanterwick

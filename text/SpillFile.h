// A temporary file for text too long to hold in memory.
#pragma once

#include <cstdio>

namespace lanterwick {

// An anonymous temporary file in TMPDIR (or /tmp; TMP on Windows), opened
// for reading and writing; it is gone when closed. Null with errno set when
// none can be made.
std::FILE* OpenSpillFile();

}  // namespace lanterwick

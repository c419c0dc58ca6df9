// What the command line needs from the operating system beyond standard C++,
// where Windows differs: file names and arguments in UTF-16, a console with
// its own code page, and a closed pipe reported as a different error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace lanterwick {

// Opens a file named in UTF-8 for reading bytes; nullptr with errno set on
// failure.
std::FILE* OpenForReading(const std::string& utf8Name);

struct WriteFailure {
  int error = 0;            // an errno value
  bool readerGone = false;  // a closed pipe: ends a run without fault
};

// Writes all of `data` to `file`; false, with `failure` filled in, when it
// cannot.
bool WriteBytes(std::FILE* file, const char* data, std::size_t size,
                WriteFailure& failure);

// Sets up the standard streams: bytes pass unchanged (no CR LF
// translation), and a console shows UTF-8 whatever its code page, until the
// process ends.
void PrepareStandardStreams();

#ifdef _WIN32
// The arguments of wmain as UTF-8, the program's name without its
// directory and .exe.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);
#endif

}  // namespace lanterwick

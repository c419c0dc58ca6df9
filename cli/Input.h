// One input of the command line, read a block at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "annotation/Utf8Annotator.h"

namespace lanterwick {

class Input {
 public:
  explicit Input(std::FILE* file);

  // Reads up to `size` bytes: the number read, 0 at the end, -1 on an error
  // (errno set). `idle` tells whether nothing more is ready right now, so
  // that finished output is worth flushing before the next read waits.
  std::ptrdiff_t Read(char* data, std::size_t size, bool& idle);

  // Reading the input again at an offset from where it started, when it is
  // a file (or a device) that allows it; empty for pipes and terminals.
  Utf8Annotator::Reread Reread() const;

 private:
  std::FILE* file_;
  int fd_ = -1;
  bool seekable_ = false;
  std::uint64_t base_ = 0;  // where the input started in the file
#ifdef _WIN32
  bool pipe_ = false;  // read with the system's calls, to see it idle
#endif
};

}  // namespace lanterwick

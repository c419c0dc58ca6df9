// Which file an open stream reads or writes, to catch an input that is also
// the output (`lanterwick-annotate f >> f` would otherwise feed on itself).
#pragma once

#include <cstdint>
#include <cstdio>

namespace lanterwick {

struct FileIdentity {
  bool known = false;    // false when the system could not say
  bool regular = false;  // a plain file on disk (not a pipe or terminal)
  std::uint64_t device = 0;
  std::uint64_t file = 0;  // inode, or the file index on Windows
};

FileIdentity IdentifyFile(std::FILE* stream);

// True when reading `input` would read back what goes to `output`: both are
// the same file and the output is a regular file.
bool IsOutputFile(const FileIdentity& input, const FileIdentity& output);

}  // namespace lanterwick

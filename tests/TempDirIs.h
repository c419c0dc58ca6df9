// Sets TMPDIR for the life of the object (POSIX).
#pragma once

#include <cstdlib>
#include <string>

#ifndef _WIN32
namespace lanterwick::test {

class TempDirIs {
 public:
  explicit TempDirIs(const char* dir) {
    if (const char* old = std::getenv("TMPDIR")) old_ = old, had_ = true;
    setenv("TMPDIR", dir, 1);
  }
  ~TempDirIs() {
    if (had_)
      setenv("TMPDIR", old_.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  TempDirIs(const TempDirIs&) = delete;
  TempDirIs& operator=(const TempDirIs&) = delete;

 private:
  std::string old_;
  bool had_ = false;
};

}  // namespace lanterwick::test
#endif

// Points the temporary directory somewhere else for the life of the object:
// TMPDIR on POSIX, TMP and TEMP on Windows.
#pragma once

#include <array>
#include <cstdlib>
#include <string>

namespace lanterwick::test {

class TempDirIs {
 public:
  explicit TempDirIs(const char* dir) {
    // Each variable's old value is saved before it is overwritten. `had` lets the destructor tell
    // a variable that was absent from one set to an empty string.
    for (Saved& v : saved_) {
      if (const char* old = std::getenv(v.name)) v.value = old, v.had = true;
      Set(v.name, dir);
    }
  }
  // A variable that existed gets its old value back; one that did not exist is removed rather than
  // left set.
  ~TempDirIs() {
    for (const Saved& v : saved_) {
      if (v.had)
        Set(v.name, v.value.c_str());
      else
        Unset(v.name);
    }
  }
  // A copy would restore the variables a second time when it is destroyed.
  TempDirIs(const TempDirIs&) = delete;
  TempDirIs& operator=(const TempDirIs&) = delete;

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had = false;
  };

#ifdef _WIN32
  static void Set(const char* name, const char* value) {
    _putenv_s(name, value);
  }
  // On Windows, _putenv_s with an empty value removes the variable.
  static void Unset(const char* name) { _putenv_s(name, ""); }
  std::array<Saved, 2> saved_{{{"TMP", {}, false}, {"TEMP", {}, false}}};
#else
  static void Set(const char* name, const char* value) {
    setenv(name, value, 1);
  }
  static void Unset(const char* name) { unsetenv(name); }
  std::array<Saved, 1> saved_{{{"TMPDIR", {}, false}}};
#endif
};

}  // namespace lanterwick::test

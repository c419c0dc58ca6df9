// Read-write temporary files for tests. On POSIX tmpfile(), anonymous and
// in /tmp whatever TMPDIR says (tests point TMPDIR elsewhere). Not on
// Windows: its C runtime puts the file in the root of the drive, and wine's
// hands two processes started together the same name, so parallel tests read
// each other's output; there the files are named, in the temporary
// directory, and removed when the test program ends.
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace lanterwick::test {

class TempFiles {
 public:
  static TempFiles& Instance() {
    static TempFiles files;
    return files;
  }

  // A new empty file opened for update in binary mode; nullptr if none
  // could be made.
  std::FILE* Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code e;
    if (dir_.empty()) return nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::filesystem::path path =
          dir_ / ("lanterwick-test-" + prefix_ + "-" + std::to_string(next_++));
      if (std::filesystem::exists(path, e) || e) continue;
      if (std::FILE* f = std::fopen(path.string().c_str(), "w+b")) {
        paths_.push_back(path);
        return f;
      }
    }
    return nullptr;
  }

  TempFiles(const TempFiles&) = delete;
  TempFiles& operator=(const TempFiles&) = delete;

 private:
  // The directory is the one of the program's start: tests point the
  // temporary directory elsewhere for the program under test.
  TempFiles() {
    std::error_code e;
    dir_ = std::filesystem::temp_directory_path(e);
    // Unique to this process: random bits and the time it started.
    std::random_device random;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    prefix_ = std::to_string(random()) + "-" + std::to_string(random()) + "-" +
              std::to_string(now.count());
  }
  // Tests close their files; what is left open is closed by the C runtime
  // only after this, and then stays (Windows cannot remove an open file).
  ~TempFiles() {
    std::error_code ignored;
    for (const auto& path : paths_) std::filesystem::remove(path, ignored);
  }

  std::mutex mutex_;
  std::filesystem::path dir_;
  std::string prefix_;
  unsigned long next_ = 0;
  std::vector<std::filesystem::path> paths_;
};

#ifdef _WIN32
// Made at start-up, so that the directory is the one the program began with.
inline TempFiles& kTempFilesAtStart = TempFiles::Instance();
#endif

inline std::FILE* TempFile() {
#ifdef _WIN32
  return TempFiles::Instance().Open();
#else
  return std::tmpfile();
#endif
}

}  // namespace lanterwick::test

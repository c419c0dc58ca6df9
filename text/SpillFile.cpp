#include "text/SpillFile.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace lanterwick {

std::FILE* OpenSpillFile() {
#ifdef _WIN32
  // Not tmpfile(): Windows' C runtime makes that file in the root of the
  // current drive, where users often may not write. This one goes to the
  // user's temporary directory (TMP), and the system deletes it on close.
  wchar_t dir[MAX_PATH + 1];
  wchar_t path[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = ERROR_PATH_NOT_FOUND;
  if (length > 0 && length <= MAX_PATH) {
    if (GetTempFileNameW(dir, L"lwk", 0, path) == 0) {
      error = GetLastError();
    } else {
      handle = CreateFileW(
          path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (handle == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        DeleteFileW(path);
      }
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    errno = error == ERROR_DISK_FULL ? ENOSPC
            : error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY
                ? ENOENT
                : EACCES;
    return nullptr;
  }
  const int fd =
      _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* f = _fdopen(fd, "w+b");
  if (!f) _close(fd);
  return f;
#else
  const char* dir = std::getenv("TMPDIR");
  std::string path = dir && *dir ? dir : "/tmp";
  path += "/lanterwick-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0) return nullptr;
  unlink(path.c_str());
  std::FILE* f = fdopen(fd, "w+b");
  if (!f) {
    const int e = errno;
    close(fd);
    errno = e;
  }
  return f;
#endif
}

}  // namespace lanterwick

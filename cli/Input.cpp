#include "cli/Input.h"

#include <cerrno>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // keeps std::min and std::max usable
#endif
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace lanterwick {

#ifdef _WIN32
namespace {

HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

// ReadFile takes a DWORD count; reads are kept well below its limit.
DWORD ReadSize(std::size_t size) {
  constexpr std::size_t kMost = std::size_t{1} << 30;
  return static_cast<DWORD>(size < kMost ? size : kMost);
}

}  // namespace
#endif

Input::Input(std::FILE* file) : file_(file) {
#ifndef _WIN32
  // Reads go to the descriptor, to see short reads; streams without one
  // (memory streams) are read through stdio.
  fd_ = fileno(file);
  if (fd_ >= 0) {
    const off_t at = lseek(fd_, 0, SEEK_CUR);
    seekable_ = at >= 0;
    base_ = seekable_ ? static_cast<std::uint64_t>(at) : 0;
  }
#else
  // A pipe is read with ReadFile, which returns what has arrived, so that
  // an idle pipe is seen; stdio would wait for a whole block.
  fd_ = _fileno(file);
  if (fd_ >= 0) {
    const HANDLE handle = HandleOf(fd_);
    const DWORD type = handle == INVALID_HANDLE_VALUE ? FILE_TYPE_UNKNOWN
                                                      : GetFileType(handle);
    pipe_ = type == FILE_TYPE_PIPE;
    // Where the stream stands, its buffer taken into account.
    const __int64 at = type == FILE_TYPE_DISK ? _ftelli64(file) : -1;
    seekable_ = at >= 0;
    base_ = seekable_ ? static_cast<std::uint64_t>(at) : 0;
  }
#endif
}

std::ptrdiff_t Input::Read(char* data, std::size_t size, bool& idle) {
  idle = false;
#ifndef _WIN32
  if (fd_ >= 0) {
    std::size_t got = 0;
    // Fill the block while bytes are ready; a short read with nothing more
    // ready returns what there is.
    while (got < size) {
      const ssize_t n = read(fd_, data + got, size - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (got > 0) break;  // the error shows again on the next read
        return -1;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
      if (seekable_) continue;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 0) == 0) {
        idle = true;
        break;
      }
    }
    return static_cast<std::ptrdiff_t>(got);
  }
#else
  if (pipe_) {
    const HANDLE handle = HandleOf(fd_);
    std::size_t got = 0;
    while (got < size) {
      const std::size_t want = size - got;
      DWORD n = 0;
      if (!ReadFile(handle, data + got, ReadSize(want), &n, nullptr)) {
        // The writer closed its end: that is the end of the input.
        if (GetLastError() == ERROR_BROKEN_PIPE || got > 0) break;
        errno = EIO;
        return -1;
      }
      // Nothing read is the end, as the C runtime's read() takes it (wine
      // reports a closed pipe so).
      if (n == 0) break;
      got += n;
      DWORD ready = 0;
      if (!PeekNamedPipe(handle, nullptr, 0, nullptr, &ready, nullptr) ||
          ready == 0) {
        idle = true;
        break;
      }
    }
    return static_cast<std::ptrdiff_t>(got);
  }
#endif
  const std::size_t n = std::fread(data, 1, size, file_);
  if (n == 0 && std::ferror(file_)) return -1;
  return static_cast<std::ptrdiff_t>(n);
}

Utf8Annotator::Reread Input::Reread() const {
#ifndef _WIN32
  if (seekable_) {
    const int fd = fd_;
    const std::uint64_t base = base_;
    return [fd, base](std::uint64_t offset, char* data,
                      std::size_t size) -> std::ptrdiff_t {
      for (;;) {
        const ssize_t n =
            pread(fd, data, size, static_cast<off_t>(base + offset));
        if (n >= 0 || errno != EINTR) return n;
      }
    };
  }
#else
  if (seekable_) {
    const HANDLE handle = HandleOf(fd_);
    const std::uint64_t base = base_;
    return [handle, base](std::uint64_t offset, char* data,
                          std::size_t size) -> std::ptrdiff_t {
      // A read at an offset moves the file pointer under the C runtime's
      // buffer: it is put back.
      LARGE_INTEGER here{};
      if (!SetFilePointerEx(handle, LARGE_INTEGER{}, &here, FILE_CURRENT)) {
        errno = EIO;
        return -1;
      }
      const std::uint64_t at = base + offset;
      OVERLAPPED where{};
      where.Offset = static_cast<DWORD>(at);
      where.OffsetHigh = static_cast<DWORD>(at >> 32);
      DWORD n = 0;
      const BOOL read = ReadFile(handle, data, ReadSize(size), &n, &where);
      const DWORD error = read ? 0 : GetLastError();
      if (!SetFilePointerEx(handle, here, nullptr, FILE_BEGIN) ||
          (!read && error != ERROR_HANDLE_EOF)) {
        errno = EIO;
        return -1;
      }
      return read ? static_cast<std::ptrdiff_t>(n) : 0;
    };
  }
#endif
  return {};
}

}  // namespace lanterwick

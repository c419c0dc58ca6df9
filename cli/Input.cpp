#include "cli/Input.h"

#include <cerrno>

#ifndef _WIN32
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace lanterwick {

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
#endif
  return {};
}

}  // namespace lanterwick

#include "cli/Platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "text/Utf.h"
#endif

namespace lanterwick {

#ifdef _WIN32

namespace {

std::u16string ToUtf16(const wchar_t* text) {
  std::u16string out;
  for (; *text; ++text) out.push_back(static_cast<char16_t>(*text));
  return out;
}

UINT savedOutputCodePage = 0;
UINT savedInputCodePage = 0;

void RestoreConsole() {
  if (savedOutputCodePage != 0) SetConsoleOutputCP(savedOutputCodePage);
  if (savedInputCodePage != 0) SetConsoleCP(savedInputCodePage);
}

}  // namespace

std::FILE* OpenForReading(const std::string& utf8Name) {
  // The narrow file API takes the ANSI code page, which cannot name every
  // file; the wide one can.
  std::u16string name;
  if (!Utf8ToUtf16(utf8Name, name)) {
    errno = EINVAL;
    return nullptr;
  }
  const std::wstring wide(name.begin(), name.end());
  return _wfopen(wide.c_str(), L"rb");
}

bool WriteBytes(std::FILE* file, const char* data, std::size_t size,
                WriteFailure& failure) {
  // Straight to the system: the C runtime reports a pipe closed at the far
  // end as EINVAL, without always keeping the system's error.
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE || std::fflush(file) != 0) {
    failure.error = EBADF;
    return false;
  }
  while (size > 0) {
    const DWORD chunk =
        static_cast<DWORD>(size < (DWORD{1} << 30) ? size : DWORD{1} << 30);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr) || written == 0) {
      const DWORD error = GetLastError();
      failure.readerGone = error == ERROR_NO_DATA ||
                           error == ERROR_BROKEN_PIPE ||
                           error == ERROR_PIPE_NOT_CONNECTED;
      failure.error =
          failure.readerGone                                            ? EPIPE
          : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? ENOSPC
                                                                        : EIO;
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

void PrepareStandardStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  // Text mode would pass messages through the ANSI code page.
  _setmode(_fileno(stderr), _O_BINARY);
  // Buffered, so that a console gets whole UTF-8 sequences: the C++
  // runtime's printf writes an unbuffered stream one byte at a time, and a
  // console decodes each write apart. Annotation output bypasses the buffer
  // (WriteBytes), and both are flushed at exit.
  std::setvbuf(stdout, nullptr, _IOFBF, std::size_t{1} << 16);
  std::setvbuf(stderr, nullptr, _IOFBF, std::size_t{1} << 12);
  // A console shows our UTF-8 bytes through its output code page (often
  // 936 or 437): switch it to UTF-8 for this run and give it back after.
  DWORD mode;
  const bool console = GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
                       GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) ||
                       GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode);
  if (!console) return;
  savedOutputCodePage = GetConsoleOutputCP();
  savedInputCodePage = GetConsoleCP();
  SetConsoleOutputCP(CP_UTF8);
  SetConsoleCP(CP_UTF8);
  std::atexit(RestoreConsole);
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  args.reserve(static_cast<std::size_t>(argc));
  for (int i = 0; i < argc; ++i) args.push_back(Utf16ToUtf8(ToUtf16(argv[i])));
  // Messages name the program as users type it: some shells pass the full
  // path, C:\...\lanterwick-annotate.exe.
  if (!args.empty()) {
    std::string& name = args[0];
    const std::size_t slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    if (name.size() > 4 &&
        _stricmp(name.c_str() + name.size() - 4, ".exe") == 0)
      name.resize(name.size() - 4);
  }
  return args;
}

#else

std::FILE* OpenForReading(const std::string& utf8Name) {
  return std::fopen(utf8Name.c_str(), "rb");
}

bool WriteBytes(std::FILE* file, const char* data, std::size_t size,
                WriteFailure& failure) {
  if (std::fwrite(data, 1, size, file) == size) return true;
  failure.error = errno;
  failure.readerGone = failure.error == EPIPE;
  return false;
}

void PrepareStandardStreams() {
#ifdef SIGPIPE
  // A closed pipe shows up as EPIPE, which ends the run quietly.
  std::signal(SIGPIPE, SIG_IGN);
#endif
  // The annotator buffers output itself.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
}

#endif

}  // namespace lanterwick

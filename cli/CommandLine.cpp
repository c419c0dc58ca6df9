#include "cli/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "annotation/Utf8Annotator.h"
#include "cli/Platform.h"
#include "dictionary/CharTable.h"

#ifndef LANTERWICK_VERSION
#define LANTERWICK_VERSION "unknown"
#endif

namespace lanterwick {
namespace {

constexpr const char* kUsage =
    "Usage: %s [OPTION]... [FILE]...\n"
    "Annotate Chinese text with pinyin: for every line of each FILE (or of\n"
    "standard input when FILE is - or absent) write one line of readings,\n"
    "one parenthesised group per character, then the line itself.\n"
    "Input and output are UTF-8; output lines end in LF.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

struct Output {
  std::FILE* file;
  bool pipeClosed = false;
  int error = 0;
};

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
  const char* prog = args.empty() ? "lanterwick-annotate" : args[0].c_str();
  std::vector<std::string> files;
  bool onlyFiles = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "-h" || a == "--help") {
      std::fprintf(out, kUsage, prog);
      return std::fflush(out) == 0 ? 0 : 1;
    } else if (a == "-V" || a == "--version") {
      std::fprintf(out, "lanterwick-annotate %s\n", LANTERWICK_VERSION);
      return std::fflush(out) == 0 ? 0 : 1;
    } else {
      std::fprintf(err, "%s: unknown option '%s'\nTry '%s --help'.\n", prog,
                   a.c_str(), prog);
      return 2;
    }
  }
  if (files.empty()) files.push_back("-");

  Output output{out};
  Utf8Annotator annotator(CarriedTable(),
                          [&output](const char* p, std::size_t n) {
                            WriteFailure failure;
                            if (WriteBytes(output.file, p, n, failure))
                              return true;
                            output.error = failure.error;
                            output.pipeClosed = failure.readerGone;
                            return false;
                          });
  std::unique_ptr<char[]> buf(new char[std::size_t{1} << 20]);

  for (const std::string& name : files) {
    const bool isStdin = name == "-";
    const char* shown = isStdin ? "standard input" : name.c_str();
    std::FILE* f = isStdin ? in : OpenForReading(name);
    if (!f) {
      std::fprintf(err, "%s: cannot open %s: %s\n", prog, shown,
                   std::strerror(errno));
      return 1;
    }
    annotator.Begin();
    Utf8Annotator::Status status = Utf8Annotator::Status::kOk;
    std::size_t got;
    while (status == Utf8Annotator::Status::kOk &&
           (got = std::fread(buf.get(), 1, std::size_t{1} << 20, f)) > 0)
      status = annotator.Feed({buf.get(), got});
    const bool readFailed = std::ferror(f) != 0;
    const int readErrno = errno;
    if (!isStdin) std::fclose(f);
    if (status == Utf8Annotator::Status::kOk && !readFailed)
      status = annotator.End();

    switch (status) {
      case Utf8Annotator::Status::kOk:
        break;
      case Utf8Annotator::Status::kInvalidUtf8:
        // What was annotated before the bad byte is written; then stop.
        std::fflush(out);
        std::fprintf(
            err, "%s: %s: invalid UTF-8 at line %llu, byte offset %llu\n", prog,
            shown, static_cast<unsigned long long>(annotator.ErrorLine()),
            static_cast<unsigned long long>(annotator.ErrorOffset()));
        return 1;
      case Utf8Annotator::Status::kWriteFailed:
        if (output.pipeClosed) return 0;  // the reader has all it wanted
        std::fprintf(err, "%s: cannot write output: %s\n", prog,
                     std::strerror(output.error));
        return 1;
      case Utf8Annotator::Status::kSpillFailed:
        std::fprintf(err, "%s: cannot buffer an overlong line: %s\n", prog,
                     std::strerror(errno));
        return 1;
    }
    if (readFailed) {
      std::fprintf(err, "%s: cannot read %s: %s\n", prog, shown,
                   std::strerror(readErrno));
      return 1;
    }
  }
  if (std::fflush(out) != 0) {
    if (errno == EPIPE) return 0;
    std::fprintf(err, "%s: cannot write output: %s\n", prog,
                 std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace lanterwick

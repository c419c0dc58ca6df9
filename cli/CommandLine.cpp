#include "cli/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "annotation/Utf8Annotator.h"
#include "cli/FileIdentity.h"
#include "dictionary/CharTable.h"
#include "version/Version.h"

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

// --help and --version: text that did not reach its reader (a full disk, a
// closed descriptor) is a failure, not a success.
int WriteInfo(std::FILE* out, std::FILE* err, const char* prog,
              const char* format, const char* arg) {
  errno = 0;
  const bool ok = std::fprintf(out, format, arg) >= 0 &&
                  std::fflush(out) == 0 && !std::ferror(out);
  if (ok) return 0;
  const int error = errno;
  if (error == EPIPE) return 0;  // the reader has all it wanted
  std::fprintf(err, "%s: cannot write output: %s\n", prog,
               std::strerror(error ? error : EIO));
  return 1;
}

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
      return WriteInfo(out, err, prog, kUsage, prog);
    } else if (a == "-V" || a == "--version") {
      return WriteInfo(out, err, prog, "lanterwick-annotate %s\n",
                       kVersionText);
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
                            if (std::fwrite(p, 1, n, output.file) == n)
                              return true;
                            output.error = errno;
                            if (output.error == EPIPE) output.pipeClosed = true;
                            return false;
                          });
  std::unique_ptr<char[]> buf(new char[std::size_t{1} << 20]);
  const FileIdentity outputId = IdentifyFile(out);
  // As cat does: an input that cannot be used is reported and skipped, and
  // the run ends with status 1.
  int exitStatus = 0;

  for (const std::string& name : files) {
    const bool isStdin = name == "-";
    const char* shown = isStdin ? "standard input" : name.c_str();
    std::FILE* f = isStdin ? in : std::fopen(name.c_str(), "rb");
    if (!f) {
      std::fprintf(err, "%s: cannot open %s: %s\n", prog, shown,
                   std::strerror(errno));
      exitStatus = 1;
      continue;
    }
    if (IsOutputFile(IdentifyFile(f), outputId)) {
      std::fprintf(err, "%s: %s: input file is output file\n", prog, shown);
      if (!isStdin) std::fclose(f);
      exitStatus = 1;
      continue;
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
    // After a read error, what was read still gets its pairs.
    if (status == Utf8Annotator::Status::kOk) status = annotator.End();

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
      exitStatus = 1;
    }
  }
  if (std::fflush(out) != 0) {
    if (errno == EPIPE) return 0;
    std::fprintf(err, "%s: cannot write output: %s\n", prog,
                 std::strerror(errno));
    return 1;
  }
  return exitStatus;
}

}  // namespace lanterwick

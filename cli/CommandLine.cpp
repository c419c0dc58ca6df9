#include "cli/CommandLine.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "annotation/Utf8Annotator.h"
#include "cli/FileIdentity.h"
#include "cli/Input.h"
#include "cli/Platform.h"
#include "dictionary/CharTable.h"
#include "version/Version.h"

namespace lanterwick {
namespace {

constexpr const char* kUsage =
    "Usage: %s [OPTION]... [FILE]...\n"
    "Annotate Chinese text with pinyin: for every line of each FILE (or of\n"
    "standard input when FILE is - or absent) write one line of readings,\n"
    "one parenthesised group per character, then the line itself.\n"
    "Input and output are UTF-8; output lines end in LF. LF, CR, CR LF,\n"
    "U+2028 and U+2029 end a line.\n"
    "\n"
    "Readings (default: every reading of a character, in table order):\n"
    "      --ranked          every reading, the one that fits the context "
    "first\n"
    "      --best            only the reading that fits the context\n"
    "      --tone=STYLE      marks (zhōng, default), numbers (zhong1; ü as v,\n"
    "                        no digit for the neutral tone) or none (zhong)\n"
    "      --tone-change     with --ranked or --best: the changed tone of\n"
    "                        一 and 不 before another syllable (一个 yí gè)\n"
    "                        instead of the citation tone\n"
    "      --no-light-tone   with --ranked or --best: every syllable in a tone\n"
    "                        of its own (朋友 péng yǒu) instead of light where\n"
    "                        it is spoken light (朋友 péng you)\n"
    "      --format=FORMAT   groups (default: readings line, then the line) "
    "or\n"
    "                        ruby-html (an HTML page, each character with its\n"
    "                        readings above it; use with --best for one each)\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n";

// The value of `--name=VALUE` if `arg` is that option, else nullptr.
const char* OptionValue(const std::string& arg, std::string_view name) {
  if (arg.size() > name.size() + 1 && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=')
    return arg.c_str() + name.size() + 1;
  return nullptr;
}

struct Output {
  std::FILE* file;
  bool pipeClosed = false;
  int error = 0;
};

// --help and --version: text that did not reach its reader (a full disk, a
// closed descriptor) is a failure, not a success.
int WriteInfo(std::FILE* out, std::FILE* err, const char* prog,
              const char* format, const char* arg) {
  std::string text(
      static_cast<std::size_t>(std::snprintf(nullptr, 0, format, arg)), '\0');
  std::snprintf(text.data(), text.size() + 1, format, arg);
  WriteFailure failure;
  if (WriteBytes(out, text.data(), text.size(), failure)) {
    errno = 0;
    if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
    failure.error = errno ? errno : EIO;
    failure.readerGone = failure.error == EPIPE;
  }
  if (failure.readerGone) return 0;  // the reader has all it wanted
  std::fprintf(err, "%s: cannot write output: %s\n", prog,
               std::strerror(failure.error ? failure.error : EIO));
  return 1;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
  const char* prog = args.empty() ? "lanterwick-annotate" : args[0].c_str();
  std::vector<std::string> files;
  RenderOptions options;
  bool onlyFiles = false;
  auto badValue = [&](const std::string& a, const char* allowed) {
    std::fprintf(err,
                 "%s: invalid argument '%s' (allowed: %s)\nTry '%s --help'.\n",
                 prog, a.c_str(), allowed, prog);
    return 2;
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const char* value = nullptr;
    if (onlyFiles || a == "-" || a.empty() || a[0] != '-') {
      files.push_back(a);
    } else if (a == "--") {
      onlyFiles = true;
    } else if (a == "--ranked") {
      options.mode = ReadingMode::kRanked;
    } else if (a == "--best") {
      options.mode = ReadingMode::kBest;
    } else if (a == "--tone-change") {
      options.toneChange = true;
    } else if (a == "--no-light-tone") {
      options.lightTone = false;
    } else if ((value = OptionValue(a, "--tone"))) {
      const std::string_view v = value;
      if (v == "marks")
        options.tone = ToneStyle::kMarks;
      else if (v == "numbers")
        options.tone = ToneStyle::kNumbers;
      else if (v == "none")
        options.tone = ToneStyle::kNone;
      else
        return badValue(a, "--tone=marks, --tone=numbers, --tone=none");
    } else if ((value = OptionValue(a, "--format"))) {
      const std::string_view v = value;
      if (v == "groups")
        options.format = OutputFormat::kGroups;
      else if (v == "ruby-html")
        options.format = OutputFormat::kRubyHtml;
      else
        return badValue(a, "--format=groups, --format=ruby-html");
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
  Utf8Annotator annotator(
      CarriedTable(),
      [&output](const char* p, std::size_t n) {
        WriteFailure failure;
        if (WriteBytes(output.file, p, n, failure)) return true;
        output.error = failure.error;
        output.pipeClosed = failure.readerGone;
        return false;
      },
      options);
  constexpr std::size_t kChunk = std::size_t{1} << 20;
  std::unique_ptr<char[]> buf(new char[kChunk]);
  const FileIdentity outputId = IdentifyFile(out);
  // As cat does: an input that cannot be used is reported and skipped, and
  // the run ends with status 1.
  int exitStatus = 0;

  for (const std::string& name : files) {
    const bool isStdin = name == "-";
    const char* shown = isStdin ? "standard input" : name.c_str();
    std::FILE* f = isStdin ? in : OpenForReading(name);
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
    Input input(f);
    annotator.Begin(input.Reread());
    Utf8Annotator::Status status = Utf8Annotator::Status::kOk;
    std::ptrdiff_t got;
    bool idle = false;
    while (status == Utf8Annotator::Status::kOk &&
           (got = input.Read(buf.get(), kChunk, idle)) > 0) {
      status = annotator.Feed({buf.get(), static_cast<std::size_t>(got)});
      // Input that trickles in (tail -f) shows its pairs as they finish.
      if (idle && status == Utf8Annotator::Status::kOk) {
        status = annotator.FlushFinished();
        std::fflush(out);
      }
    }
    const bool readFailed = got < 0;
    const int readErrno = errno;
    if (status == Utf8Annotator::Status::kOk && !readFailed)
      status = annotator.End();
    if (!isStdin) std::fclose(f);

    switch (status) {
      case Utf8Annotator::Status::kOk:
        break;
      case Utf8Annotator::Status::kInvalidUtf8:
        // What was annotated before the bad byte is written; then stop.
        annotator.Close();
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
        annotator.Close();
        std::fprintf(
            err, "%s: cannot buffer a line of %llu bytes: %s\n", prog,
            static_cast<unsigned long long>(annotator.ErrorLineBytes()),
            std::strerror(annotator.ErrorNumber()));
        return 1;
      case Utf8Annotator::Status::kRereadFailed:
        annotator.Close();
        std::fprintf(err, "%s: cannot read %s again: %s\n", prog, shown,
                     std::strerror(annotator.ErrorNumber()));
        return 1;
    }
    if (readFailed) {
      std::fprintf(err, "%s: cannot read %s: %s\n", prog, shown,
                   std::strerror(readErrno));
      exitStatus = 1;
    }
  }
  if (annotator.Close() != Utf8Annotator::Status::kOk) {
    if (output.pipeClosed) return 0;
    std::fprintf(err, "%s: cannot write output: %s\n", prog,
                 std::strerror(output.error));
    return 1;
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

#include "cli/CommandLine.h"

#include <algorithm>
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

// What the arguments ask for.
struct Options {
  enum class Action { kAnnotate, kHelp, kVersion };
  Action action = Action::kAnnotate;
  RenderOptions render;
  std::vector<std::string> files;  // "-" is standard input
};

// A value an option takes by name.
template <typename T>
struct Named {
  std::string_view name;
  T value;
};

// Sets `field` to the value called `name`; false when none is.
template <typename T, std::size_t N>
bool Pick(std::string_view name, const Named<T> (&values)[N], T& field) {
  for (const Named<T>& v : values) {
    if (v.name == name) {
      field = v.value;
      return true;
    }
  }
  return false;
}

// One option of the command line: how it is written, what it sets and what
// --help says of it. An option is one row of kFlags.
struct Flag {
  // In --help before this option: a blank line, then this text if any.
  const char* heading = nullptr;
  const char* shortName = nullptr;  // "-h"
  const char* name = nullptr;       // "--tone"
  // Set for an option with a value (--tone=STYLE or --tone STYLE): its name
  // in --help, and the values it takes, for the message about a bad one.
  const char* valueName = nullptr;
  const char* allowed = nullptr;
  // Applies the option (and its value); false for a bad value.
  bool (*apply)(Options& options, std::string_view value) = nullptr;
  const char* help = nullptr;  // its lines in --help, '\n' between them
};

constexpr Flag kFlags[] = {
    {.heading =
         "Readings (default: every reading of a character, in table order):",
     .name = "--ranked",
     .apply =
         [](Options& o, std::string_view) {
           o.render.mode = ReadingMode::kRanked;
           return true;
         },
     .help = "every reading, the one that fits the context first"},
    {.name = "--best",
     .apply =
         [](Options& o, std::string_view) {
           o.render.mode = ReadingMode::kBest;
           return true;
         },
     .help = "only the reading that fits the context"},
    {.name = "--tone",
     .valueName = "STYLE",
     .allowed = "marks, numbers, none",
     .apply =
         [](Options& o, std::string_view v) {
           return Pick<ToneStyle>(v,
                                  {{"marks", ToneStyle::kMarks},
                                   {"numbers", ToneStyle::kNumbers},
                                   {"none", ToneStyle::kNone}},
                                  o.render.tone);
         },
     .help = "marks (zhōng, default), numbers (zhong1; ü as v,\n"
             "no digit for the neutral tone) or none (zhong)"},
    {.name = "--tone-change",
     .apply =
         [](Options& o, std::string_view) {
           o.render.toneChange = true;
           return true;
         },
     .help = "with --ranked or --best: the changed tone of\n"
             "一 and 不 before another syllable (一个 yí gè)\n"
             "instead of the citation tone; without either it\n"
             "changes nothing, and a warning says so"},
    {.name = "--no-light-tone",
     .apply =
         [](Options& o, std::string_view) {
           o.render.lightTone = false;
           return true;
         },
     .help = "with --ranked or --best: every syllable in a tone\n"
             "of its own (朋友 péng yǒu) instead of light where\n"
             "it is spoken light (朋友 péng you)"},
    {.name = "--format",
     .valueName = "FORMAT",
     .allowed = "groups, ruby-html",
     .apply =
         [](Options& o, std::string_view v) {
           return Pick<OutputFormat>(v,
                                     {{"groups", OutputFormat::kGroups},
                                      {"ruby-html", OutputFormat::kRubyHtml}},
                                     o.render.format);
         },
     .help = "groups (default: readings line, then the line) or\n"
             "ruby-html (an HTML page, each character with its\n"
             "readings above it; use with --best for one each)"},
    {.heading = "",
     .shortName = "-h",
     .name = "--help",
     .apply =
         [](Options& o, std::string_view) {
           o.action = Options::Action::kHelp;
           return true;
         },
     .help = "show this help and exit"},
    {.shortName = "-V",
     .name = "--version",
     .apply =
         [](Options& o, std::string_view) {
           o.action = Options::Action::kVersion;
           return true;
         },
     .help = "show the version and exit"},
};

constexpr char kAbout[] =
    "Annotate Chinese text with pinyin: for every line of each FILE (or of\n"
    "standard input when FILE is - or absent) write one line of readings,\n"
    "one parenthesised group per character, then the line itself.\n"
    "Input and output are UTF-8; output lines end in LF. LF, CR, CR LF,\n"
    "U+2028 and U+2029 end a line.\n";

// Where the descriptions of the options start in --help.
constexpr std::size_t kHelpColumn = 24;

std::string HelpText(const std::string& prog) {
  std::string text = "Usage: " + prog + " [OPTION]... [FILE]...\n" + kAbout;
  for (const Flag& flag : kFlags) {
    if (flag.heading) {
      text += '\n';
      if (*flag.heading) text += std::string(flag.heading) + '\n';
    }
    std::string left =
        flag.shortName ? std::string("  ") + flag.shortName + ", " : "      ";
    left += flag.name;
    if (flag.valueName) left += std::string("=") + flag.valueName;
    left.resize(std::max(left.size() + 2, kHelpColumn), ' ');
    text += left;
    for (const char c : std::string_view(flag.help)) {
      text += c;
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

// Messages to standard error, each a line naming the program.
struct Messages {
  std::string prog;
  std::FILE* err;

  void Say(const std::string& message) const {
    std::fprintf(err, "%s: %s\n", prog.c_str(), message.c_str());
  }
  // Bad usage: the message, a pointer to --help, and the exit status 2.
  int Usage(const std::string& message) const {
    Say(message);
    std::fprintf(err, "Try '%s --help'.\n", prog.c_str());
    return 2;
  }
};

const Flag* FindFlag(std::string_view written) {
  for (const Flag& flag : kFlags) {
    if (written == flag.name || (flag.shortName && written == flag.shortName))
      return &flag;
  }
  return nullptr;
}

// Reads the arguments into `options`. Returns 0, or the exit status of bad
// usage after saying what was wrong. --help and --version end the parsing
// where they stand.
int ParseArguments(const std::vector<std::string>& args, Options& options,
                   const Messages& messages) {
  bool onlyFiles = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (onlyFiles || arg == "-" || arg.empty() || arg[0] != '-') {
      options.files.push_back(arg);
      continue;
    }
    if (arg == "--") {
      onlyFiles = true;
      continue;
    }
    const std::size_t equals =
        arg.starts_with("--") ? arg.find('=') : std::string::npos;
    const Flag* flag = FindFlag(std::string_view(arg).substr(0, equals));
    if (!flag) return messages.Usage("unknown option '" + arg + "'");
    const std::string name = flag->name;
    std::string_view value;
    if (!flag->valueName) {
      if (equals != std::string::npos)
        return messages.Usage("option '" + name + "' takes no value");
    } else if (equals != std::string::npos) {
      value = std::string_view(arg).substr(equals + 1);
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      std::string message = "option '" + name + "' needs a " + flag->valueName;
      if (flag->allowed) message += std::string(" (") + flag->allowed + ")";
      return messages.Usage(message);
    }
    if (!flag->apply(options, value)) {
      std::string message =
          "invalid argument '" + std::string(value) + "' for '" + name + "'";
      if (flag->allowed)
        message += std::string(" (allowed: ") + flag->allowed + ")";
      return messages.Usage(message);
    }
    if (options.action != Options::Action::kAnnotate) return 0;
  }
  if (options.files.empty()) options.files.push_back("-");
  return 0;
}

// The annotation's destination. Every write goes through it, and a failure
// to write is reported in one place, Failed().
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}

  std::FILE* File() const { return file_; }

  bool Write(const char* data, std::size_t size) {
    return WriteBytes(file_, data, size, failure_);
  }
  bool Write(const std::string& text) {
    return Write(text.data(), text.size());
  }

  // Hands on what the stream holds; false when that or an earlier write to
  // the stream failed.
  bool Flush() {
    errno = 0;
    if (std::fflush(file_) == 0 && !std::ferror(file_)) return true;
    if (errno != 0 || failure_.error == 0) {
      failure_.error = errno != 0 ? errno : EIO;
      failure_.readerGone = failure_.error == EPIPE;
    }
    return false;
  }

  // The exit status after a failed write: 0 when the reader went away (it
  // has all it wanted), else 1 with a message.
  int Failed(const Messages& messages) const {
    if (failure_.readerGone) return 0;
    messages.Say(std::string("cannot write output: ") +
                 std::strerror(failure_.error != 0 ? failure_.error : EIO));
    return 1;
  }

 private:
  std::FILE* file_;
  WriteFailure failure_;
};

// --help and --version: text that did not reach its reader (a full disk, a
// closed descriptor) is a failure, not a success.
int WriteInfo(Output& output, const std::string& text,
              const Messages& messages) {
  if (output.Write(text) && output.Flush()) return 0;
  return output.Failed(messages);
}

// One named input, or standard input; a named one is closed at the end.
class OpenInput {
 public:
  OpenInput(const std::string& name, std::FILE* standardInput)
      : isStdin_(name == "-"),
        shown_(isStdin_ ? "standard input" : name),
        file_(isStdin_ ? standardInput : OpenForReading(name)) {}
  ~OpenInput() {
    if (file_ && !isStdin_) std::fclose(file_);
  }
  OpenInput(const OpenInput&) = delete;
  OpenInput& operator=(const OpenInput&) = delete;

  std::FILE* File() const { return file_; }
  // How messages name it.
  const std::string& Shown() const { return shown_; }

 private:
  bool isStdin_;
  std::string shown_;
  std::FILE* file_;
};

constexpr std::size_t kChunk = std::size_t{1} << 20;

// Feeds one input through the annotator to its end or to the first
// failure. `readError` is the errno of a read that failed, else 0.
Utf8Annotator::Status FeedInput(std::FILE* file, Utf8Annotator& annotator,
                                Output& output, char* buffer, int& readError) {
  Input input(file);
  annotator.Begin(input.Reread());
  Utf8Annotator::Status status = Utf8Annotator::Status::kOk;
  std::ptrdiff_t got = 0;
  bool idle = false;
  while (status == Utf8Annotator::Status::kOk &&
         (got = input.Read(buffer, kChunk, idle)) > 0) {
    status = annotator.Feed({buffer, static_cast<std::size_t>(got)});
    // Input that trickles in (tail -f) shows its pairs as they finish; a
    // failure to flush shows at the end.
    if (idle && status == Utf8Annotator::Status::kOk) {
      status = annotator.FlushFinished();
      output.Flush();
    }
  }
  readError = got < 0 ? errno : 0;
  if (status == Utf8Annotator::Status::kOk && got == 0)
    status = annotator.End();
  return status;
}

// Annotates every input in turn. As cat does, an input that cannot be used
// is reported and skipped, and the run ends with status 1.
int AnnotateInputs(const Options& options, std::FILE* standardInput,
                   Output& output, const Messages& messages) {
  Utf8Annotator annotator(
      CarriedTable(),
      [&output](const char* p, std::size_t n) { return output.Write(p, n); },
      options.render);
  const std::unique_ptr<char[]> buffer(new char[kChunk]);
  const FileIdentity outputId = IdentifyFile(output.File());
  int exitStatus = 0;
  bool annotated = false;  // an input got as far as the annotator
  for (const std::string& name : options.files) {
    OpenInput input(name, standardInput);
    const std::string& shown = input.Shown();
    if (!input.File()) {
      messages.Say("cannot open " + shown + ": " + std::strerror(errno));
      exitStatus = 1;
      continue;
    }
    if (IsOutputFile(IdentifyFile(input.File()), outputId)) {
      messages.Say(shown + ": input file is output file");
      exitStatus = 1;
      continue;
    }
    annotated = true;
    int readError = 0;
    switch (
        FeedInput(input.File(), annotator, output, buffer.get(), readError)) {
      case Utf8Annotator::Status::kOk:
        break;
      case Utf8Annotator::Status::kInvalidUtf8:
        // What was annotated before the bad byte is written; then stop.
        annotator.Close();
        output.Flush();
        messages.Say(shown + ": invalid UTF-8 at line " +
                     std::to_string(annotator.ErrorLine()) + ", byte offset " +
                     std::to_string(annotator.ErrorOffset()));
        return 1;
      case Utf8Annotator::Status::kWriteFailed:
        return output.Failed(messages);
      case Utf8Annotator::Status::kSpillFailed:
        annotator.Close();
        messages.Say("cannot buffer a line of " +
                     std::to_string(annotator.ErrorLineBytes()) +
                     " bytes: " + std::strerror(annotator.ErrorNumber()));
        return 1;
      case Utf8Annotator::Status::kRereadFailed:
        annotator.Close();
        messages.Say("cannot read " + shown +
                     " again: " + std::strerror(annotator.ErrorNumber()));
        return 1;
    }
    if (readError != 0) {
      messages.Say("cannot read " + shown + ": " + std::strerror(readError));
      exitStatus = 1;
    }
  }
  // An output that every input was refused for gets nothing, not even an
  // empty page.
  if (annotated && annotator.Close() != Utf8Annotator::Status::kOk)
    return output.Failed(messages);
  if (!output.Flush()) return output.Failed(messages);
  return exitStatus;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::FILE* in, std::FILE* out,
           std::FILE* err) {
  const Messages messages{args.empty() ? "lanterwick-annotate" : args[0], err};
  Options options;
  if (const int status = ParseArguments(args, options, messages); status != 0)
    return status;
  Output output(out);
  switch (options.action) {
    case Options::Action::kHelp:
      return WriteInfo(output, HelpText(messages.prog), messages);
    case Options::Action::kVersion:
      return WriteInfo(
          output, std::string("lanterwick-annotate ") + kVersionText + "\n",
          messages);
    case Options::Action::kAnnotate:
      break;
  }
  // Every reading of a character in table order has no changed tone to
  // show: an option that changes nothing says so rather than pass silently.
  if (options.render.toneChange && options.render.mode == ReadingMode::kAll)
    messages.Say(
        "warning: --tone-change changes nothing without --ranked or --best");
  if (!options.render.lightTone && options.render.mode == ReadingMode::kAll)
    messages.Say(
        "warning: --no-light-tone changes nothing without --ranked or --best");
  return AnnotateInputs(options, in, output, messages);
}

}  // namespace lanterwick

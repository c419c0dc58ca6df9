#include "cli/WordLists.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "choice/UserWordsPath.h"
#include "cli/Platform.h"

namespace lanterwick {
namespace {

std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

enum class Read { kOk, kMissing, kFailed };

// The bytes of a list, at most one more than a list may hold (so that
// ParseUserWords refuses a larger one); `why` says what went wrong. A list
// named on the command line may be a pipe (--words <(grep … list)); the
// default list, read at every start, must be a file: a pipe left there
// would hold every run.
Read ReadList(const std::string& name, bool fileOnly, std::string& bytes,
              std::string& why) {
  std::error_code ec;
  const auto status = std::filesystem::status(PathOf(name), ec);
  if (std::filesystem::is_directory(status)) {
    why = "is a directory, not a word list";
    return Read::kFailed;
  }
  if (fileOnly && std::filesystem::exists(status) &&
      !std::filesystem::is_regular_file(status)) {
    why = "is not a regular file, not a word list";
    return Read::kFailed;
  }
  std::FILE* f = OpenForReading(name);
  if (!f) {
    const int error = errno;
    why = std::string("cannot open: ") + std::strerror(error);
    return error == ENOENT ? Read::kMissing : Read::kFailed;
  }
  // Read in place, a file's size at a time (one byte more, to see it end
  // or grow), up to one byte past the most a list may hold.
  std::size_t chunk = std::size_t{1} << 16;
  if (std::filesystem::is_regular_file(status)) {
    const auto size = std::filesystem::file_size(PathOf(name), ec);
    if (!ec) chunk = std::min<std::uintmax_t>(size, kUserWordsMaxBytes) + 1;
  }
  std::size_t got;
  do {
    const std::size_t had = bytes.size();
    bytes.resize(had + chunk);
    got = std::fread(bytes.data() + had, 1, chunk, f);
    bytes.resize(had + got);
  } while (got == chunk && bytes.size() <= kUserWordsMaxBytes);  // else the end
  const bool failed = std::ferror(f) != 0;
  const int error = errno;
  std::fclose(f);
  if (failed) {
    why = std::string("cannot read: ") + std::strerror(error ? error : EIO);
    return Read::kFailed;
  }
  return Read::kOk;
}

}  // namespace

WordListStatus LoadWordLists(
    const std::string& defaultList, const std::vector<std::string>& lists,
    UserWords& words, const std::function<void(const std::string&)>& say) {
  WordListStatus status;
  auto load = [&](const std::string& name, bool optional) {
    std::string bytes, why;
    const Read read = ReadList(name, optional, bytes, why);
    if (read == Read::kMissing && optional) return;
    if (read != Read::kOk) {
      say(name + ": " + why);
      status.failed = true;
      return;
    }
    const UserWordList list = words.Read(bytes);
    for (const UserWordProblem& p : list.problems) say(FormatProblem(name, p));
    if (!list.problems.empty() &&
        list.problems[0].fault == UserWordFault::kTooLarge)
      status.failed = true;
    if (list.skipped > 0) status.skippedLines = true;
  };
  if (!defaultList.empty()) load(defaultList, true);
  for (const std::string& name : lists) load(name, false);
  return status;
}

std::string WordListHelp() {
  const std::string defaultList = DefaultUserWordsPath();
  return "\n"
         "A word list is UTF-8 text, one entry a line: the word, a TAB, then\n"
         "one reading per character, with tone marks or numbers (曾国藩\n"
         "zēng guó fān, or zeng1 guo2 fan1; v for ü, 5 for the neutral tone).\n"
         "\"#\" starts a comment. A reading the table lacks is allowed. The\n"
         "window's \"记住这个读音…\" writes the default list, which is read\n"
         "when present:\n  " +
         (defaultList.empty() ? std::string("(none: APPDATA is not set)")
                              : defaultList) +
         "\n"
         "A bad line is reported on standard error as FILE:LINE: reason and\n"
         "skipped; the rest of the list is used.\n"
         "\n"
         "Exit status: 0 done; 1 an input, the output or a word list could\n"
         "not be used; 2 bad usage; 3 done, but lines of a word list were\n"
         "skipped.\n";
}

}  // namespace lanterwick

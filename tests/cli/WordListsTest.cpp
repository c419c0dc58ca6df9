// Word lists on the command line: --words, the default list, bad lines and
// lists that cannot be used, and the exit status that tells of them. In
// process and portable, so the Windows build runs these too.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "choice/UserWords.h"
#include "choice/UserWordsPath.h"
#include "tests/cli/RunInProcess.h"

namespace {

namespace fs = std::filesystem;
using namespace lanterwick::test;

// Sets an environment variable for the life of the object.
class EnvIs {
 public:
  // Copies the old value into old_ before Set runs, since the pointer getenv returns may not stay
  // valid once setenv changes the environment; had_ tells an unset variable from one that was set.
  EnvIs(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    Set(name_, value.c_str());
  }
  // Puts back the value seen at construction, or removes the variable if there was none, so no
  // test leaves its directory in the environment for the next.
  ~EnvIs() {
    if (had_)
      Set(name_, old_.c_str());
    else
      Unset(name_);
  }
  // Not copyable: two objects would each restore the same variable, and the second would undo the
  // first.
  EnvIs(const EnvIs&) = delete;
  EnvIs& operator=(const EnvIs&) = delete;

 private:
#ifdef _WIN32
  static void Set(const char* name, const char* value) {
    _putenv_s(name, value);
  }
  // With the MSVC runtime, an empty value given to _putenv_s removes the variable.
  static void Unset(const char* name) { _putenv_s(name, ""); }
#else
  static void Set(const char* name, const char* value) {
    setenv(name, value, 1);
  }
  static void Unset(const char* name) { unsetenv(name); }
#endif
  // Points at the caller's string without copying it, so the name must outlive the object; the
  // fixture passes string literals.
  const char* name_;
  std::string old_;
  bool had_ = false;
};

class WordLists : public ::testing::Test {
 protected:
  // Names the directory by a random number and the steady clock's count so that parallel or
  // repeated runs do not collide, then points the platform's data-home variable at it so
  // DefaultUserWordsPath resolves inside it.
  void SetUp() override {
    std::random_device random;
    dir_ = fs::temp_directory_path() /
           ("lanterwick-words-" + std::to_string(random()) + "-" +
            std::to_string(
                std::chrono::steady_clock::now().time_since_epoch().count()));
    // "folder" exists only for the case that passes a directory to --words.
    fs::create_directories(dir_ / "folder");
    // The default list's directory lives under the fixture directory.
#if defined(_WIN32)
    env_ = std::make_unique<EnvIs>("APPDATA", dir_.string());
#elif defined(__APPLE__)
    env_ = std::make_unique<EnvIs>("HOME", dir_.string());
#else
    env_ = std::make_unique<EnvIs>("XDG_DATA_HOME", dir_.string());
#endif
    Write("names.txt", "曾国藩\tzēng guó fān\n单\tshan4\n");
    Write("mixed.txt", "# a comment\n银行\tyin2\n行\txing1\n长\tzhx3\n");
    Write("later.txt", "单\tchan2\n");
    // 单\tshan4 in GB18030 around a line in UTF-8.
    Write("gb.txt", "\xB5\xA5\tshan4\n银行\tyín xíng\n\xB5\xA5\tshan4\n");
  }
  // Restores the environment before deleting the directory; the error_code overload keeps a failed
  // removal from throwing out of TearDown.
  void TearDown() override {
    env_.reset();
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  // Creates the parent directories first, since a fresh fixture has none under the default path.
  void WriteDefault(const std::string& bytes) {
    const fs::path path = fs::path(lanterwick::DefaultUserWordsPath());
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Path(const std::string& name) { return (dir_ / name).string(); }
  // "@name" in an argument, or after its "=", stands for the file `name`.
  std::vector<std::string> Args(std::vector<std::string> args) {
    // For example, "--words=@later.txt" has '@' at 8 after '=', giving "--words=" followed by
    // dir_/later.txt; "@names.txt" becomes the full path; an '@' anywhere else is left as it is.
    for (std::string& a : args) {
      const std::size_t at = a.find('@');
      if (at != std::string::npos && (at == 0 || a[at - 1] == '='))
        a = a.substr(0, at) + Path(a.substr(at + 1));
    }
    return args;
  }

  fs::path dir_;
  std::unique_ptr<EnvIs> env_;
};

TEST_F(WordLists, DefaultPathLiesUnderTheFixture) {
  const std::string path = lanterwick::DefaultUserWordsPath();
  EXPECT_EQ(fs::path(path), dir_ / "Ombrelin" / "Lanterwick" / "words.txt")
      << path;
}

// Each case gives the expected exit status and, in order, pieces of stderr, so the same table
// covers clean runs, warnings and failures.
TEST_F(WordLists, Cases) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string in, out;
    int status;
    std::vector<std::string> err;  // parts of the messages, in order
  };
  const Case cases[] = {
      {"a list's words come first",
       {"--best", "--words", "@names.txt"},
       "曾国藩单\n",
       "(zēng)(guó)(fān)(shàn)\n曾国藩单\n",
       0,
       {}},
      {"a later list wins",
       {"--best", "--words", "@names.txt", "--words=@later.txt"},
       "单\n",
       "(chán)\n单\n",
       0,
       {}},
      {"bad lines are reported and skipped, the rest used: status 3",
       {"--ranked", "--words", "@mixed.txt"},
       "行\n",
       "(xīng,xíng,háng,héng)\n行\n",
       3,
       {"mixed.txt:2: '银行' has 2 characters but 1 reading",
        "mixed.txt:4: 'zhx3' is not a pinyin syllable"}},
      {"a missing list: status 1, the others still used",
       {"--best", "--words", "@none.txt", "--words", "@names.txt"},
       "单\n",
       "(shàn)\n单\n",
       1,
       {"none.txt: cannot open: "}},
      {"a list saved as GB18030: each line said, the UTF-8 one used",
       {"--best", "--words", "@gb.txt"},
       "银行单\n",
       "(yín)(xíng)(dān)\n银行单\n",
       3,
       {"gb.txt:1: not valid UTF-8 (a word list is saved as UTF-8)",
        "gb.txt:3: not valid UTF-8"}},
      {"a directory",
       {"--best", "--words", "@folder"},
       "单\n",
       "(dān)\n单\n",
       1,
       {"folder: is a directory, not a word list"}},
      {"every reading in table order: a list changes nothing, and says so",
       {"--words", "@names.txt"},
       "单\n",
       "(dān,chán,shàn)\n单\n",
       0,
       {"warning: --words changes nothing without --ranked or --best"}},
  };
  for (const Case& c : cases) {
    const Result r = RunInProcess(Args(c.args), c.in);
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.status, c.status) << c.what;
    // The search for each part starts after the previous match, so the parts must appear in the
    // order listed; a missing part leaves from unchanged, and later parts are still looked for.
    std::size_t from = 0;
    for (const std::string& part : c.err) {
      const std::size_t at = r.err.find(part, from);
      EXPECT_NE(at, std::string::npos) << c.what << ": " << r.err;
      if (at != std::string::npos) from = at + part.size();
    }
    // A case that lists no messages demands a silent stderr, which catches stray warnings.
    if (c.err.empty()) {
      EXPECT_EQ(r.err, "") << c.what;
    }
  }
}

TEST_F(WordLists, DefaultListIsReadWhenPresent) {
  // Missing: no message, nothing changes.
  Result r = RunInProcess({"--best"}, "银行\n");
  EXPECT_EQ(r.out, "(yín)(háng)\n银行\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");

  WriteDefault("银行\tyín xíng\n");
  r = RunInProcess({"--best"}, "银行\n");
  EXPECT_EQ(r.out, "(yín)(xíng)\n银行\n");
  EXPECT_EQ(r.status, 0);
  // --words after it wins; --no-user-words leaves it out.
  Write("bank.txt", "银行\tyín héng\n");
  r = RunInProcess(Args({"--best", "--words", "@bank.txt"}), "银行\n");
  EXPECT_EQ(r.out, "(yín)(héng)\n银行\n");
  r = RunInProcess({"--best", "--no-user-words"}, "银行\n");
  EXPECT_EQ(r.out, "(yín)(háng)\n银行\n");
  // A default list that is a directory is reported, not skipped silently.
  fs::remove(lanterwick::DefaultUserWordsPath());
  fs::create_directories(lanterwick::DefaultUserWordsPath());
  r = RunInProcess({"--best"}, "银行\n");
  EXPECT_EQ(r.out, "(yín)(háng)\n银行\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is a directory"), std::string::npos) << r.err;
#ifndef _WIN32
  // Nor is a pipe waited on: it would hold every run.
  fs::remove(lanterwick::DefaultUserWordsPath());
  // Opening a FIFO for reading would block until a writer came, so this run returning at all shows
  // the default list is checked before it is opened.
  ASSERT_EQ(::mkfifo(lanterwick::DefaultUserWordsPath().c_str(), 0600), 0);
  r = RunInProcess({"--best"}, "银行\n");
  EXPECT_EQ(r.out, "(yín)(háng)\n银行\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is not a regular file"), std::string::npos) << r.err;
#endif
}

// The list holds one valid line and then (kUserWordsMaxBytes >> 20) + 1 blocks of 1 MiB newlines,
// which always passes the limit; with a 16 MiB limit, k runs from 0 to 16, giving 17 blocks. The
// output (dān) shows that the valid first line is not used either.
TEST_F(WordLists, OversizedListIsRefusedWhole) {
  {
    std::ofstream big(dir_ / "big.txt", std::ios::binary);
    big << "单\tshan4\n";
    const std::string block(1 << 20, '\n');
    for (std::size_t k = 0; k <= lanterwick::kUserWordsMaxBytes >> 20; ++k)
      big << block;
  }
  const Result r =
      RunInProcess(Args({"--best", "--words", "@big.txt"}), "单\n");
  EXPECT_EQ(r.out, "(dān)\n单\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("big.txt: larger than 16 MB"), std::string::npos)
      << r.err;
}

}  // namespace

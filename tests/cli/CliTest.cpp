// Runs lanterwick-annotate as a process, as users and scripts do.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out, err;
};

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lanterwick-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // `args` is shell text; every path in it comes from Write().
  Result Run(const std::string& args, const std::string& stdinText = "") {
    const std::string in = Write("stdin", stdinText);
    const std::string cmd = std::string("'") + ANNOTATE_EXE + "' " + args +
                            " <'" + in + "' >'" + (dir_ / "out").string() +
                            "' 2>'" + (dir_ / "err").string() + "'";
    const int raw = std::system(cmd.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Read(dir_ / "out"),
            Read(dir_ / "err")};
  }

  fs::path dir_;
};

// Single-quoted for the shell (our paths hold no quote).
std::string Q(const std::string& path) {
  std::string q = "'";
  q += path;
  q += "' ";
  return q;
}

const std::string kSample = "钓鱼岛是中国的领土和主权\r\n神圣不可侵犯\r\n";

std::size_t CountGroups(const std::string& readings) {
  std::size_t n = 0;
  for (char c : readings) n += c == '(';
  return n;
}

TEST_F(Cli, AnnotatesStandardInputWithLfLineEnds) {
  const Result r = Run("", "\xEF\xBB\xBF" + kSample);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  std::istringstream lines(r.out);
  std::string readings1, echo1, readings2, echo2, rest;
  std::getline(lines, readings1);
  std::getline(lines, echo1);
  std::getline(lines, readings2);
  std::getline(lines, echo2);
  EXPECT_FALSE(std::getline(lines, rest));
  EXPECT_EQ(echo1, "钓鱼岛是中国的领土和主权");
  EXPECT_EQ(echo2, "神圣不可侵犯");
  EXPECT_EQ(CountGroups(readings1), 12u);
  EXPECT_EQ(readings1.find("()"), std::string::npos) << readings1;
  EXPECT_EQ(readings2.rfind("(shén)(shèng)(bù)", 0), 0u) << readings2;
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
}

TEST_F(Cli, ReadsNamedFilesInOrderAndDashAsStdin) {
  const std::string a = Write("a.txt", "中");
  const std::string b = Write("b.txt", "国\n");
  const Result r = Run(Q(a) + "- " + Q(b), "和\n");
  EXPECT_EQ(r.status, 0);
  std::istringstream lines(r.out);
  std::string l;
  std::string echoes;
  for (int i = 0; std::getline(lines, l); ++i)
    if (i % 2) echoes += l + "|";
  EXPECT_EQ(echoes, "中|和|国|");
}

TEST_F(Cli, InvalidUtf8NamesFileLineAndOffset) {
  const std::string bad = Write("bad.txt", "中国\n和\xC3\x28\n");
  const Result r = Run(Q(bad));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(bad + ": invalid UTF-8 at line 2, byte offset 10"),
            std::string::npos)
      << r.err;
  // The lines before the bad one are not lost.
  EXPECT_EQ(r.out.find("中国\n"), r.out.find('\n') + 1) << r.out;

  const Result s = Run("", "\x80");
  EXPECT_EQ(s.status, 1);
  EXPECT_NE(
      s.err.find("standard input: invalid UTF-8 at line 1, byte offset 0"),
      std::string::npos)
      << s.err;
}

TEST_F(Cli, MissingFileGivesTheSystemsReason) {
  const Result r = Run(Q((dir_ / "nope.txt").string()));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("nope.txt: No such file or directory"),
            std::string::npos)
      << r.err;
  const Result d = Run(Q(dir_.string()));
  EXPECT_EQ(d.status, 1);
  EXPECT_NE(d.err.find("Is a directory"), std::string::npos) << d.err;
}

TEST_F(Cli, HelpVersionAndBadOptions) {
  const Result help = Run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage:"), std::string::npos);
  const Result version = Run("--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "lanterwick-annotate 1.01\n");
  const Result bad = Run("--frobnicate");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("unknown option '--frobnicate'"), std::string::npos);
  // After "--" a name that looks like an option is a file.
  const std::string odd = Write("-x", "中\n");
  const Result dash = Run("-- " + Q(odd));
  EXPECT_EQ(dash.status, 0);
  EXPECT_NE(dash.out.find("中"), std::string::npos);
}

TEST_F(Cli, ClosedOutputPipeEndsQuietly) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += kSample;
  const std::string in = Write("big.txt", big);
  const std::string cmd =
      "bash -c \"'" + std::string(ANNOTATE_EXE) + "' '" + in + "' 2>'" +
      (dir_ / "err").string() +
      "' | head -c 100 >/dev/null; exit \\${PIPESTATUS[0]}\"";
  const int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_EQ(Read(dir_ / "err"), "");
}

}  // namespace

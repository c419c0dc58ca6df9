// The real lanterwick-annotate started through the shell, for what only a
// process shows: pipes, a reader that goes away, a full device, and a shell
// redirection onto an input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class CliProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("lanterwick-cli-process-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs `script` in bash with $A naming the annotator and the working
  // directory in the fixture directory; its stderr goes to the file "err".
  // Returns the script's exit status.
  int Shell(const std::string& script) {
    const std::string path = Write("script.sh", script);
    const std::string cmd = "cd '" + dir_.string() + "' && A='" + ANNOTATE_EXE +
                            "' bash '" + path + "' 2>err";
    const int raw = std::system(cmd.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }

  fs::path dir_;
};

TEST_F(CliProcess, StreamsFromPipeToPipe) {
  EXPECT_EQ(Shell("printf '国\\r\\n人' | \"$A\" | cat >out\n"
                  "exit ${PIPESTATUS[1]}\n"),
            0);
  EXPECT_EQ(Read("out"), "(guó)\n国\n(rén)\n人\n");
  EXPECT_EQ(Read("err"), "");
}

TEST_F(CliProcess, ClosedOutputPipeEndsQuietly) {
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "钓鱼岛是中国的领土和主权\r\n";
  Write("big.txt", big);
  EXPECT_EQ(Shell("\"$A\" big.txt | head -c 100 >/dev/null\n"
                  "exit ${PIPESTATUS[0]}\n"),
            0);
  EXPECT_EQ(Read("err"), "");
}

// Help and version once reported success when /dev/full swallowed them.
TEST_F(CliProcess, HelpAndVersionToAFullDeviceFail) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* flag : {"--help", "--version"}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(Shell(std::string("\"$A\" ") + flag + " >/dev/full\n"), 1);
    EXPECT_EQ(Read("err"), std::string(ANNOTATE_EXE) +
                               ": cannot write output: No space left on "
                               "device\n");
  }
}

// `f >> f` once grew f by gigabytes: the input that is the output is
// refused, the other inputs still annotated, and f only gains their pairs.
TEST_F(CliProcess, AppendingToAnInputIsRefused) {
  Write("f", "国\n");
  Write("g", "人\n");
  EXPECT_EQ(Shell("\"$A\" f g >>f\n"), 1);
  EXPECT_EQ(Read("err"),
            std::string(ANNOTATE_EXE) + ": f: input file is output file\n");
  EXPECT_EQ(Read("f"), "国\n(rén)\n人\n");

  EXPECT_EQ(Shell("\"$A\" <g >>g\n"), 1);
  EXPECT_EQ(Read("err"), std::string(ANNOTATE_EXE) +
                             ": standard input: input file is output file\n");
  EXPECT_EQ(Read("g"), "人\n");
}

// The programs once carried a UTF-8 copy of the table (721 KB) beside the
// UTF-16 one they load, for tests alone.
TEST(CliBinary, CarriesNoUtf8CopyOfTheTable) {
  std::ifstream table(TABLE_TXT, std::ios::binary);
  std::string head(200, '\0');
  ASSERT_TRUE(
      table.read(head.data(), static_cast<std::streamsize>(head.size())));
  std::ifstream exe(ANNOTATE_EXE, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(exe), {}};
  ASSERT_GT(bytes.size(), 100000u);
  EXPECT_EQ(bytes.find(head), std::string::npos);
}

}  // namespace

// The reading, tone and format options, and how the command line reads its
// input: pairs out as soon as a pipe idles, overlong lines read again from a
// file or spilled to TMPDIR for a pipe.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CommandLine.h"
#include "tests/TempDirIs.h"
#include "tests/cli/RunInProcess.h"

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>
#endif

namespace lanterwick {
namespace {

using test::ReadAll;
using test::Result;
using test::RunInProcess;

TEST(CommandLineOptions, ModesTonesAndFormats) {
  const struct {
    std::vector<std::string> args;
    std::string in, out;
  } cases[] = {
      {{}, "行长\n", "(xíng,háng,héng)(zhǎng,cháng)\n行长\n"},
      {{"--ranked"}, "行长\n", "(háng,xíng,héng)(zhǎng,cháng)\n行长\n"},
      {{"--best"}, "行长\n", "(háng)(zhǎng)\n行长\n"},
      {{"--best", "--tone=numbers"}, "女绿\n", "(nv3)(lv4)\n女绿\n"},
      {{"--tone=none"}, "女绿", "(nü)(lü,lu)\n女绿\n"},
      {{"--best", "--tone-change"},
       "一个不是\n",
       "(yí)(gè)(bú)(shì)\n一个不是\n"},
      {{"--best"}, "一个不是\n", "(yī)(gè)(bù)(shì)\n一个不是\n"},
      {{"--tone-change"}, "不\n", "(bù)\n不\n"},  // the all mode never changes
      // Light syllables in the context modes, unless asked for full tones.
      {{"--best"}, "孩子看不见\n", "(hái)(zi)(kàn)(bù)(jiàn)\n孩子看不见\n"},
      {{"--best", "--tone-change"},
       "孩子看不见\n",
       "(hái)(zi)(kàn)(bu)(jiàn)\n孩子看不见\n"},
      {{"--best", "--tone=numbers"}, "孩子\n", "(hai2)(zi)\n孩子\n"},
      {{"--ranked"}, "过\n去过\n", "(guò,guō)\n过\n(qù)(guo,guō)\n去过\n"},
      {{"--best", "--no-light-tone", "--tone-change"},
       "孩子看不见\n",
       "(hái)(zǐ)(kàn)(bú)(jiàn)\n孩子看不见\n"},
      {{"--no-light-tone"}, "子\n", "(zǐ)\n子\n"},
      // Shift+Enter's separator ends a line here as in the window.
      {{}, "中\u2028国", "(zhōng,zhòng)\n中\n(guó)\n国\n"},
      {{"--best", "--", "-"}, "国", "(guó)\n国\n"},
  };
  for (const auto& c : cases) {
    const Result r = RunInProcess(c.args, c.in);
    EXPECT_EQ(r.status, 0) << c.in;
    EXPECT_EQ(r.out, c.out) << c.in;
    EXPECT_EQ(r.err, "") << c.in;
  }
}

TEST(CommandLineOptions, RubyHtmlIsACompletePage) {
  const Result r = RunInProcess({"--best", "--format=ruby-html"}, "银行<b>\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("<!DOCTYPE html>\n"));
  EXPECT_NE(r.out.find("<p><ruby>银<rt>yín</rt></ruby><ruby>行<rt>háng</rt>"
                       "</ruby>&lt;b&gt;</p>\n"),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with("</body>\n</html>\n"));
  // A broken input still closes the page, after its finished lines.
  const Result bad = RunInProcess({"--format=ruby-html"}, "国\n\xFF");
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.out.find("<p><ruby>国<rt>guó</rt></ruby></p>\n</body>"),
            std::string::npos);
  EXPECT_NE(bad.err.find("invalid UTF-8 at line 2"), std::string::npos);
}

TEST(CommandLineOptions, BadValuesAreUsageErrors) {
  for (const char* arg :
       {"--tone=bogus", "--tone=", "--tone", "--format=xml", "--best=1"}) {
    const Result r = RunInProcess({arg}, "中");
    EXPECT_EQ(r.status, 2) << arg;
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_NE(r.err.find(arg), std::string::npos) << arg << ": " << r.err;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << arg;
  }
}

TEST(CommandLineOptions, HelpNamesEveryOption) {
  const Result r = RunInProcess({"--help"}, "");
  for (const char* option : {"--ranked", "--best", "--tone=", "--tone-change",
                             "--no-light-tone", "--format=", "ruby-html",
                             "numbers"})
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

// `lanterwick-annotate /dev/zero` filled /tmp at 2 GB in 3 s, whatever
// TMPDIR said. An overlong line from a file is read again at its end, so
// the temporary directory is never needed (it was on Windows until its
// files were read again too).
TEST(CommandLineInput, OverlongLineFromAFileUsesNoDisk) {
  const std::size_t n = std::size_t{9} << 20;
  const std::string input = "国\n" + std::string(n, 'a') + "\n";
  test::TempDirIs missing("/nonexistent/lanterwick");

  const Result file = RunInProcess({}, input);
  EXPECT_EQ(file.status, 0) << file.err;
  std::string expected = "(guó)\n国\n";
  for (std::size_t i = 0; i < n; ++i) expected += "()";
  expected += "\n" + std::string(n, 'a') + "\n";
  EXPECT_TRUE(file.out == expected) << file.out.size();
}

#ifndef _WIN32
using lanterwick::test::TempDirIs;

// Reads from `fd` until `want` bytes came or `ms` passed without any.
std::string ReadFor(int fd, std::size_t want, int ms) {
  std::string got;
  char buf[4096];
  while (got.size() < want) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) break;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// `tail -f log | lanterwick-annotate` showed nothing: the output waited for
// 1 MiB of input or its end.
TEST(CommandLineInput, PipedPairsComeOutWhileTheInputStaysOpen) {
  int inPipe[2], outPipe[2];
  ASSERT_EQ(pipe(inPipe), 0);
  ASSERT_EQ(pipe(outPipe), 0);
  std::FILE* in = fdopen(inPipe[0], "rb");
  std::FILE* out = fdopen(outPipe[1], "wb");
  std::FILE* err = test::TempFile();
  int status = -1;
  std::thread cli([&] {
    status = RunCli({"lanterwick-annotate"}, in, out, err);
    std::fclose(out);
  });
  ASSERT_EQ(write(inPipe[1], "中\n国", 7), 7);
  const std::string first = "(zhōng,zhòng)\n中\n";
  EXPECT_EQ(ReadFor(outPipe[0], first.size(), 10000), first);
  ASSERT_EQ(write(inPipe[1], "\n", 1), 1);
  const std::string second = "(guó)\n国\n";
  EXPECT_EQ(ReadFor(outPipe[0], second.size(), 10000), second);
  close(inPipe[1]);
  EXPECT_EQ(ReadFor(outPipe[0], 1, 10000), "");  // the end
  cli.join();
  EXPECT_EQ(status, 0);
  std::fclose(in);
  close(outPipe[0]);
  std::fclose(err);
}

// A pipe cannot be read again: an overlong line from one spills to TMPDIR,
// and when that fails the command line says so, with the finished pairs
// written.
TEST(CommandLineInput, OverlongLineFromAPipeSpillsToTmpdir) {
  const std::size_t n = std::size_t{9} << 20;
  const std::string input = "国\n" + std::string(n, 'a') + "\n";
  TempDirIs missing("/nonexistent/lanterwick");

  std::signal(SIGPIPE, SIG_IGN);
  int inPipe[2];
  ASSERT_EQ(pipe(inPipe), 0);
  std::thread writer([&] {
    std::size_t at = 0;
    while (at < input.size()) {
      const ssize_t w = write(inPipe[1], input.data() + at, input.size() - at);
      if (w <= 0) break;  // the reader stopped
      at += static_cast<std::size_t>(w);
    }
    close(inPipe[1]);
  });
  std::FILE* in = fdopen(inPipe[0], "rb");
  std::FILE* out = test::TempFile();
  std::FILE* err = test::TempFile();
  const int status = RunCli({"lanterwick-annotate"}, in, out, err);
  std::fclose(in);
  writer.join();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadAll(out), "(guó)\n国\n");
  const std::string message = ReadAll(err);
  EXPECT_NE(message.find("cannot buffer a line of "), std::string::npos)
      << message;
  EXPECT_NE(message.find(" bytes: No such file or directory"),
            std::string::npos)
      << message;
  std::fclose(out);
  std::fclose(err);
}
#endif

}  // namespace
}  // namespace lanterwick

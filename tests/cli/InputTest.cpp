// How the command line reads its input: pairs out as soon as a pipe idles,
// overlong lines read again from a file or spilled to TMPDIR for a pipe.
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
// written. The message once gave "a line of 0 bytes" for a 9 MB line when
// the readings, not the line itself, filled the buffer first (--best,
// ruby-html): it gives the bytes read of the line so far.
TEST(CommandLineInput, OverlongLineFromAPipeSpillsToTmpdir) {
  const std::size_t n = std::size_t{9} << 20;
  TempDirIs missing("/nonexistent/lanterwick");
  std::signal(SIGPIPE, SIG_IGN);
  const std::string pair = "(guó)\n国\n";
  const std::string ruby = "<p><ruby>国<rt>guó</rt></ruby></p>\n";
  const struct {
    std::vector<std::string> args;
    std::string unit;      // the overlong line repeats it
    std::string finished;  // the output holds it
  } cases[] = {
      {{}, "a", pair},
      {{"--best"}, "a", pair},
      {{"--best"}, "中", pair},
      {{"--ranked"}, "中", pair},
      {{"--best", "--format=ruby-html"}, "中", ruby},
      {{"--format=ruby-html"}, "a", ruby},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "all" : c.args.back());
    SCOPED_TRACE(c.unit);
    std::string input = "国\n";
    while (input.size() < n) input += c.unit;
    input += "\n";
    int inPipe[2];
    ASSERT_EQ(pipe(inPipe), 0);
    std::thread writer([&] {
      std::size_t at = 0;
      while (at < input.size()) {
        const ssize_t w =
            write(inPipe[1], input.data() + at, input.size() - at);
        if (w <= 0) break;  // the reader stopped
        at += static_cast<std::size_t>(w);
      }
      close(inPipe[1]);
    });
    std::FILE* in = fdopen(inPipe[0], "rb");
    std::FILE* out = test::TempFile();
    std::FILE* err = test::TempFile();
    std::vector<std::string> argv{"lanterwick-annotate"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const int status = RunCli(argv, in, out, err);
    std::fclose(in);
    writer.join();
    EXPECT_EQ(status, 1);
    const std::string output = ReadAll(out);
    EXPECT_NE(output.find(c.finished), std::string::npos) << output;
    const std::string message = ReadAll(err);
    const std::string prefix = "lanterwick-annotate: cannot buffer a line of ";
    ASSERT_EQ(message.rfind(prefix, 0), 0u) << message;
    const unsigned long long bytes = std::stoull(message.substr(prefix.size()));
    EXPECT_GT(bytes, 0u) << message;
    EXPECT_LE(bytes, input.size()) << message;
    EXPECT_NE(message.find(" bytes: No such file or directory\n"),
              std::string::npos)
        << message;
    std::fclose(out);
    std::fclose(err);
  }
}
#endif

}  // namespace
}  // namespace lanterwick

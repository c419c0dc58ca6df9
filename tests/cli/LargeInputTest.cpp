// Runs lanterwick-annotate on input far larger than any of its buffers,
// generated on the fly and never stored: the output is checked byte for byte
// as it streams past, and the process's peak memory must stay small.
// Prints the peak memory and the throughput it saw.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "annotation/Annotate.h"
#include "dictionary/CharTable.h"
#include "text/Utf.h"

namespace {

using namespace lanterwick;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// The memory bound (50 MB) the command line must keep whatever the input size.
constexpr long kMaxRssKiB = 50'000'000 / 1024;

// Yields a stream piece by piece; an empty piece ends it.
using Pieces = std::function<std::string_view()>;

struct Outcome {
  int exitStatus = -1;
  long maxRssKiB = 0;
  double seconds = 0;
  std::uint64_t inBytes = 0, outBytes = 0;
  std::string mismatch;  // empty when the output was as expected
};

bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Starts the command line with pipes on both ends, feeds it `input` from a
// second thread and compares what it writes with `expected`. The peak
// memory comes from the kernel's account of the child (wait4).
Outcome RunAnnotator(Pieces input, Pieces expected) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return {};
  }
  // Bigger pipes: fewer context switches between the three parties.
  ::fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
  ::fcntl(out[0], F_SETPIPE_SZ, 1 << 20);

  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execl(ANNOTATE_EXE, ANNOTATE_EXE, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);

  Outcome result;
  std::thread writer([&] {
    std::string buf;
    for (std::string_view piece = input(); !piece.empty(); piece = input()) {
      buf += piece;
      if (buf.size() >= kMiB) {
        if (!WriteAll(in[1], buf.data(), buf.size())) break;
        result.inBytes += buf.size();
        buf.clear();
      }
    }
    if (WriteAll(in[1], buf.data(), buf.size())) result.inBytes += buf.size();
    ::close(in[1]);
  });

  // Compare as the output arrives; after a difference, only drain it.
  std::unique_ptr<char[]> buf(new char[kMiB]);
  std::string_view want = expected();
  ssize_t got;
  while ((got = ::read(out[0], buf.get(), kMiB)) != 0) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    std::string_view have(buf.get(), static_cast<std::size_t>(got));
    while (result.mismatch.empty() && !have.empty()) {
      if (want.empty()) {
        result.mismatch = "more output than expected at byte " +
                          std::to_string(result.outBytes);
        break;
      }
      const std::size_t n = std::min(want.size(), have.size());
      if (want.substr(0, n) != have.substr(0, n)) {
        std::size_t i = 0;
        while (want[i] == have[i]) ++i;
        result.mismatch =
            "output differs at byte " + std::to_string(result.outBytes + i);
        break;
      }
      want.remove_prefix(n);
      have.remove_prefix(n);
      result.outBytes += n;
      if (want.empty()) want = expected();
    }
  }
  if (result.mismatch.empty() && !want.empty())
    result.mismatch = "output ends early, after " +
                      std::to_string(result.outBytes) + " bytes";
  ::close(out[0]);
  writer.join();

  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.maxRssKiB = usage.ru_maxrss;
  return result;
}

std::string AnnotationOf(std::string_view utf8) {
  std::u16string text;
  EXPECT_TRUE(Utf8ToUtf16(utf8, text));
  return Utf16ToUtf8(AnnotateText(CarriedTable(), text));
}

void Report(const char* what, const Outcome& r) {
  std::printf(
      "%s: %.0f MiB in, %.0f MiB out, peak RSS %.1f MiB, %.1f s, "
      "%.0f MiB/s of input\n",
      what, static_cast<double>(r.inBytes) / kMiB,
      static_cast<double>(r.outBytes) / kMiB,
      static_cast<double>(r.maxRssKiB) / 1024.0, r.seconds,
      static_cast<double>(r.inBytes) / kMiB / r.seconds);
  std::fflush(stdout);
}

// 1 GiB of ordinary lines: Chinese prose, mixed lines, CR LF and empty lines.
TEST(LargeInput, OneGibibyteOfLinesInBoundedMemory) {
  const std::string lines[] = {
      "钓鱼岛是中国的领土和主权\r\n",
      "神圣不可侵犯\n",
      "\n",
      "\r\n",
      "床前明月光，疑是地上霜。举头望明月，低头思故乡。\n",
      "中和乄颒丆顼乛振国分，a1 😀𬌗 \"引号\" "
      "“弯引号”\t制表符\n",
      "春眠不觉晓，处处闻啼鸟。夜来风雨声，花落知多少。白日依山尽，黄河入海流。"
      "欲穷千里目，更上一层楼。千山鸟飞绝，万径人踪灭。孤舟蓑笠翁，独钓寒江雪。"
      "\r\n",
      "Plain ASCII text with digits 0123456789 and punctuation!?\n",
  };
  std::vector<std::string> pairs;
  for (const std::string& line : lines) pairs.push_back(AnnotationOf(line));

  // The same line choices drive the input and the expected output.
  constexpr std::uint64_t kInput = std::uint64_t{1} << 30;
  auto choices = [&](bool wantInput) {
    return [&, wantInput, rng = std::mt19937(7),
            bytes = std::uint64_t{0}]() mutable -> std::string_view {
      if (bytes >= kInput) return {};
      const std::size_t k = rng() % std::size(lines);
      bytes += lines[k].size();
      return wantInput ? lines[k] : pairs[k];
    };
  };
  const Outcome r = RunAnnotator(choices(true), choices(false));
  Report("1 GiB of lines", r);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.mismatch, "");
  EXPECT_GE(r.inBytes, kInput);
  EXPECT_LT(r.maxRssKiB, kMaxRssKiB);
}

// One line of 256 MiB: its readings and its echo both outgrow every buffer
// and must come back whole, in order, without the memory to hold them.
TEST(LargeInput, OneLineOfQuarterGibibyteInBoundedMemory) {
  const std::string unit = "钓鱼岛是中国的领土和主权😀a，";
  std::string readings = AnnotationOf(unit);
  readings.resize(readings.find('\n'));
  const std::uint64_t repeats = (std::uint64_t{256} << 20) / unit.size();

  auto input = [&, n = std::uint64_t{0}]() mutable -> std::string_view {
    ++n;
    if (n <= repeats) return unit;
    return n == repeats + 1 ? "\n" : "";
  };
  auto expected = [&, n = std::uint64_t{0}]() mutable -> std::string_view {
    ++n;
    if (n <= repeats) return readings;
    if (n == repeats + 1) return "\n";
    if (n <= 2 * repeats + 1) return unit;
    return n == 2 * repeats + 2 ? "\n" : "";
  };
  const Outcome r = RunAnnotator(input, expected);
  Report("one 256 MiB line", r);
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_EQ(r.mismatch, "");
  EXPECT_LT(r.maxRssKiB, kMaxRssKiB);
}

}  // namespace

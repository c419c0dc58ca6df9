#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "Fixture.h"
#include "annotation/Annotate.h"
#include "annotation/Utf8Annotator.h"
#include "tests/TempDirIs.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

using Status = Utf8Annotator::Status;
using testing::FixtureTable;

struct Outcome {
  Status status;
  std::string out;
  std::uint64_t line = 0, offset = 0;
};

// Feeds `in` in pieces of `chunk` bytes.
Outcome Annotate(std::string_view in, std::size_t chunk,
                 std::size_t spill = std::size_t{8} << 20) {
  Outcome run;
  Utf8Annotator a(
      FixtureTable(),
      [&](const char* p, std::size_t n) {
        run.out.append(p, n);
        return true;
      },
      spill);
  a.Begin();
  run.status = Status::kOk;
  for (std::size_t i = 0; i < in.size() && run.status == Status::kOk;
       i += chunk)
    run.status = a.Feed(in.substr(i, chunk));
  if (run.status == Status::kOk) run.status = a.End();
  run.line = a.ErrorLine();
  run.offset = a.ErrorOffset();
  return run;
}

std::string Expected(std::string_view utf8) {
  std::u16string text;
  EXPECT_TRUE(Utf8ToUtf16(utf8, text));
  return Utf16ToUtf8(AnnotateText(FixtureTable(), text));
}

TEST(Utf8Annotator, MatchesTheUtf16AnnotationWhateverTheChunks) {
  const std::string inputs[] = {
      "中和",
      "中和\n国\r\n\r\n乄分\r𬌗\n\r中",
      "\n",
      "a\rb\r",
      "中\U0001F600\U00020000é\n",
      std::string(70000, 'x') + "\n中",
  };
  for (const std::string& in : inputs) {
    const std::string expected = Expected(in);
    for (std::size_t chunk : {1u, 2u, 3u, 5u, 7u, 4096u, 1u << 20}) {
      const Outcome run = Annotate(in, chunk);
      EXPECT_EQ(run.status, Status::kOk);
      EXPECT_EQ(run.out, expected) << "chunk " << chunk;
    }
  }
}

TEST(Utf8Annotator, SkipsByteOrderMarkAtStartOnly) {
  for (std::size_t chunk : {1u, 2u, 64u}) {
    EXPECT_EQ(Annotate("\xEF\xBB\xBF中", chunk).out, "(zhòng,zhōng)\n中\n");
    EXPECT_EQ(Annotate("\xEF\xBB\xBF", chunk).out, "");
    // Anywhere else U+FEFF is text like any other.
    EXPECT_EQ(Annotate("中\xEF\xBB\xBF", chunk).out,
              "(zhòng,zhōng)()\n中\xEF\xBB\xBF\n");
    EXPECT_EQ(Annotate("\xEF\xBB\xBF\xEF\xBB\xBF", chunk).out,
              "()\n\xEF\xBB\xBF\n");
  }
}

TEST(Utf8Annotator, ReportsLineAndOffsetOfInvalidBytes) {
  const struct {
    std::string in;
    std::uint64_t line, offset;
  } cases[] = {
      {"\xFF", 1, 0},
      {"中\n和\x80", 2, 7},
      {"ab\n\ncd\xC0\xAF", 3, 6},      // overlong
      {"\xED\xA0\x80", 1, 0},          // an encoded surrogate
      {"\xF4\x90\x80\x80", 1, 0},      // past U+10FFFF
      {"中\xE4\xB8", 1, 3},            // cut short at the end
      {"中\xE4\xB8\n", 1, 3},          // cut short by a line break
      {"\xEF\xBB\xBF中\n\xE4", 2, 7},  // the mark counts in the offset
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {1u, 2u, 4096u}) {
      const Outcome run = Annotate(c.in, chunk);
      EXPECT_EQ(run.status, Status::kInvalidUtf8) << c.in;
      EXPECT_EQ(run.line, c.line) << c.in << " chunk " << chunk;
      EXPECT_EQ(run.offset, c.offset) << c.in << " chunk " << chunk;
    }
  }
}

TEST(Utf8Annotator, InvalidBytesKeepEveryFinishedPair) {
  for (std::size_t chunk : {1u, 4u, 4096u}) {
    const Outcome run = Annotate("中\n\n国和\xFE中\n和", chunk);
    EXPECT_EQ(run.status, Status::kInvalidUtf8);
    EXPECT_EQ(run.out, Expected("中\n\n")) << chunk;
  }
}

TEST(Utf8Annotator, OverlongLineSpillsAndComesBackWhole) {
  std::string line;
  for (int i = 0; i < 5000; ++i) line += i % 7 ? "中" : "和x";
  const std::string in = "国\n" + line + "\n" + line;
  const std::string expected = Expected(in);
  for (std::size_t chunk : {3u, 1000u, 1u << 20}) {
    const Outcome run = Annotate(in, chunk, /*spill=*/4096);
    EXPECT_EQ(run.status, Status::kOk);
    EXPECT_EQ(run.out, expected) << chunk;
  }
}

// Piped input that trickles in (tail -f) showed nothing until 1 MiB or the
// end: finished pairs go out when asked, the unfinished line stays back.
TEST(Utf8Annotator, FlushFinishedHandsOutWholePairsOnly) {
  std::string out;
  Utf8Annotator a(FixtureTable(), [&](const char* p, std::size_t n) {
    out.append(p, n);
    return true;
  });
  a.Begin();
  ASSERT_EQ(a.Feed("中\n国\xE5"), Status::kOk);
  EXPECT_EQ(out, "");
  ASSERT_EQ(a.FlushFinished(), Status::kOk);
  EXPECT_EQ(out, "(zhòng,zhōng)\n中\n");
  ASSERT_EQ(a.Feed("\x92\x8C\r"), Status::kOk);  // 和, then a CR
  ASSERT_EQ(a.FlushFinished(), Status::kOk);
  EXPECT_EQ(out, "(zhòng,zhōng)\n中\n(guó)(hé,hè,hú,huo,huó,huò)\n国和\n");
  ASSERT_EQ(a.Feed("\n"), Status::kOk);  // ...of a CR LF: no empty line
  ASSERT_EQ(a.End(), Status::kOk);
  EXPECT_EQ(out, "(zhòng,zhōng)\n中\n(guó)(hé,hè,hú,huo,huó,huò)\n国和\n");
}

#ifndef _WIN32
using lanterwick::test::TempDirIs;

// An overlong line used to spill to /tmp whatever TMPDIR said, and to spill
// even when the input could simply be read again.
TEST(Utf8Annotator, OverlongLineIsReadAgainFromTheInputOrSpillsToTmpdir) {
  std::string line;
  // Readings past the 1 MiB output buffer, echo past the spill threshold.
  for (int i = 0; i < 100000; ++i) line += i % 7 ? "中" : "和x";
  const std::string in = "国\n" + line + "\n" + line;
  const std::string expected = Expected(in);
  TempDirIs missing("/nonexistent/lanterwick");
  auto run = [&](bool reread, std::size_t chunk, std::string& out) {
    Utf8Annotator a(
        FixtureTable(),
        [&](const char* p, std::size_t n) {
          out.append(p, n);
          return true;
        },
        /*spillThreshold=*/4096);
    Utf8Annotator::Reread again;
    if (reread)
      again = [&](std::uint64_t at, char* data,
                  std::size_t size) -> std::ptrdiff_t {
        const std::size_t n = std::min<std::size_t>(size, in.size() - at);
        std::memcpy(data, in.data() + at, n);
        return static_cast<std::ptrdiff_t>(n);
      };
    a.Begin(again);
    Status s = Status::kOk;
    for (std::size_t i = 0; i < in.size() && s == Status::kOk; i += chunk)
      s = a.Feed(std::string_view(in).substr(i, chunk));
    if (s == Status::kOk) s = a.End();
    return std::make_pair(s, a.ErrorNumber());
  };
  for (std::size_t chunk : {7u, 1u << 20}) {
    std::string out;
    EXPECT_EQ(run(true, chunk, out).first, Status::kOk);
    EXPECT_TRUE(out == expected) << chunk;
    // A pipe cannot be read again: the spill goes to TMPDIR, which is
    // missing, and the finished pair before the line is out.
    out.clear();
    const auto [status, error] = run(false, chunk, out);
    EXPECT_EQ(status, Status::kSpillFailed);
    EXPECT_EQ(error, ENOENT);
    EXPECT_EQ(out, "(guó)\n国\n");
  }
}

// The input changed between the reads: said so, not a garbled line.
TEST(Utf8Annotator, InputThatShrankBeforeTheRereadIsAnError) {
  std::string line(20000, 'a');
  std::string out;
  Utf8Annotator a(
      FixtureTable(),
      [&](const char* p, std::size_t n) {
        out.append(p, n);
        return true;
      },
      /*spillThreshold=*/4096);
  a.Begin([](std::uint64_t, char*, std::size_t) -> std::ptrdiff_t {
    return 0;  // the file is now empty
  });
  ASSERT_EQ(a.Feed(line), Status::kOk);
  EXPECT_EQ(a.End(), Status::kRereadFailed);
  EXPECT_EQ(a.ErrorNumber(), EIO);
}
#endif

TEST(Utf8Annotator, StopsWhenTheSinkFails) {
  std::size_t calls = 0;
  Utf8Annotator a(FixtureTable(), [&](const char*, std::size_t) {
    ++calls;
    return false;
  });
  a.Begin();
  EXPECT_EQ(a.Feed("中\n"), Status::kOk);  // still buffered
  EXPECT_EQ(a.End(), Status::kWriteFailed);
  EXPECT_EQ(a.Feed("中\n"), Status::kWriteFailed);
  EXPECT_EQ(calls, 1u);
}

// The page's end went out after a refused write, leaving a gap in the
// output; and the next output then lacked the page's start.
TEST(Utf8Annotator, NothingIsWrittenAfterARefusedWrite) {
  std::string out;
  bool refuse = true;
  RenderOptions ruby;
  ruby.format = OutputFormat::kRubyHtml;
  Utf8Annotator a(
      FixtureTable(),
      [&](const char* p, std::size_t n) {
        if (refuse) return false;
        out.append(p, n);
        return true;
      },
      ruby);
  a.Begin();
  ASSERT_EQ(a.Feed("中\n"), Status::kOk);
  EXPECT_EQ(a.End(), Status::kWriteFailed);
  refuse = false;
  EXPECT_EQ(a.Close(), Status::kWriteFailed);
  EXPECT_EQ(out, "");
  a.Begin();
  ASSERT_EQ(a.Feed("国"), Status::kOk);
  ASSERT_EQ(a.End(), Status::kOk);
  ASSERT_EQ(a.Close(), Status::kOk);
  EXPECT_TRUE(out.starts_with("<!DOCTYPE html>")) << out;
  EXPECT_TRUE(
      out.ends_with("<p><ruby>国<rt>guó</rt></ruby></p>\n</body>\n"
                    "</html>\n"))
      << out;
}

TEST(Utf8Annotator, BeginStartsAFreshInput) {
  std::string out;
  Utf8Annotator a(FixtureTable(), [&](const char* p, std::size_t n) {
    out.append(p, n);
    return true;
  });
  a.Begin();
  ASSERT_EQ(a.Feed("\xFF"), Status::kInvalidUtf8);
  a.Begin();
  EXPECT_EQ(a.Feed("\xEF\xBB\xBF国"), Status::kOk);
  EXPECT_EQ(a.End(), Status::kOk);
  a.Begin();
  EXPECT_EQ(a.Feed("中"), Status::kOk);  // no break: still its own pair
  EXPECT_EQ(a.End(), Status::kOk);
  EXPECT_EQ(out, "(guó)\n国\n(zhòng,zhōng)\n中\n");
}

}  // namespace
}  // namespace lanterwick

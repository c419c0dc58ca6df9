// Feeds arbitrary bytes to the streaming UTF-8 annotator of the command line
// in chunks of varying size and checks that
// - the result (output, status, error position) does not depend on the
//   chunks, nor on whether long lines spill to a file;
// - valid input gives exactly the UTF-16 annotation of the decoded text;
// - invalid input (by an independent check) stops at its first invalid
//   byte, reports that byte's line and offset, and has written exactly the
//   pairs of the lines before it;
// - a sink that refuses bytes is reported as a failed write, never as done.
//
// Every reading mode, tone style and output format, the same as the UTF-16
// annotation.
//
// The first byte seeds the chunk sizes and picks the options (its value
// modulo 18); the second asks for a second input through the same annotator
// (bit 0), a small spill threshold (bit 1) and a sink that fails after some
// bytes (bits 2-7). The rest is the input.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "annotation/Annotate.h"
#include "annotation/Utf8Annotator.h"
#include "dictionary/CharTable.h"
#include "text/Utf.h"

using namespace lanterwick;
using namespace lanterwick::fuzz;

namespace {

using Status = Utf8Annotator::Status;

const DBList& Fixture() {
  static const DBList t = [] {
    DBList list;
    list.SetText(
        u"\"中\"\t4\t\"zhòng,zhōng\"\r\n"
        u"\"和\"\t8\t\"hé,hè,hú,huo,huó,huò\"\r\n"
        u"\"a\"\t1\t\"fourteen units\"\r\n"
        u"\"\U0002C317\"\t11\t\"hé\"\r\n"
        u"\"\U0001F600\"\t1\t\"a reading well past the sixteen-unit "
        u"stride\"\r\n"
        u"\"\uFEFF\"\t1\t\"mark\"\r\n"
        u"\"丆\"\t2\r\n");
    return list;
  }();
  return t;
}

struct Run {
  Status status = Status::kOk;
  std::string out;
  std::uint64_t line = 0, offset = 0;
  bool refused = false;
};

// Chunk sizes from a small generator: mostly a few bytes, so that sequences
// and CR LF pairs fall across chunk ends, sometimes large.
class Chunker {
 public:
  explicit Chunker(std::uint8_t seed) : state_(seed * 2654435761u + 1) {}
  std::size_t Next() {
    state_ = state_ * 1103515245u + 12345u;
    const std::uint32_t r = state_ >> 16;
    return r % 8 == 0 ? 1 + r % 4096 : 1 + r % 5;
  }

 private:
  std::uint32_t state_;
};

// The sink of the annotators below writes to this.
std::function<bool(const char*, std::size_t)> currentSink;

// An annotator costs a 1 MB output buffer, which under ASan is most of the
// time of a run, so one is made per spill threshold and reused; Begin()
// must make a used one as good as new.
RenderOptions OptionsFor(std::uint8_t seed) {
  RenderOptions o;
  o.mode = static_cast<ReadingMode>(seed % 3);
  o.tone = static_cast<ToneStyle>(seed / 3 % 3);
  o.format = static_cast<OutputFormat>(seed / 9 % 2);
  return o;
}

Utf8Annotator& AnnotatorFor(std::size_t spill, std::uint8_t seed) {
  static std::map<std::pair<std::size_t, int>, std::unique_ptr<Utf8Annotator>>
      made;
  std::unique_ptr<Utf8Annotator>& a = made[{spill, seed % 18}];
  if (!a)
    a = std::make_unique<Utf8Annotator>(
        Fixture(),
        [](const char* p, std::size_t n) { return currentSink(p, n); },
        OptionsFor(seed), spill);
  return *a;
}

// With `again`, the annotator first reads the whole input once, and what
// counts is its second reading after Begin(): as the command line does for
// its second file.
Run Annotate(std::string_view in, std::uint8_t seed, bool chunked,
             std::size_t spill, std::size_t sinkBudget, bool again = false) {
  Run run;
  std::size_t budget = sinkBudget;
  currentSink = [&](const char* p, std::size_t n) {
    if (n > budget) {
      run.refused = true;
      return false;
    }
    budget -= n;
    run.out.append(p, n);
    return true;
  };
  Utf8Annotator& a = AnnotatorFor(spill, seed);
  if (again) {
    a.Begin();
    Chunker chunker(seed);
    Status status = Status::kOk;
    for (std::size_t pos = 0; pos < in.size() && status == Status::kOk;) {
      const std::size_t n = chunker.Next();
      status = a.Feed(in.substr(pos, n));
      pos += n;
    }
    if (status == Status::kOk) a.End();
    a.Close();
    run.out.clear();
  }
  a.Begin();
  Chunker chunker(seed);
  std::size_t pos = 0;
  while (pos < in.size() && run.status == Status::kOk) {
    const std::size_t n = chunked ? chunker.Next() : in.size();
    run.status = a.Feed(in.substr(pos, n));
    pos += n;
  }
  if (run.status == Status::kOk) run.status = a.End();
  // The page ends after invalid input too, as the command line ends it.
  const Status closed = a.Close();
  if (run.status == Status::kOk) run.status = closed;
  // A failed annotator stays failed.
  if (run.status != Status::kOk && run.status != Status::kWriteFailed)
    FUZZ_CHECK(a.Feed("x") == run.status);
  run.line = a.ErrorLine();
  run.offset = a.ErrorOffset();
  return run;
}

// CR LF, a lone CR, a lone LF, U+2028 and U+2029 each end one line. Sets
// `lineStart` past the last break.
std::size_t CountBreaks(std::string_view s, std::size_t& lineStart) {
  std::size_t n = 0;
  lineStart = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    if (s.substr(i, 3) == "\u2028" || s.substr(i, 3) == "\u2029")
      i += 2;
    else if (s[i] != '\r' && s[i] != '\n')
      continue;
    ++n;
    lineStart = i + 1;
  }
  return n;
}

std::string Expected(std::string_view valid, std::uint8_t seed) {
  std::u16string text;
  FUZZ_CHECK(Utf8ToUtf16(valid, text));
  return Utf16ToUtf8(AnnotateText(Fixture(), text, OptionsFor(seed)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t seed = data[0], mode = data[1];
  const std::string_view in(reinterpret_cast<const char*>(data + 2), size - 2);
  constexpr std::size_t kNoLimit = static_cast<std::size_t>(-1);

  const Run whole = Annotate(in, seed, false, std::size_t{8} << 20, kNoLimit);
  const Run chunked =
      Annotate(in, seed, true, mode & 2 ? 1 + seed % 64 : std::size_t{8} << 20,
               kNoLimit, mode & 1);
  FUZZ_CHECK(chunked.status == whole.status);
  FUZZ_CHECK(chunked.out == whole.out);
  // The error position means something only after invalid input.
  if (whole.status == Status::kInvalidUtf8)
    FUZZ_CHECK(chunked.line == whole.line && chunked.offset == whole.offset);

  // A byte order mark is skipped at the start only.
  const std::size_t bom = in.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::string_view body = in.substr(bom);
  const std::size_t valid = ValidUtf8Prefix(body);
  std::u16string decoded;
  FUZZ_CHECK(Utf8ToUtf16(body, decoded) == (valid == body.size()));
  if (valid == body.size()) {
    FUZZ_CHECK(whole.status == Status::kOk);
    FUZZ_CHECK(whole.out == Expected(body, seed));
  } else {
    // It stops at the first bad byte, on the line reported, and every line
    // before that one came out whole.
    FUZZ_CHECK(whole.status == Status::kInvalidUtf8);
    FUZZ_CHECK(whole.offset == bom + valid);
    const std::string_view before = body.substr(0, valid);
    std::size_t lineStart;
    FUZZ_CHECK(whole.line == 1 + CountBreaks(before, lineStart));
    FUZZ_CHECK(whole.out == Expected(before.substr(0, lineStart), seed));
  }

  // A sink that stops taking bytes: what it took is a prefix of the output,
  // and the run must not claim success.
  const std::size_t budget = (mode >> 2) * 37;
  if (budget < whole.out.size()) {
    const Run refused = Annotate(in, seed, true, std::size_t{8} << 20, budget);
    FUZZ_CHECK(refused.refused);
    // Invalid input may be found before the refusal shows (when only the
    // page's end is refused).
    FUZZ_CHECK(refused.status == Status::kWriteFailed ||
               (whole.status == Status::kInvalidUtf8 &&
                refused.status == Status::kInvalidUtf8));
    FUZZ_CHECK(whole.out.compare(0, refused.out.size(), refused.out) == 0);
  }
  return 0;
}

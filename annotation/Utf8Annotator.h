// Streaming annotation of UTF-8 text, for the command line.
//
// Bytes go in through Feed() in chunks of any size; the annotation comes out
// through the sink as UTF-8 with LF line ends, in the same line format as
// AnnotateText, written by the same renderer. Memory stays bounded: output
// is buffered up to a fixed size. An overlong line is read again from the
// input at its end, for its readings and its echo, when the input allows
// (Begin's `reread`); otherwise both wait in temporary files (in TMPDIR).
//
//   Utf8Annotator a(table, [](const char* p, std::size_t n) { return true; });
//   a.Begin();
//   a.Feed("中和\n");  // the sink gets "(zhōng,zhòng)(hé,...)\n中和\n"
//   a.End();
//   a.Close();
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "annotation/Render.h"
#include "dictionary/CharTable.h"

namespace lanterwick {

class Utf8Annotator {
 public:
  // Writes bytes; returns false when they could not be written.
  using Sink = std::function<bool(const char* data, std::size_t size)>;
  // Reads up to `size` bytes of the current input, from `offset` counted
  // from the first byte fed after Begin(), into `data`. Returns the number
  // read (0 at the end), or -1 with errno set.
  using Reread = std::function<std::ptrdiff_t(std::uint64_t offset, char* data,
                                              std::size_t size)>;

  enum class Status {
    kOk,
    kInvalidUtf8,
    kWriteFailed,
    kSpillFailed,   // an overlong line could not be buffered
    kRereadFailed,  // the input could not be read again
  };

  static constexpr std::size_t kDefaultSpill = std::size_t{8} << 20;

  Utf8Annotator(const DBList& table, Sink sink,
                std::size_t spillThreshold = kDefaultSpill);
  Utf8Annotator(const DBList& table, Sink sink, const RenderOptions& options,
                std::size_t spillThreshold = kDefaultSpill);
  ~Utf8Annotator();
  Utf8Annotator(const Utf8Annotator&) = delete;
  Utf8Annotator& operator=(const Utf8Annotator&) = delete;

  // Starts a new input: a byte order mark at its start is skipped, lines
  // and offsets count from its beginning. With `reread`, an overlong line's
  // echo is read again from the input instead of being kept.
  void Begin(Reread reread = {});
  Status Feed(std::string_view bytes);
  // Ends the input: a last line without a break still gives its pair.
  // Also flushes the output.
  Status End();
  // Hands every finished pair to the sink now: for input that arrives
  // slowly (a pipe with nothing more ready).
  Status FlushFinished();
  // Ends the output (the ruby-html page) and flushes it.
  Status Close();

  // On kInvalidUtf8 every finished pair has reached the sink, and nothing
  // of the broken line.
  // After kInvalidUtf8: the 1-based line and the 0-based byte offset (from
  // the start of the input) of the first bad byte.
  std::uint64_t ErrorLine() const { return errorLine_; }
  std::uint64_t ErrorOffset() const { return errorOffset_; }
  // After kSpillFailed or kRereadFailed: the errno, and the bytes of the
  // line read so far.
  int ErrorNumber() const { return errorNumber_; }
  std::uint64_t ErrorLineBytes() const { return errorLineBytes_; }

 private:
  template <bool direct>
  Status FeedAs(std::string_view bytes);
  Status FinishLine(const char* echoStart, const char* echoEnd,
                    std::uint64_t lineEnd);
  Status MakeRoom();
  Status SinkSpill(std::FILE*& file);
  Status RenderAgain(std::uint64_t from, std::uint64_t size);
  Status RereadEcho(std::uint64_t from, std::uint64_t size);
  Status AppendEcho(const char* p, std::size_t n);
  Status SpillFailed();
  bool Write(const char* p, std::size_t n);
  bool Write(std::string_view s) { return Write(s.data(), s.size()); }
  bool Flush();
  Status Fail(Status s, std::uint64_t offset);
  Status FailInLine(Status s, std::size_t inChunk);
  static bool Grow(void* self, RenderOut<char>& out, std::size_t need);
  [[gnu::noinline]] char* WriteWaiting(char* dst);

  Renderer<char> render_;
  Sink sink_;
  std::size_t spillThreshold_;

  std::unique_ptr<char[]> out_;
  std::size_t outCap_ = 0;
  std::size_t outUsed_ = 0;
  std::size_t lineMark_ = 0;  // where the current line's readings begin
  std::FILE* readingsSpill_ = nullptr;  // their head, when overlong
  Status growStatus_ = Status::kOk;     // why the renderer found no room
  bool pageOpen_ = false;
  bool readingsDropped_ = false;  // ...or, if the input can give them again,
                                  // dropped, to be rendered anew at its end
  bool sinkReadings_ = false;     // rendering anew: straight to the sink

  Reread reread_;
  std::uint64_t lineBytes_ = 0;  // of the current line, before this chunk
  std::string echo_;             // the current line so far, if it spans chunks
  std::FILE* spill_ = nullptr;   // ...or its head, when overlong
  bool spilled_ = false;
  bool rereadEcho_ = false;  // ...or nothing: it is read again at its end

  unsigned char carry_[4] = {};  // an incomplete sequence at a chunk end
  std::size_t carryLen_ = 0;
  bool pendingCr_ = false;
  bool atStart_ = true;         // BOM not yet ruled out
  std::uint64_t consumed_ = 0;  // bytes of this input before the chunk
  std::uint64_t line_ = 1;
  std::uint64_t errorLine_ = 0;
  std::uint64_t errorOffset_ = 0;
  int errorNumber_ = 0;
  std::uint64_t errorLineBytes_ = 0;
  Status failed_ = Status::kOk;
};

}  // namespace lanterwick

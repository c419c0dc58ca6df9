// Streaming annotation of UTF-8 text, for the command line.
//
// Bytes go in through Feed() in chunks of any size; the annotation comes out
// through the sink as UTF-8 with LF line ends, in the same line format as
// AnnotateText. Memory stays bounded: output is buffered up to a fixed size,
// and the readings and echo of an overlong line spill to temporary files.
//
//   Utf8Annotator a(table, [](const char* p, std::size_t n) { ...; return true;
//   }); a.Begin(); a.Feed("中和\n"); a.End();      //
//   "(zhōng,zhòng)(...)\n中和\n"
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dictionary/CharTable.h"

namespace lanterwick {

class Utf8Annotator {
 public:
  // Writes bytes; returns false when they could not be written.
  using Sink = std::function<bool(const char* data, std::size_t size)>;

  enum class Status { kOk, kInvalidUtf8, kWriteFailed, kSpillFailed };

  explicit Utf8Annotator(const DBList& table, Sink sink,
                         std::size_t spillThreshold = std::size_t{8} << 20);
  ~Utf8Annotator();
  Utf8Annotator(const Utf8Annotator&) = delete;
  Utf8Annotator& operator=(const Utf8Annotator&) = delete;

  // Starts a new input: a byte order mark at its start is skipped, lines
  // and offsets count from its beginning.
  void Begin();
  Status Feed(std::string_view bytes);
  // Ends the input: a last line without a break still gives its pair.
  // Also flushes the output.
  Status End();

  // On kInvalidUtf8 every finished pair has reached the sink, and nothing
  // of the broken line.
  // After kInvalidUtf8: the 1-based line and the 0-based byte offset (from
  // the start of the input) of the first bad byte.
  std::uint64_t ErrorLine() const { return errorLine_; }
  std::uint64_t ErrorOffset() const { return errorOffset_; }

 private:
  Status FinishLine(const char* echoStart, const char* echoEnd);
  Status MakeRoom();
  Status SinkSpill(std::FILE*& file);
  Status AppendEcho(const char* p, std::size_t n);
  bool Write(const char* p, std::size_t n);
  bool Flush();
  Status Fail(Status s, std::uint64_t offset);

  const DBList& table_;
  Sink sink_;
  std::size_t spillThreshold_;

  std::string groups_;  // UTF-8 group text, padded
  std::vector<std::uint32_t> groupStart_;
  std::size_t maxGroupBytes_ = 0;

  std::unique_ptr<char[]> out_;
  std::size_t outUsed_ = 0;
  std::size_t lineMark_ = 0;  // where the current line's readings begin
  std::FILE* readingsSpill_ = nullptr;  // their head, when overlong

  std::string echo_;            // the current line so far, if it spans chunks
  std::FILE* spill_ = nullptr;  // ...or its head, when overlong
  bool spilled_ = false;

  unsigned char carry_[4] = {};  // an incomplete sequence at a chunk end
  std::size_t carryLen_ = 0;
  bool pendingCr_ = false;
  bool atStart_ = true;         // BOM not yet ruled out
  std::uint64_t consumed_ = 0;  // bytes of this input before the chunk
  std::uint64_t line_ = 1;
  std::uint64_t errorLine_ = 0;
  std::uint64_t errorOffset_ = 0;
  Status failed_ = Status::kOk;
};

}  // namespace lanterwick

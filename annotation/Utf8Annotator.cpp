#include "annotation/Utf8Annotator.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "text/Lines.h"
#include "text/SpillFile.h"
#include "text/Utf.h"

namespace lanterwick {
namespace {

constexpr std::size_t kOutSize = std::size_t{1} << 20;
// Echo pieces longer than this skip the output buffer.
constexpr std::size_t kDirectEcho = std::size_t{64} << 10;
constexpr std::size_t kCopyBlock = std::size_t{1} << 20;

}  // namespace

Utf8Annotator::Utf8Annotator(const DBList& table, Sink sink,
                             std::size_t spillThreshold)
    : Utf8Annotator(table, std::move(sink), RenderOptions{}, spillThreshold) {}

Utf8Annotator::Utf8Annotator(const DBList& table, Sink sink,
                             const RenderOptions& options,
                             std::size_t spillThreshold)
    : render_(table, options, "\n"),
      sink_(std::move(sink)),
      spillThreshold_(spillThreshold) {
  // Room past kOutSize for whatever one character may add, however long a
  // table makes its group.
  outCap_ = kOutSize + render_.MaxUnits() + 256;
  out_.reset(new char[outCap_]);
}

Utf8Annotator::~Utf8Annotator() {
  if (spill_) std::fclose(spill_);
  if (readingsSpill_) std::fclose(readingsSpill_);
}

void Utf8Annotator::Begin(Reread reread) {
  reread_ = std::move(reread);
  echo_.clear();
  if (spill_) {
    std::fclose(spill_);
    spill_ = nullptr;
  }
  spilled_ = false;
  rereadEcho_ = false;
  readingsDropped_ = false;
  sinkReadings_ = false;
  if (readingsSpill_) {
    std::fclose(readingsSpill_);
    readingsSpill_ = nullptr;
  }
  render_.DropLine();
  lineBytes_ = 0;
  carryLen_ = 0;
  pendingCr_ = false;
  atStart_ = true;
  consumed_ = 0;
  line_ = 1;
  failed_ = Status::kOk;
  if (!pageOpen_) {
    pageOpen_ = true;
    Write(render_.DocumentStart());
  }
  lineMark_ = outUsed_;
}

bool Utf8Annotator::Flush() {
  if (outUsed_ == 0) return true;
  const bool ok = sink_(out_.get(), outUsed_);
  outUsed_ = 0;
  lineMark_ = 0;
  return ok;
}

bool Utf8Annotator::Write(const char* p, std::size_t n) {
  if (n == 0) return true;
  if (n >= kDirectEcho) return Flush() && sink_(p, n);
  if (outUsed_ + n > kOutSize && !Flush()) return false;
  std::memcpy(out_.get() + outUsed_, p, n);
  outUsed_ += n;
  return true;
}

Utf8Annotator::Status Utf8Annotator::Fail(Status s, std::uint64_t offset) {
  failed_ = s;
  if (s == Status::kInvalidUtf8) {
    errorLine_ = line_;
    errorOffset_ = offset;
  }
  if (s != Status::kWriteFailed) {
    // Hand out every finished pair, but not the broken line's readings.
    outUsed_ = lineMark_;
    render_.DropLine();
    if (!Flush()) failed_ = Status::kWriteFailed;
    if (readingsSpill_) {
      std::fclose(readingsSpill_);
      readingsSpill_ = nullptr;
    }
  }
  return failed_;
}

Utf8Annotator::Status Utf8Annotator::SpillFailed() {
  errorNumber_ = errno;
  errorLineBytes_ = lineBytes_;
  return Status::kSpillFailed;
}

// A failure while a line is read, `inChunk` of its bytes so far in the
// current chunk: a spill failure reports all of them, not just those of
// earlier chunks.
Utf8Annotator::Status Utf8Annotator::FailInLine(Status s, std::size_t inChunk) {
  if (s == Status::kSpillFailed) errorLineBytes_ = lineBytes_ + inChunk;
  return Fail(s, 0);
}

// Makes room in the output buffer while a line is in progress. The line's
// readings stay back until the line has proved valid: finished pairs go to
// the sink, and readings that alone fill the buffer wait in a file.
Utf8Annotator::Status Utf8Annotator::MakeRoom() {
  // Readings rendered again for a line already proved valid go straight
  // out.
  if (sinkReadings_) return Flush() ? Status::kOk : Status::kWriteFailed;
  if (lineMark_ > 0) {
    if (!sink_(out_.get(), lineMark_)) return Status::kWriteFailed;
    std::memmove(out_.get(), out_.get() + lineMark_, outUsed_ - lineMark_);
    outUsed_ -= lineMark_;
    lineMark_ = 0;
    if (outUsed_ <= kOutSize / 2) return Status::kOk;
  }
  if (reread_) {
    // The input can give the line again: its readings are rendered anew
    // at its end, and nothing goes to disk.
    readingsDropped_ = true;
    outUsed_ = 0;
    return Status::kOk;
  }
  if (!readingsSpill_ && !(readingsSpill_ = OpenSpillFile()))
    return SpillFailed();
  if (std::fwrite(out_.get(), 1, outUsed_, readingsSpill_) != outUsed_)
    return SpillFailed();
  outUsed_ = 0;
  return Status::kOk;
}

bool Utf8Annotator::Grow(void* self, RenderOut<char>& out, std::size_t need) {
  auto& a = *static_cast<Utf8Annotator*>(self);
  a.outUsed_ = static_cast<std::size_t>(out.dst - out.begin);
  if ((a.growStatus_ = a.MakeRoom()) != Status::kOk) return false;
  out.dst = out.begin + a.outUsed_;
  return static_cast<std::size_t>(out.end - out.dst) >= need;
}

// Out of line, so that the emit in the hot loop stays small.
char* Utf8Annotator::WriteWaiting(char* dst) {
  RenderOut<char> o{out_.get(), dst, out_.get() + outCap_, 0, &Grow, this};
  return render_.WriteWindow(o) ? o.dst : nullptr;
}

Utf8Annotator::Status Utf8Annotator::FlushFinished() {
  if (failed_ != Status::kOk) return failed_;
  if (lineMark_ == 0) return Status::kOk;
  if (!sink_(out_.get(), lineMark_)) return Fail(Status::kWriteFailed, 0);
  std::memmove(out_.get(), out_.get() + lineMark_, outUsed_ - lineMark_);
  outUsed_ -= lineMark_;
  lineMark_ = 0;
  return Status::kOk;
}

// Hands a spill file's contents to the sink and closes it.
Utf8Annotator::Status Utf8Annotator::SinkSpill(std::FILE*& file) {
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return SpillFailed();
  std::string buf(kCopyBlock, '\0');
  std::size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), file)) > 0)
    if (!sink_(buf.data(), got)) return Status::kWriteFailed;
  if (std::ferror(file)) return SpillFailed();
  std::fclose(file);
  file = nullptr;
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::RereadEcho(std::uint64_t from,
                                                std::uint64_t size) {
  std::string buf(kCopyBlock, '\0');
  while (size > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, buf.size()));
    const std::ptrdiff_t got = reread_(from, buf.data(), want);
    if (got <= 0) {
      // A file that shrank since it was read cannot give the line back.
      errorNumber_ = got == 0 ? EIO : errno;
      errorLineBytes_ = lineBytes_;
      return Status::kRereadFailed;
    }
    if (!sink_(buf.data(), static_cast<std::size_t>(got)))
      return Status::kWriteFailed;
    from += static_cast<std::uint64_t>(got);
    size -= static_cast<std::uint64_t>(got);
  }
  return Status::kOk;
}

// Renders the readings of the line at [from, from + size) of the input
// again, read back from it.
Utf8Annotator::Status Utf8Annotator::RenderAgain(std::uint64_t from,
                                                 std::uint64_t size) {
  auto reread = [&](int error) {
    errorNumber_ = error;
    errorLineBytes_ = lineBytes_;
    return Status::kRereadFailed;
  };
  std::string buf(kCopyBlock + 4, '\0');
  auto* const bytes = reinterpret_cast<unsigned char*>(buf.data());
  std::size_t have = 0;
  RenderOut<char> o{
      out_.get(), out_.get() + outUsed_, out_.get() + outCap_, 0, &Grow, this};
  const Renderer<char>::Groups groups = render_.DirectGroups();
  while (size > 0) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kCopyBlock));
    const std::ptrdiff_t got = reread_(from, buf.data() + have, want);
    if (got <= 0) return reread(got == 0 ? EIO : errno);
    have += static_cast<std::size_t>(got);
    from += static_cast<std::uint64_t>(got);
    size -= static_cast<std::uint64_t>(got);
    std::size_t i = 0;
    while (i < have) {
      char32_t cp;
      const int len = DecodeUtf8(bytes + i, have - i, cp);
      if (len < 0 && size > 0) break;  // the rest comes with the next block
      // Bytes that are no longer what was read: the input changed.
      if (len <= 0) return reread(EIO);
      const std::uint32_t id = render_.Table().GroupIdOf(cp);
      if (render_.Direct()) {
        if (!o.Room(render_.MaxUnits())) return growStatus_;
        o.dst = Renderer<char>::PutGroup(groups, id, o.dst);
      } else if (!render_.Put(cp, id, o)) {
        return growStatus_;
      }
      i += static_cast<std::size_t>(len);
    }
    std::memmove(buf.data(), buf.data() + i, have - i);
    have -= i;
  }
  const bool ended = render_.EndReadings(o);
  outUsed_ = static_cast<std::size_t>(o.dst - o.begin);
  return ended ? Status::kOk : growStatus_;
}

Utf8Annotator::Status Utf8Annotator::AppendEcho(const char* p, std::size_t n) {
  lineBytes_ += n;
  if (!render_.WantsEcho() || rereadEcho_) return Status::kOk;
  echo_.append(p, n);
  if (echo_.size() < spillThreshold_) return Status::kOk;
  // An overlong line: read it again at its end if the input allows,
  // else keep its head on disk, not in memory.
  if (reread_ && !spilled_) {
    rereadEcho_ = true;
  } else {
    if (!spill_ && !(spill_ = OpenSpillFile())) return SpillFailed();
    if (std::fwrite(echo_.data(), 1, echo_.size(), spill_) != echo_.size())
      return SpillFailed();
    spilled_ = true;
  }
  echo_.clear();
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::FinishLine(const char* echoStart,
                                                const char* echoEnd,
                                                std::uint64_t lineEnd) {
  const std::size_t inChunk = static_cast<std::size_t>(echoEnd - echoStart);
  // The usual line: all of it in this chunk and in the buffer's room, with
  // nothing waiting in the renderer. Its ends are written here, not
  // through the general path below, for they cost as much as a short line.
  const std::string_view mid = render_.MidLine(), end = render_.LineEnd();
  if (render_.Direct() && lineBytes_ == 0 && !readingsDropped_ &&
      !readingsSpill_ &&
      outUsed_ + mid.size() + inChunk + end.size() <= kOutSize) {
    char* dst = out_.get() + outUsed_;
    for (char c : mid) *dst++ = c;
    if (inChunk > 0) std::memcpy(dst, echoStart, inChunk);
    dst += inChunk;
    for (char c : end) *dst++ = c;
    outUsed_ = static_cast<std::size_t>(dst - out_.get());
    ++line_;
    lineMark_ = outUsed_;
    return Status::kOk;
  }
  RenderOut<char> o{
      out_.get(), out_.get() + outUsed_, out_.get() + outCap_, 0, &Grow, this};
  const bool ended = render_.EndReadings(o);
  outUsed_ = static_cast<std::size_t>(o.dst - o.begin);
  if (!ended) return growStatus_;
  if (readingsDropped_) {
    // Only this line's readings are in the buffer: the finished pairs went
    // out before the first were dropped.
    outUsed_ = 0;
    readingsDropped_ = false;
    sinkReadings_ = true;
    const Status s =
        RenderAgain(lineEnd - inChunk - lineBytes_, lineBytes_ + inChunk);
    sinkReadings_ = false;
    if (s != Status::kOk) return s;
  }
  // The head of the readings, if it waited on disk, goes before the rest.
  if (readingsSpill_) {
    if (Status s = SinkSpill(readingsSpill_); s != Status::kOk) return s;
  }
  if (render_.WantsEcho()) {
    if (rereadEcho_) {
      if (!Flush()) return Status::kWriteFailed;
      if (Status s = RereadEcho(lineEnd - inChunk - lineBytes_, lineBytes_);
          s != Status::kOk)
        return s;
      rereadEcho_ = false;
    } else if (spilled_) {
      if (!Flush()) return Status::kWriteFailed;
      if (Status s = SinkSpill(spill_); s != Status::kOk) return s;
      spilled_ = false;
    }
    if (!Write(echo_)) return Status::kWriteFailed;
    echo_.clear();
    if (!Write(echoStart, inChunk)) return Status::kWriteFailed;
  }
  if (!Write(end)) return Status::kWriteFailed;
  ++line_;
  lineBytes_ = 0;
  lineMark_ = outUsed_;
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::Feed(std::string_view bytes) {
  if (failed_ != Status::kOk) return failed_;
  return render_.Direct() ? FeedAs<true>(bytes) : FeedAs<false>(bytes);
}

// One loop for both: `direct` copies whole groups in place, the other way
// hands characters to the renderer to wait for their choice.
template <bool direct>
Utf8Annotator::Status Utf8Annotator::FeedAs(std::string_view bytes) {
  const auto* const begin =
      reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* p = begin;

  auto offsetOf = [&](const unsigned char* q) {
    return consumed_ + static_cast<std::uint64_t>(q - begin);
  };
  auto asChars = [](const unsigned char* q) {
    return reinterpret_cast<const char*>(q);
  };

  // The hot loop keeps its state in locals: stores through `dst` may alias
  // any member, which would otherwise be reloaded for every character.
  const Renderer<char>::Groups groups = render_.DirectGroups();
  const std::uint32_t* bmp = groups.bmp;
  Status roomStatus = Status::kOk;  // why an emit failed
  char* const outBase = out_.get();
  char* dst = outBase + outUsed_;
  char* const dstLimit = outBase + kOutSize;
  auto emit = [&](char32_t cp, std::uint32_t id) -> bool {
    if constexpr (direct) {
      if (dst > dstLimit) {
        outUsed_ = static_cast<std::size_t>(dst - outBase);
        if ((roomStatus = MakeRoom()) != Status::kOk) return false;
        dst = outBase + outUsed_;
      }
      dst = Renderer<char>::PutGroup(groups, id, dst);
      return true;
    } else {
      if (!render_.Hold(cp, id)) return true;
      char* const next = WriteWaiting(dst);
      if (!next) {
        roomStatus = growStatus_;
        return false;
      }
      dst = next;
      return true;
    }
  };
  // Ends the line whose break starts at `at`, its in-chunk part starting at
  // `from`.
  auto finish = [&](const unsigned char* from,
                    const unsigned char* at) -> Status {
    outUsed_ = static_cast<std::size_t>(dst - outBase);
    const Status s = FinishLine(asChars(from), asChars(at), offsetOf(at));
    dst = outBase + outUsed_;
    return s;
  };

  if (pendingCr_ && p < end) {
    pendingCr_ = false;
    if (*p == '\n') ++p;
  }

  // Complete a sequence cut by the previous chunk's end.
  while (carryLen_ > 0 && p < end) {
    carry_[carryLen_++] = *p++;
    char32_t cp;
    const int len = DecodeUtf8(carry_, carryLen_, cp);
    if (len == 0) return Fail(Status::kInvalidUtf8, offsetOf(p) - carryLen_);
    if (len < 0) continue;
    const bool bom = atStart_ && cp == 0xFEFF;
    atStart_ = false;
    if (IsLineBreak(cp)) {
      // The line so far is all in earlier chunks.
      outUsed_ = static_cast<std::size_t>(dst - outBase);
      if (Status s = FinishLine(nullptr, nullptr, offsetOf(p) - carryLen_);
          s != Status::kOk)
        return Fail(s, 0);
      dst = outBase + outUsed_;
    } else if (!bom) {
      if (!emit(cp, render_.Table().GroupIdOf(cp))) return Fail(roomStatus, 0);
      if (Status s =
              AppendEcho(reinterpret_cast<const char*>(carry_), carryLen_);
          s != Status::kOk)
        return Fail(s, 0);
    }
    carryLen_ = 0;
  }

  // A mark split from its chunk falls to the carry path above.
  if (atStart_ && p < end && (*p != 0xEF || end - p >= 3)) {
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) p += 3;
    atStart_ = false;
  }

  const unsigned char* lineStart = p;
  while (p < end) {
    const unsigned char b = *p;
    // Most Chinese text is three-byte sequences; decode them inline.
    if (b >= 0xE0 && b <= 0xEF && end - p >= 3) {
      const unsigned b1 = p[1], b2 = p[2];
      const char32_t cp =
          ((b & 0x0Fu) << 12) | ((b1 & 0x3Fu) << 6) | (b2 & 0x3Fu);
      if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80 && cp >= 0x800 &&
          (cp < 0xD800 || cp > 0xDFFF)) {
        if (IsLineBreak(cp)) {  // LINE or PARAGRAPH SEPARATOR
          if (Status s = finish(lineStart, p); s != Status::kOk)
            return FailInLine(s, static_cast<std::size_t>(p - lineStart));
          p += 3;
          lineStart = p;
          continue;
        }
        if (!emit(cp, bmp[cp]))
          return FailInLine(roomStatus,
                            static_cast<std::size_t>(p - lineStart));
        p += 3;
        continue;
      }
    }
    if (b < 0x80) {
      if (IsLineBreak(b)) {
        if (Status s = finish(lineStart, p); s != Status::kOk)
          return FailInLine(s, static_cast<std::size_t>(p - lineStart));
        ++p;
        if (b == '\r') {
          if (p == end)
            pendingCr_ = true;
          else if (*p == '\n')
            ++p;
        }
        lineStart = p;
        continue;
      }
      if (!emit(b, bmp[b]))
        return FailInLine(roomStatus, static_cast<std::size_t>(p - lineStart));
      ++p;
      continue;
    }
    char32_t cp;
    const int len = DecodeUtf8(p, static_cast<std::size_t>(end - p), cp);
    if (len == 0) {
      outUsed_ = static_cast<std::size_t>(dst - outBase);
      return Fail(Status::kInvalidUtf8, offsetOf(p));
    }
    if (len < 0) {
      // Keep the cut sequence for the next chunk; it belongs to this line.
      carryLen_ = static_cast<std::size_t>(end - p);
      std::memcpy(carry_, p, carryLen_);
      break;
    }
    if (!emit(cp, render_.Table().GroupIdOf(cp)))
      return FailInLine(roomStatus, static_cast<std::size_t>(p - lineStart));
    p += len;
  }
  outUsed_ = static_cast<std::size_t>(dst - outBase);
  if (Status s = AppendEcho(asChars(lineStart),
                            static_cast<std::size_t>(p - lineStart));
      s != Status::kOk)
    return Fail(s, 0);
  consumed_ += bytes.size();
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::End() {
  if (failed_ != Status::kOk) return failed_;
  if (carryLen_ > 0) return Fail(Status::kInvalidUtf8, consumed_ - carryLen_);
  // Whatever the last line holds sits in the echo buffer by now.
  if (lineBytes_ > 0) {
    if (Status s = FinishLine(nullptr, nullptr, consumed_); s != Status::kOk)
      return Fail(s, 0);
  }
  if (!Flush()) return Fail(Status::kWriteFailed, 0);
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::Close() {
  // After a failed write a later one must not leave a gap in the output.
  const bool open = pageOpen_;
  pageOpen_ = false;
  if (failed_ == Status::kWriteFailed) return failed_;
  if (!open) Write(render_.DocumentStart());
  if (!Write(render_.DocumentEnd()) || !Flush()) return Status::kWriteFailed;
  return Status::kOk;
}

}  // namespace lanterwick

#include "annotation/Utf8Annotator.h"

#include <algorithm>
#include <cstring>

#include "dictionary/Utf.h"

namespace lanterwick {
namespace {

constexpr std::size_t kOutSize = std::size_t{1} << 20;
constexpr std::size_t kStride = 16;  // groups up to this long copy in one go
// Echo pieces longer than this skip the output buffer.
constexpr std::size_t kDirectEcho = std::size_t{64} << 10;

}  // namespace

Utf8Annotator::Utf8Annotator(const DBList& table, Sink sink,
                             std::size_t spillThreshold)
    : table_(table), sink_(std::move(sink)), spillThreshold_(spillThreshold) {
  // Re-encode every group once, so the hot loop copies UTF-8 directly.
  const std::u16string& text = table.GroupText();
  const std::vector<std::uint32_t>& start = table.GroupStart();
  groupStart_.reserve(start.size());
  groupStart_.push_back(0);
  for (std::size_t id = 0; id + 1 < start.size(); ++id) {
    groups_ += Utf16ToUtf8(
        std::u16string_view(text).substr(start[id], start[id + 1] - start[id]));
    groupStart_.push_back(static_cast<std::uint32_t>(groups_.size()));
    maxGroupBytes_ = std::max<std::size_t>(
        maxGroupBytes_,
        groupStart_.back() - groupStart_[groupStart_.size() - 2]);
  }
  groups_.append(kStride, '\0');
  // Room past kOutSize for the longest group, however long a table makes it.
  out_.reset(new char[kOutSize + maxGroupBytes_ + kStride]);
}

Utf8Annotator::~Utf8Annotator() {
  if (spill_) std::fclose(spill_);
  if (readingsSpill_) std::fclose(readingsSpill_);
}

void Utf8Annotator::Begin() {
  echo_.clear();
  if (spill_) {
    std::fclose(spill_);
    spill_ = nullptr;
  }
  spilled_ = false;
  if (readingsSpill_) {
    std::fclose(readingsSpill_);
    readingsSpill_ = nullptr;
  }
  carryLen_ = 0;
  pendingCr_ = false;
  atStart_ = true;
  consumed_ = 0;
  line_ = 1;
  failed_ = Status::kOk;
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
    // Hand out every finished pair, but not the broken line's readings.
    outUsed_ = lineMark_;
    if (!Flush()) failed_ = Status::kWriteFailed;
    if (readingsSpill_) {
      std::fclose(readingsSpill_);
      readingsSpill_ = nullptr;
    }
  }
  return failed_;
}

// Makes room in the output buffer while a line is in progress. The line's
// readings stay back until the line has proved valid: finished pairs go to
// the sink, and readings that alone fill the buffer wait in a file.
Utf8Annotator::Status Utf8Annotator::MakeRoom() {
  if (lineMark_ > 0) {
    if (!sink_(out_.get(), lineMark_)) return Status::kWriteFailed;
    std::memmove(out_.get(), out_.get() + lineMark_, outUsed_ - lineMark_);
    outUsed_ -= lineMark_;
    lineMark_ = 0;
    if (outUsed_ <= kOutSize / 2) return Status::kOk;
  }
  if (!readingsSpill_ && !(readingsSpill_ = std::tmpfile()))
    return Status::kSpillFailed;
  if (std::fwrite(out_.get(), 1, outUsed_, readingsSpill_) != outUsed_)
    return Status::kSpillFailed;
  outUsed_ = 0;
  return Status::kOk;
}

// Hands a spill file's contents to the sink and closes it.
Utf8Annotator::Status Utf8Annotator::SinkSpill(std::FILE*& file) {
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_SET) != 0)
    return Status::kSpillFailed;
  std::string buf(std::size_t{1} << 20, '\0');
  std::size_t got;
  while ((got = std::fread(buf.data(), 1, buf.size(), file)) > 0)
    if (!sink_(buf.data(), got)) return Status::kWriteFailed;
  if (std::ferror(file)) return Status::kSpillFailed;
  std::fclose(file);
  file = nullptr;
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::AppendEcho(const char* p, std::size_t n) {
  echo_.append(p, n);
  if (echo_.size() < spillThreshold_) return Status::kOk;
  // An overlong line: keep its head on disk, not in memory.
  if (!spill_ && !(spill_ = std::tmpfile())) return Status::kSpillFailed;
  if (std::fwrite(echo_.data(), 1, echo_.size(), spill_) != echo_.size())
    return Status::kSpillFailed;
  spilled_ = true;
  echo_.clear();
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::FinishLine(const char* echoStart,
                                                const char* echoEnd) {
  // The head of the readings, if it waited on disk, goes before the rest.
  if (readingsSpill_) {
    if (Status s = SinkSpill(readingsSpill_); s != Status::kOk) return s;
  }
  if (!Write("\n", 1)) return Status::kWriteFailed;
  if (spilled_) {
    if (!Flush()) return Status::kWriteFailed;
    if (Status s = SinkSpill(spill_); s != Status::kOk) return s;
    spilled_ = false;
  }
  if (!echo_.empty() && !Write(echo_.data(), echo_.size()))
    return Status::kWriteFailed;
  echo_.clear();
  if (!Write(echoStart, static_cast<std::size_t>(echoEnd - echoStart)) ||
      !Write("\n", 1))
    return Status::kWriteFailed;
  ++line_;
  lineMark_ = outUsed_;
  return Status::kOk;
}

Utf8Annotator::Status Utf8Annotator::Feed(std::string_view bytes) {
  if (failed_ != Status::kOk) return failed_;
  const auto* const begin =
      reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = begin + bytes.size();
  const auto* p = begin;
  const char* groups = groups_.data();
  const std::uint32_t* gstart = groupStart_.data();

  auto offsetOf = [&](const unsigned char* q) {
    return consumed_ + static_cast<std::uint64_t>(q - begin);
  };

  // The hot loop keeps its state in locals: stores through `dst` may alias
  // any member, which would otherwise be reloaded for every character.
  const std::uint32_t* bmp = table_.BmpGroupIds();
  Status roomStatus = Status::kOk;  // why an emit failed
  char* const outBase = out_.get();
  char* dst = outBase + outUsed_;
  char* const dstLimit = outBase + kOutSize;
  auto emit = [&](std::uint32_t id) -> bool {
    if (dst > dstLimit) {
      outUsed_ = static_cast<std::size_t>(dst - outBase);
      if ((roomStatus = MakeRoom()) != Status::kOk) return false;
      dst = outBase + outUsed_;
    }
    const std::size_t len = gstart[id + 1] - gstart[id];
    if (len <= kStride)
      std::memcpy(dst, groups + gstart[id], kStride);
    else
      std::memcpy(dst, groups + gstart[id], len);
    dst += len;
    return true;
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
    if (!bom) {
      if (!emit(table_.GroupIdOf(cp))) return Fail(roomStatus, 0);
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
        if (!emit(bmp[cp])) return Fail(roomStatus, 0);
        p += 3;
        continue;
      }
    }
    if (b < 0x80) {
      if (b == '\n' || b == '\r') {
        outUsed_ = static_cast<std::size_t>(dst - outBase);
        if (Status s = FinishLine(reinterpret_cast<const char*>(lineStart),
                                  reinterpret_cast<const char*>(p));
            s != Status::kOk)
          return Fail(s, 0);
        dst = outBase + outUsed_;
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
      if (!emit(bmp[b])) return Fail(roomStatus, 0);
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
    if (!emit(table_.GroupIdOf(cp))) return Fail(roomStatus, 0);
    p += len;
  }
  outUsed_ = static_cast<std::size_t>(dst - outBase);
  if (Status s = AppendEcho(reinterpret_cast<const char*>(lineStart),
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
  if (spilled_ || !echo_.empty()) {
    if (Status s = FinishLine(nullptr, nullptr); s != Status::kOk)
      return Fail(s, 0);
  }
  if (!Flush()) return Fail(Status::kWriteFailed, 0);
  return Status::kOk;
}

}  // namespace lanterwick

// A small table for the annotation tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "annotation/Utf8Annotator.h"
#include "dictionary/CharTable.h"
#include "text/Utf.h"

namespace lanterwick::testing {

// The table is built once, on the first call, and every test shares it. Each row holds a quoted
// key, a number and quoted comma-separated readings, separated by CR LF. The rows include empty
// readings, a repeated reading, a two-character key and keys beyond the BMP.
inline const DBList& FixtureTable() {
  static const DBList table = [] {
    DBList t;
    t.SetText(
        u"\"中\"\t4\t\"zhòng,zhōng\"\r\n"
        u"\"和\"\t8\t\"hé,hè,hú,huo,huó,huò\"\r\n"
        u"\"乄\"\t2\t\"shī,,mē\"\r\n"
        u"\"丆\"\t2\t\"mo,ye,o ne\"\r\n"
        u"\"乛\"\t1\t\"wɑn\"\r\n"
        u"\"颒\"\t13\t\"huì,\"\r\n"
        u"\"顼\"\t10\t\"Xū\"\r\n"
        u"\"振\"\t10\t\"zhèn,zhèn\"\r\n"
        u"\"国\"\t8\t\"guó\"\r\n"
        u"\"牙合\"\t10\t\"hē\"\r\n"
        u"\"\U0002C317\"\t11\t\"hé\"\r\n"
        u"\"\U00020000\"\t1\t\"a long reading that does not fit sixteen "
        u"units\"\r\n");
    return t;
  }();
  return table;
}

// The UTF-8 annotator's output for `text` with `table`, fed in chunks of
// `chunk` bytes; every step is expected to succeed.
inline std::string Utf8Run(const DBList& table, std::u16string_view text,
                           const RenderOptions& options,
                           std::size_t chunk = std::string::npos) {
  std::string out;
  Utf8Annotator a(
      table,
      [&](const char* p, std::size_t n) {
        // The sink always returns true, so writing never ends a run.
        out.append(p, n);
        return true;
      },
      options);
  const std::string in = Utf16ToUtf8(text);
  a.Begin();
  // With the default npos chunk, i += npos leaves i at npos after the first step, so the whole
  // input is fed in one piece. An empty input is never fed at all.
  for (std::size_t i = 0; i < in.size(); i += chunk)
    EXPECT_EQ(a.Feed(std::string_view(in).substr(i, chunk)),
              Utf8Annotator::Status::kOk);
  // The calls run in the order Begin, Feed, End, Close, and each of the last two must report kOk.
  EXPECT_EQ(a.End(), Utf8Annotator::Status::kOk);
  EXPECT_EQ(a.Close(), Utf8Annotator::Status::kOk);
  return out;
}

}  // namespace lanterwick::testing

#include <gtest/gtest.h>

#include <string>

#include "text/TextDecode.h"

namespace lanterwick {
namespace {

TEST(TextDecode, DetectsAndDecodes) {
  using E = TextEncoding;
  const struct {
    std::string_view bytes;
    E encoding;
    bool decodes;  // by DecodeUnicode
    std::u16string_view text;
  } cases[] = {
      {"\xE4\xB8\xAD\xE5\x9B\xBD\n", E::kUtf8, true, u"中国\n"},
      {"\xEF\xBB\xBF\xE4\xB8\xAD", E::kUtf8Bom, true, u"中"},
      // A NUL byte inside: the literal needs its length.
      {std::string_view("\xFF\xFE\x2D\x4E\x0A\x00", 6), E::kUtf16Le, true,
       u"中\n"},
      {"\xFE\xFF\x4E\x2D", E::kUtf16Be, true, u"中"},
      {"\xFF\xFE\x40\xD8\x17\xDF", E::kUtf16Le, true, u"\U00020317"},
      // Odd length and an unpaired surrogate are not UTF-16.
      {"\xFF\xFE\x2D\x4E\x0A", E::kUtf16Le, false, u""},
      {"\xFF\xFE\x40\xD8\x41\x00", E::kUtf16Le, false, u""},
      // GB18030 (中国) is not valid UTF-8, nor is a cut UTF-8 sequence.
      {"\xD6\xD0\xB9\xFA", E::kGb18030, false, u""},
      {"\xE4\xB8", E::kGb18030, false, u""},
      // Cut inside its last character after UTF-8 that shows it (head -c,
      // an interrupted download): still UTF-8, the cut left to the caller.
      {"\xE4\xB8\xAD\xE5\x9B", E::kUtf8, false, u""},
      {"\xEF\xBB\xBF\xE4\xB8", E::kUtf8Bom, false, u""},
      // Bad anywhere else, it is not.
      {"\xE4\xB8\xAD\xFF\xE5\x9B", E::kGb18030, false, u""},
      {"", E::kUtf8, true, u""},
  };
  for (const auto& c : cases) {
    const TextEncoding found = DetectEncoding(c.bytes);
    EXPECT_EQ(found, c.encoding) << c.bytes;
    std::u16string text;
    EXPECT_EQ(DecodeUnicode(c.bytes.substr(MarkSize(found)), found, text),
              c.decodes)
        << c.bytes;
    if (c.decodes) {
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(TextDecode, CutUtf8TailIsOnlyAnIncompleteLastCharacter) {
  const struct {
    std::string_view bytes;
    std::size_t cut;
  } cases[] = {
      {"\xE4\xB8\xAD\xE5\x9B", 2},      // 中 + two bytes of 国
      {"\xE4\xB8\xAD\xF0\xAC\x8C", 3},  // 中 + three bytes of 𬌗
      {"a\xC3", 1},                     // a lead byte alone
      {"\xE4\xB8\xAD", 0},              // complete
      {"\xE4\xB8\xAD\xE5\x41", 0},      // bad, not cut
      {"\xFF\xE4\xB8", 0},              // bad before the cut
      {"\xE4\xB8\xAD\xED\xA0", 0},      // a surrogate's start is bad
  };
  for (const auto& c : cases) EXPECT_EQ(CutUtf8Tail(c.bytes), c.cut) << c.bytes;
}

TEST(TextDecode, BinaryIsANulOrManyControls) {
  EXPECT_FALSE(LooksBinary(u"中国\r\n\tx\f\x1B[0m"));
  EXPECT_FALSE(LooksBinary(u""));
  EXPECT_TRUE(LooksBinary(std::u16string_view(u"ab\0cd", 5)));
  // One stray control in a long text is still text; many are not.
  std::u16string text(300, u'字');
  text[10] = u'\x07';
  EXPECT_FALSE(LooksBinary(text));
  text[20] = text[30] = text[40] = u'\x03';
  EXPECT_TRUE(LooksBinary(text));
}

}  // namespace
}  // namespace lanterwick

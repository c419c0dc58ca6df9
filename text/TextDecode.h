// Telling how a text file is encoded, and decoding the Unicode ones.
//
//   DetectEncoding("\xEF\xBB\xBF中")  -> kUtf8Bom
//   DetectEncoding("\xD6\xD0")        -> kGb18030: not UTF-8, no mark
//
// GB18030 is left to the caller's converter; LooksBinary then tells a text
// from data that merely decoded.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanterwick {

enum class TextEncoding { kUtf8, kUtf8Bom, kUtf16Le, kUtf16Be, kGb18030 };

// The encoding of `bytes`: a byte order mark decides; without one, valid
// UTF-8 is UTF-8 and anything else is taken for GB18030, the encoding of
// most Chinese text files that are not UTF-8. UTF-8 cut inside its last
// character, with complete multibyte characters before the cut, is UTF-8
// (CutUtf8Tail tells how much to leave off).
TextEncoding DetectEncoding(std::string_view bytes);

// Length of the incomplete UTF-8 sequence that ends `bytes`, when all
// before it is valid UTF-8; 0 otherwise.
std::size_t CutUtf8Tail(std::string_view bytes);

// Length of the byte order mark that DetectEncoding found (0 when none).
std::size_t MarkSize(TextEncoding encoding);

// Decodes `bytes` (after any mark) in one of the Unicode encodings. Returns
// false, with `out` unspecified, when they are not valid in it: a bad UTF-8
// sequence, an odd number of UTF-16 bytes or an unpaired surrogate.
bool DecodeUnicode(std::string_view bytes, TextEncoding encoding,
                   std::u16string& out);

// Whether decoded text is really data: it holds a NUL, or control
// characters other than tab, line breaks, form feed and escape make up
// more than one in a hundred of its units.
bool LooksBinary(std::u16string_view text);

}  // namespace lanterwick

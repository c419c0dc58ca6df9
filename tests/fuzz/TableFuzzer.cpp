// Loads arbitrary text as a character table and holds the loader, the
// indexed lookup and the precomputed groups against plain scans of the rows.
// A broken row (no field 3, empty, all TABs or quotes) must load and look up
// like any other; without a field 3 its group is "()".
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "dictionary/CharTable.h"

using namespace lanterwick;
using namespace lanterwick::fuzz;

namespace {

// Up to this many keys per input keep the scans cheap enough for speed.
constexpr std::size_t kMaxKeys = 256;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void CheckLookup(const DBList& list, const std::vector<std::u16string>& rows,
                 const std::vector<std::u16string>& rowKeys,
                 const std::u16string& key) {
  const std::u16string before = u"\u2603 untouched";
  std::u16string got = before, want = before;
  const bool found = list.FindCharRow(key, got);
  const bool wantFound = ScanForRow(rows, rowKeys, key, want);
  FUZZ_CHECK(found == wantFound);
  FUZZ_CHECK(got == want);
  const std::size_t i = list.FindRowIndex(key);
  FUZZ_CHECK((i == DBList::npos) == !wantFound);
  if (found) FUZZ_CHECK(list.Row(i) == want);
}

// GroupOf takes a character, not a search key: nothing is dropped from it,
// so only a row whose key is exactly that character counts.
void CheckGroup(const DBList& list, const std::vector<std::u16string>& rows,
                const std::vector<std::u16string>& rowKeys, char32_t cp) {
  std::u16string units;
  if (cp < 0x10000) {
    units.push_back(static_cast<char16_t>(cp));
  } else if (cp <= 0x10FFFF) {
    units.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
    units.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
  }
  std::u16string want = u"()";
  if (!units.empty())
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rowKeys[i] == units) want = RowGroup(rows[i]);
  FUZZ_CHECK(list.GroupOf(cp) == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::u16string text = LooseUtf16(data, size);
  DBList list;
  list.SetText(text);

  const std::vector<std::u16string> rows = SplitLines(text);
  FUZZ_CHECK(list.Count() == rows.size());
  std::vector<std::u16string> rowKeys;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(list.Row(i) == rows[i]);
    rowKeys.push_back(RowKey(rows[i]));
  }

  // Keys: each row's field 1 as written and dressed up as a user might type
  // it, every code unit and pair of the text, and the keys that match only
  // empty row keys.
  std::vector<std::u16string> keys = {u"", u" ", u"\u201C", u"\u201D", u"\""};
  for (std::size_t i = 0; i < rows.size() && keys.size() < kMaxKeys; ++i) {
    const std::u16string field1 = rows[i].substr(0, rows[i].find(u'\t'));
    const std::u16string& key = rowKeys[i];
    keys.push_back(field1);
    keys.push_back(key);
    keys.push_back(u"\u201C" + key + u"\u201D");
    keys.push_back(u" " + key + u" ");
  }
  for (std::size_t i = 0; i < text.size() && keys.size() < kMaxKeys; ++i) {
    keys.push_back(text.substr(i, 1));
    if (i + 1 < text.size()) keys.push_back(text.substr(i, 2));
  }
  for (const std::u16string& key : keys) CheckLookup(list, rows, rowKeys, key);

  std::vector<char32_t> cps = {0,        u' ',     u'"',      0x201C,
                               0xD800,   0xDFFF,   0xFFFF,    0x10000,
                               0x10FFFF, 0x110000, 0xFFFFFFFF};
  for (std::size_t i = 0; i < text.size() && cps.size() < kMaxKeys; ++i) {
    const char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
      cps.push_back(0x10000 + ((u - 0xD800u) << 10) + (text[i + 1] - 0xDC00u));
      ++i;
    } else {
      cps.push_back(u);  // a lone surrogate stands for that one unit
    }
  }
  for (char32_t cp : cps) CheckGroup(list, rows, rowKeys, cp);
  return 0;
}

#include "dictionary/CharTable.h"

#include <atomic>
#include <map>
#include <vector>

#include "text/Lines.h"

namespace lanterwick {
namespace {

constexpr char16_t kTab = u'\t';
constexpr char16_t kQuote = u'"';
constexpr char16_t kSpace = u' ';

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// A key that is one code unit or one valid surrogate pair, as a code point;
// otherwise -1.
long SingleCodePoint(std::u16string_view key) {
  if (key.size() == 1) return key[0];
  if (key.size() == 2 && IsHigh(key[0]) && IsLow(key[1]))
    return 0x10000 + ((key[0] - 0xD800L) << 10) + (key[1] - 0xDC00L);
  return -1;
}

// `text` without any of `units`, which hold the quotation mark. The usual
// field, wrapped in quotation marks and free of units inside, comes back as
// a view of `text`: loading copies nothing for it.
std::u16string_view StripUnits(std::u16string_view text,
                               std::u16string_view units,
                               std::u16string& buffer) {
  std::u16string_view inner = text;
  if (inner.size() >= 2 && inner.front() == kQuote && inner.back() == kQuote)
    inner = inner.substr(1, inner.size() - 2);
  if (inner.find_first_of(units) == std::u16string_view::npos) return inner;
  buffer.clear();
  for (char16_t u : text)
    if (units.find(u) == std::u16string_view::npos) buffer.push_back(u);
  return buffer;
}

std::u16string SearchKey(std::u16string_view key) {
  std::u16string out;
  out.reserve(key.size());
  for (char16_t u : key)
    if (u != u'\u201C' && u != u'\u201D' && u != kSpace) out.push_back(u);
  return out;
}

}  // namespace

struct DBList::Storage {
  std::u16string text;
  std::vector<std::uint32_t> rowStart, rowEnd;
  std::u16string groupText;
  std::vector<std::uint32_t> groupStart;
  std::vector<std::uint32_t> bmpGroup, suppPage, suppPages;
  std::u16string otherText;
  std::vector<std::uint32_t> otherStart, otherId;
};

namespace {

std::uint64_t NextSerial() {
  static std::atomic<std::uint64_t> loads{0};
  return ++loads;
}

// Adds row `i` of `s` to its groups and its index; other keys go to
// `others`, where a later row overwrites an earlier one.
void IndexRow(DBList::Storage& s, std::size_t i,
              std::map<std::u16string, std::uint32_t>& others);

}  // namespace

// Every empty table shares one load.
DBList::DBList() {
  static const DBList empty = [] {
    DBList list{Layout{}};
    list.SetText({});
    return list;
  }();
  *this = empty;
}

DBList::DBList(const Layout& layout) : lay_(layout), serial_(NextSerial()) {}

DBList DBList::FromLayout(const Layout& layout) { return DBList(layout); }

void DBList::SetText(std::u16string_view text) {
  auto own = std::make_shared<Storage>();
  Storage& s = *own;
  s.text.assign(text);
  const std::u16string_view all(s.text);
  std::size_t pos = 0;
  std::u16string_view line;
  while (NextLine(all, pos, line)) {
    const auto start = static_cast<std::uint32_t>(line.data() - all.data());
    s.rowStart.push_back(start);
    s.rowEnd.push_back(start + static_cast<std::uint32_t>(line.size()));
  }

  s.groupText.assign(u"()");
  s.groupText.reserve(s.text.size());
  s.groupStart.assign({0, 2});
  s.groupStart.reserve(s.rowStart.size() + 2);
  s.bmpGroup.assign(0x10000, 0);
  s.suppPage.assign(0x1000, 0);
  s.suppPages.assign(256, 0);  // page 0, unused
  std::map<std::u16string, std::uint32_t> others;
  for (std::size_t i = 0; i < s.rowStart.size(); ++i) IndexRow(s, i, others);
  s.otherStart.push_back(0);
  for (const auto& [key, id] : others) {
    s.otherText += key;
    s.otherStart.push_back(static_cast<std::uint32_t>(s.otherText.size()));
    s.otherId.push_back(id);
  }

  lay_ = {s.text,       s.rowStart,        s.rowEnd,          s.groupText,
          s.groupStart, s.bmpGroup.data(), s.suppPage.data(), s.suppPages,
          s.otherText,  s.otherStart,      s.otherId};
  own_ = std::move(own);
  serial_ = NextSerial();
}

namespace {

void SetSingleKey(DBList::Storage& s, char32_t cp, std::uint32_t id) {
  if (cp < 0x10000) {
    s.bmpGroup[cp] = id;
    return;
  }
  std::uint32_t& page = s.suppPage[(cp - 0x10000) >> 8];
  if (page == 0) {
    page = static_cast<std::uint32_t>(s.suppPages.size() / 256);
    s.suppPages.resize(s.suppPages.size() + 256, 0);
  }
  s.suppPages[page * 256 + (cp & 0xFF)] = id;
}

void IndexRow(DBList::Storage& s, std::size_t i,
              std::map<std::u16string, std::uint32_t>& others) {
  const std::u16string_view row = std::u16string_view(s.text).substr(
      s.rowStart[i], s.rowEnd[i] - s.rowStart[i]);
  const std::uint32_t id = static_cast<std::uint32_t>(i + 1);

  // Field 3 lies between the second and the third TAB; a row with fewer
  // than two TABs has none and shows the empty group.
  std::u16string buffer;
  s.groupText.push_back(u'(');
  const std::size_t tab1 = row.find(kTab);
  const std::size_t tab2 =
      tab1 == std::u16string_view::npos ? tab1 : row.find(kTab, tab1 + 1);
  if (tab2 != std::u16string_view::npos) {
    const std::size_t tab3 = row.find(kTab, tab2 + 1);
    const std::u16string_view field3 = row.substr(
        tab2 + 1, tab3 == std::u16string_view::npos ? tab3 : tab3 - tab2 - 1);
    s.groupText.append(StripUnits(field3, u"\"", buffer));
  }
  s.groupText.push_back(u')');
  s.groupStart.push_back(static_cast<std::uint32_t>(s.groupText.size()));

  const std::u16string_view key =
      StripUnits(row.substr(0, tab1), u"\" ", buffer);

  // Later rows overwrite earlier ones: the last match wins.
  const long cp = SingleCodePoint(key);
  if (cp >= 0)
    SetSingleKey(s, static_cast<char32_t>(cp), id);
  else
    others[std::u16string(key)] = id;
}

}  // namespace

std::size_t DBList::FindRowIndex(std::u16string_view key) const {
  const std::u16string search = SearchKey(key);
  std::uint32_t id = 0;
  const long cp = SingleCodePoint(search);
  if (cp >= 0) {
    id = GroupIdOf(static_cast<char32_t>(cp));
  } else if (!lay_.otherId.empty()) {
    // Binary search over the sorted other keys.
    std::size_t lo = 0, hi = lay_.otherId.size();
    while (lo < hi) {
      const std::size_t mid = lo + (hi - lo) / 2;
      const std::u16string_view k =
          lay_.otherText.substr(lay_.otherStart[mid], lay_.otherStart[mid + 1] -
                                                          lay_.otherStart[mid]);
      if (k < std::u16string_view(search))
        lo = mid + 1;
      else
        hi = mid;
    }
    if (lo < lay_.otherId.size() &&
        lay_.otherText.substr(lay_.otherStart[lo],
                              lay_.otherStart[lo + 1] - lay_.otherStart[lo]) ==
            std::u16string_view(search))
      id = lay_.otherId[lo];
  }
  return id == 0 ? npos : id - 1;
}

bool DBList::FindCharRow(std::u16string_view key, std::u16string& row) const {
  const std::size_t i = FindRowIndex(key);
  if (i == npos) return false;
  row.assign(Row(i));
  return true;
}

}  // namespace lanterwick

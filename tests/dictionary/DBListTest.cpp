/*
 * Checks DBList against small tables: SetText splits text into rows at CR, LF or CR LF and keeps
 * each row's text as written. FindCharRow looks a key up after dropping typographic quotes and
 * spaces from it. GroupOf turns a row's third field into a parenthesised group with straight
 * quotes removed. LiteralScan restates the lookup rule as a plain pass over every row, and the
 * indexed lookup must agree with it on awkward tables.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/CharTable.h"

namespace lanterwick {
namespace {

// A few rows in the shape of a real table, with its awkward readings kept as
// carried, a two-character key, a private-use key and a compatibility
// ideograph beside its unified counterpart.
const std::u16string kTelling =
    u"\"卝\"\t4\t\"guàn\"\r\n"
    u"\"中\"\t4\t\"zhòng,zhōng\"\r\n"
    u"\"乄\"\t2\t\"shī,,mē\"\r\n"
    u"\"丆\"\t2\t\"mo,ye,o ne\"\r\n"
    u"\"乛\"\t1\t\"wɑn\"\r\n"
    u"\"凉\"\t10\t\"liáng,liàng\"\r\n"
    u"\"和\"\t8\t\"hé,hè,hú,huo,huó,huò\"\r\n"
    u"\"振\"\t10\t\"zhèn,zhèn\"\r\n"
    u"\"颒\"\t13\t\"huì,\"\r\n"
    u"\"顼\"\t10\t\"Xū\"\r\n"
    u"\"牙\"\t4\t\"yá\"\r\n"
    u"\"\uF979\"\t10\t\"liáng\"\r\n"
    u"\"\uE815\"\t2\t\"fǎn\"\r\n"
    u"\"牙合\"\t10\t\"hē\"\r\n"
    u"\"奋\"\t8\t\"fèn\"\r\n";

// Each test builds its own list through this helper, so no state carries from one test to another.
DBList Load(std::u16string_view text) {
  DBList list;
  list.SetText(text);
  return list;
}

// Copies every Row(i) below Count() into owned strings, so a whole table can be compared as one
// vector.
std::vector<std::u16string> Rows(const DBList& list) {
  std::vector<std::u16string> rows;
  for (std::size_t i = 0; i < list.Count(); ++i) rows.emplace_back(list.Row(i));
  return rows;
}

TEST(DBListLoad, SplitsLinesAtEveryKindOfBreak) {
  using V = std::vector<std::u16string>;
  // The row break rules, case by case: "A\n\rB" gives three rows, because LF ends A and the CR
  // then ends an empty row. CR LF counts as one break. A final break adds no empty row, and empty
  // text gives no rows at all.
  const struct {
    std::u16string text;
    V rows;
  } cases[] = {
      {u"A\r\nB\r\n", V{u"A", u"B"}},
      {u"A\rB", V{u"A", u"B"}},
      {u"A\nB", V{u"A", u"B"}},
      {u"A\n\rB", V{u"A", u"", u"B"}},  // LF then CR ends two lines
      {u"A\r\n\r\nB", V{u"A", u"", u"B"}},
      {u"A", V{u"A"}},  // no break after the last line
      {u"A\n", V{u"A"}},
      {u"\n", V{u""}},
      {u"\r\n\r\n", V{u"", u""}},
      {u"", V{}},
  };
  for (const auto& c : cases) EXPECT_EQ(Rows(Load(c.text)), c.rows);
}

// The fifteen rows come back without their CR LF, with empty and repeated readings left as they
// were.
TEST(DBListLoad, KeepsRowsAsCarried) {
  const DBList list = Load(kTelling);
  ASSERT_EQ(list.Count(), 15u);
  EXPECT_EQ(list.Row(0), u"\"卝\"\t4\t\"guàn\"");
  EXPECT_EQ(list.Row(2), u"\"乄\"\t2\t\"shī,,mē\"");
  EXPECT_EQ(list.Row(7), u"\"振\"\t10\t\"zhèn,zhèn\"");
  EXPECT_EQ(list.Row(14), u"\"奋\"\t8\t\"fèn\"");
}

// The second SetText drops the first table entirely: 中 is no longer found and only one row
// remains.
TEST(DBListLoad, ReloadingReplacesEverything) {
  DBList list = Load(kTelling);
  list.SetText(u"\"分\"\t4\t\"fēn\"");
  std::u16string row;
  EXPECT_FALSE(list.FindCharRow(u"中", row));
  EXPECT_TRUE(list.FindCharRow(u"分", row));
  EXPECT_EQ(list.Count(), 1u);
}

TEST(FindCharRow, FindsTellingRows) {
  const DBList list = Load(kTelling);
  const struct {
    std::u16string key;
    std::u16string row;  // empty: no row
  } cases[] = {
      {u"中", u"\"中\"\t4\t\"zhòng,zhōng\""},
      {u"和", u"\"和\"\t8\t\"hé,hè,hú,huo,huó,huò\""},
      {u"\u201C中\u201D",
       u"\"中\"\t4\t\"zhòng,zhōng\""},  // typographic quotes drop
      {u" 中 ", u"\"中\"\t4\t\"zhòng,zhōng\""},
      {u"\"中\"", u""},  // straight quotes stay in the search key
      {u"牙", u"\"牙\"\t4\t\"yá\""},
      {u"牙合", u"\"牙合\"\t10\t\"hē\""},
      {u"牙 合", u"\"牙合\"\t10\t\"hē\""},
      {u"\uF979", u"\"\uF979\"\t10\t\"liáng\""},
      {u"凉", u"\"凉\"\t10\t\"liáng,liàng\""},
      {u"\uE815", u"\"\uE815\"\t2\t\"fǎn\""},
      {u"\uE816", u""},
      {u"分", u""},
      {u"", u""},
      {u" ", u""},
      {u"\u201C", u""},
      {u"\u201D", u""},
      {u"a", u""},
      {u"A", u""},
      {u"1", u""},
      {u"，", u""},
      {u"\"", u""},
  };
  // The row is seeded with "untouched", so a miss must leave it as it was, and only a hit may
  // overwrite it.
  for (const auto& c : cases) {
    std::u16string row = u"untouched";
    const bool found = list.FindCharRow(c.key, row);
    EXPECT_EQ(found, !c.row.empty());
    EXPECT_EQ(row, c.row.empty() ? u"untouched" : c.row);
  }
}

// After a hit on 中, a later miss on 分 still leaves 中's row in place. A lookup in an empty table
// writes nothing.
TEST(FindCharRow, MissLeavesRowAsItWas) {
  const DBList list = Load(kTelling);
  std::u16string row;
  list.FindCharRow(u"分", row);
  EXPECT_EQ(row, u"");
  list.FindCharRow(u"中", row);
  list.FindCharRow(u"分", row);
  EXPECT_EQ(row, u"\"中\"\t4\t\"zhòng,zhōng\"");

  std::u16string kept = u"kept";
  Load(u"").FindCharRow(u"中", kept);
  EXPECT_EQ(kept, u"kept");
}

// The reading of the rules, row by row, kept deliberately naive: the index
// must give the same answer for every key.
std::u16string LiteralScan(const DBList& list, std::u16string_view key,
                           std::u16string row) {
  // The search key is the input with U+201C, U+201D and space removed. Straight quotes stay in it.
  std::u16string search;
  for (char16_t u : key)
    if (u != u'\u201C' && u != u'\u201D' && u != u' ') search.push_back(u);
  for (std::size_t i = 0; i < list.Count(); ++i) {
    const std::u16string_view entry = list.Row(i);
    std::u16string rowKey;
    // A row's key is field 1 with straight quotes and spaces removed. On a row without a TAB, find
    // gives npos, so the whole row becomes the key.
    for (char16_t u : entry.substr(0, entry.find(u'\t')))
      if (u != u'"' && u != u' ') rowKey.push_back(u);
    // Assigning on every match makes the last matching row win. Since row is taken by value, a
    // miss returns the caller's starting text unchanged.
    if (rowKey == search) row.assign(entry);
  }
  return row;
}

TEST(FindCharRow, IndexAgreesWithLiteralScan) {
  // Duplicated keys (the later wins), keys with spaces and quotes inside,
  // an empty key, rows without TAB, a surrogate pair, a lone surrogate and
  // two units that are not a pair.
  const std::u16string table =
      u"\"中\"\t4\t\"zhōng\"\n"
      u"\"和\"\t8\t\"hé\"\n"
      u"\"中\"\t4\t\"zhòng\"\n"
      u" \" 好 \" \t6\t\"hǎo\"\n"
      u"\"\"\t0\t\"empty key\"\n"
      u"\"  \"\t0\t\"blank key\"\n"
      u"和\n"
      u"\"\U0002C317\"\t11\t\"hé\"\n"
      u"\"\xD800\"\t1\t\"lone high\"\n"
      u"\"\xDC00\xD800\"\t1\t\"reversed\"\n"
      u"\"牙合\"\t10\t\"hē\"\n"
      u"\"牙合\"\t10\t\"yá hé\"\n"
      u"\t\t\n"
      u"\"\"\"\"\n";
  const DBList list = Load(table);
  const std::u16string keys[] = {u"中",
                                 u"和",
                                 u"好",
                                 u" 好",
                                 u"\u201C好\u201D",
                                 u"\"好\"",
                                 u"",
                                 u" ",
                                 u"\u201C\u201D",
                                 u"\U0002C317",
                                 u"\xD800",
                                 u"\xDC00",
                                 u"\xD800\xDC00",
                                 u"\xDC00\xD800",
                                 u"牙合",
                                 u"牙",
                                 u"合",
                                 u"分",
                                 u"\t",
                                 u"\"\"",
                                 u"中和"};
  for (const auto& key : keys) {
    // Each key runs from an empty start and from a seeded one, so the miss path is compared as
    // well as the hits.
    for (const std::u16string start : {u"", u"seed"}) {
      std::u16string row = start;
      list.FindCharRow(key, row);
      EXPECT_EQ(row, LiteralScan(list, key, start));
    }
  }
}

TEST(DBListGroups, StripOnlyStraightQuotesFromField3) {
  const DBList list =
      Load(kTelling +
           u"\"X\"\t1\n"                // no field 3
           u"\"Y\"\n"                   // no TAB at all
           u"\"Z\"\t1\t\"a\"\t\"b\"\n"  // a fourth field is not read
           u"\"W\"\t1\t\"\"\n");
  // GroupOf takes a code point and gives "(" + field 3 + ")". A row with no field 3, a character
  // with no row, and 0x110000 all give "()". For Z, the fourth field is never read.
  const struct {
    char32_t cp;
    std::u16string group;
  } cases[] = {
      {U'中', u"(zhòng,zhōng)"},
      {U'乄', u"(shī,,mē)"},
      {U'丆', u"(mo,ye,o ne)"},
      {U'乛', u"(wɑn)"},
      {U'振', u"(zhèn,zhèn)"},
      {U'颒', u"(huì,)"},
      {U'顼', u"(Xū)"},
      {U'分', u"()"},
      {U'X', u"()"},
      {U'Y', u"()"},
      {U'Z', u"(a)"},
      {U'W', u"()"},
      {0x10FFFF, u"()"},
      {0x110000, u"()"},
  };
  // The code point goes into the failure message, so a failing case is named.
  for (const auto& c : cases)
    EXPECT_EQ(list.GroupOf(c.cp), c.group) << static_cast<unsigned>(c.cp);
}

}  // namespace
}  // namespace lanterwick

// A small table for the annotation tests.
#pragma once

#include <string>

#include "dictionary/CharTable.h"

namespace lanterwick::testing {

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

}  // namespace lanterwick::testing

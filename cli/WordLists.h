// The user's word lists on the command line: the default list, read when it
// is there, then those --words names, later ones winning.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "choice/UserWords.h"

namespace lanterwick {

struct WordListStatus {
  bool failed = false;        // a list could not be read at all
  bool skippedLines = false;  // lines of a list were bad and left out
};

// Reads `defaultList` (when not empty; a missing one is no fault), then
// `lists` in order, into `words`. Every problem is said through `say`:
// "FILE:LINE: reason", or "FILE: reason" for a list that cannot be used.
WordListStatus LoadWordLists(
    const std::string& defaultList, const std::vector<std::string>& lists,
    UserWords& words, const std::function<void(const std::string&)>& say);

// The part of --help on word lists: their form, the default list's path
// and the exit status.
std::string WordListHelp();

}  // namespace lanterwick

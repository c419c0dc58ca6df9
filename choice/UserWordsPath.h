// Where the user's word list lives unless told otherwise: words.txt in the
// directory that Qt's QStandardPaths::AppDataLocation gives the window,
// worked out here without Qt so that the command line reads the same file.
//
//   Linux and other XDG systems  $XDG_DATA_HOME/Ombrelin/Lanterwick/words.txt
//                                (~/.local/share when XDG_DATA_HOME is unset)
//   macOS     ~/Library/Application Support/Ombrelin/Lanterwick/words.txt
//   Windows   %APPDATA%/Ombrelin/Lanterwick/words.txt
#pragma once

#include <string>

namespace lanterwick {

// The names the window registers with Qt, which place its files.
inline constexpr char kOrganizationName[] = "Ombrelin";
inline constexpr char kApplicationName[] = "Lanterwick";
inline constexpr char kUserWordsFileName[] = "words.txt";

// The default list's path in UTF-8, with "/" between its parts; empty when
// the environment names no place for it (Windows without APPDATA).
std::string DefaultUserWordsPath();

}  // namespace lanterwick

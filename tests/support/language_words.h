#pragma once

// Words that give a text away as German or as English, for the tests that read
// every text the programs show in one language and look for the other.
//
// The lists hold common words of each language that the other never uses, and
// words of the programs' own texts ("Datei", "löschen", "file", "delete"); a
// text written wholly in one language holds none of the other's. What reads the
// same in both is left out: the names of the lists (FILES.BBS, FILES.RDC,
// FILE_ID.DIZ and FILESNEW.*, taken out before the look), the options and
// commands of the command line (--repair, check, config; "copy", "move" and
// "delete" are English words all the same), "OK", "Info", "Option", "Tab", "Alt",
// "Enter", "LongDesc", "Spaces" and "ReqDLCnt", which the German texts take
// over as they are.

#include <string>
#include <string_view>

namespace dorventa::testing {

/// The first English word of `utf8` that the list knows, or "" when there is none.
std::string EnglishWordIn(std::string_view utf8);
/// The first German word (or letter ä, ö, ü, ß) of `utf8`, or "".
std::string GermanWordIn(std::string_view utf8);

}  // namespace dorventa::testing

#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "l10n/localize.h"

// The language of the command lines' own lines (dorventa-cli's, and the few of
// dorventa and dorventa-tui). The programs write their usage, refusals and
// questions in English and their message lines in German (they are the
// window's); a line on its way to the terminal is turned into the user's
// language here. Names, paths and catalogue text inside a line stand where the
// pattern has %1, %2, ... and are never translated.
namespace dorventa::l10n {

/// `utf8` (one line, without its line end) in `language`: an English line of
/// the command line's own in German, or a German message line (Localize) in
/// English. A leading "dorventa-cli: " is kept. Any other line comes back as it
/// is.
std::string CommandLineText(std::string_view utf8, Language language);

/// The command line's own texts as patterns, English and German, for the test
/// that reads them in both languages.
std::span<const std::pair<std::string_view, std::string_view>> CommandLinePatterns();

/// dorventa-cli --help in German; the English text is the program's own. Its
/// lines of the form "  dorventa-cli ..." are the English text's, word for word.
std::string_view GermanCommandLineUsage();

}  // namespace dorventa::l10n

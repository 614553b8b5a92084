#pragma once

#include <optional>
#include <string>
#include <vector>

#include "l10n/localize.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::tui {

inline constexpr const char* kUsage =
    "Usage: dorventa-tui [--settings FILE] [--as-root-in-shared-areas] [LEFT [RIGHT]]\n"
    "       dorventa-tui --help | --version\n"
    "\n"
    "Shows two file areas side by side in the terminal and moves, copies, renames\n"
    "and deletes files together with their FILES.BBS entries and FILES.RDC records.\n"
    "Without directories the panes open the start directories of the settings.\n"
    "--settings FILE  use this settings file instead of KALDURIN.INI\n"
    "--as-root-in-shared-areas\n"
    "                 as root, work as root in areas that another user owns, instead\n"
    "                 of as that owner (unsafe: see dorventa-cli(1), SECURITY)\n"
    "Keys: F1 help, F2 rename, F4 description, F5 copy, F6 move, F8 delete, F9 check,\n"
    "F10 or q quit, Tab other pane, Insert or Space mark, * invert marks,\n"
    "/ search, Ctrl-R read again, Alt-F1/Alt-F2 choose a volume.\n";

// clang-format off
inline constexpr const char* kGermanUsage =
    "Aufruf: dorventa-tui [--settings FILE] [--as-root-in-shared-areas] [LEFT [RIGHT]]\n"
    "        dorventa-tui --help | --version\n"
    "\n"
    "Zeigt zwei Dateibereiche nebeneinander im Terminal und verschiebt, kopiert, benennt\n"
    "und l\u00f6scht Dateien mit ihren Eintr\u00e4gen in FILES.BBS und FILES.RDC.\n"
    "Ohne Verzeichnisse zeigen die H\u00e4lften die Startverzeichnisse der Einstellungen.\n"
    "--settings FILE  diese Einstellungsdatei statt KALDURIN.INI\n"
    "--as-root-in-shared-areas\n"
    "                 als root auch in Bereichen anderer Benutzer als root arbeiten, statt\n"
    "                 als deren Besitzer (unsicher: siehe dorventa-cli(1), SECURITY)\n"
    "Tasten: F1 Hilfe, F2 Umbenennen, F4 Beschreibung, F5 Kopieren, F6 Verschieben,\n"
    "F8 L\u00f6schen, F9 Pr\u00fcfen, F10 oder q Ende, Tab andere H\u00e4lfte, Einfg oder\n"
    "Leertaste markieren, * Marken umkehren, / Suchen, Strg-R neu einlesen,\n"
    "Alt-F1/Alt-F2 Laufwerk w\u00e4hlen.\n";
// clang-format on

/// The usage in `language`.
inline const char* Usage(l10n::Language language) {
  return language == l10n::Language::kGerman ? kGermanUsage : kUsage;
}

/// What the command line asks for.
struct Arguments {
  std::optional<std::string> settings_file;  ///< --settings FILE
  std::optional<std::string> left;           ///< LEFT, as an absolute path
  std::optional<std::string> right;          ///< RIGHT, as an absolute path
  bool help = false;
  bool version = false;
  bool as_root_in_shared_areas = false;
  std::string error;  ///< a usage error, empty when the arguments are fine
};

/// Reads the arguments behind the program's name, as bytes. LEFT and RIGHT
/// must be directories; they are made absolute (symbolic links resolved), so
/// that ".." leads where the operator expects.
Arguments ParseArguments(platform::FileSystem& fs, const std::vector<std::string>& arguments);

}  // namespace dorventa::tui

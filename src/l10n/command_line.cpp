/*
 * Turns one UTF-8 line of the command line programs into the user's language just before it is
 * printed. CommandLineText sets a leading program name aside and then goes one of two ways: for
 * German it tries the English patterns through Rephrase, for English it takes the line through
 * code page 850 and Localize, because the message lines start out German. A line that neither way
 * recognises comes out as it went in, so lines already in the wanted language can be passed too.
 * The German help is a separate block of many lines, handed out whole and not matched against the
 * patterns.
 */
#include "l10n/command_line.h"

#include <optional>

#include "platform/codepage.h"

namespace dorventa::l10n {

namespace {

// dorventa-cli's own lines, English and German (UTF-8), one line each; %1, %2
// stand for what the program fills in. A line of several parts (the settings
// hint, the warning of --as-root-in-shared-areas) has a pattern per line.
constexpr std::pair<std::string_view, std::string_view> kPatterns[] = {
    // Usage errors.
    {"Try 'dorventa-cli --help'.", "Hilfe: 'dorventa-cli --help'."},
    {"usage: dorventa-cli %1", "Aufruf: dorventa-cli %1"},
    {"Usage:", "Aufruf:"},
    {"no command given", "kein Befehl angegeben"},
    {"unknown option: %1", "unbekannte Option: %1"},
    {"unknown command: %1", "unbekannter Befehl: %1"},
    {"unknown config command: %1", "unbekannter Befehl f\u00fcr config: %1"},
    {"unknown option for config set: %1", "unbekannte Option f\u00fcr config set: %1"},
    {"missing value for %1", "Wert fehlt f\u00fcr %1"},
    {"--wait needs a number of seconds from 0 to 86400: %1",
     "--wait braucht eine Zahl von Sekunden von 0 bis 86400: %1"},
    {"--wait needs a number of seconds", "--wait braucht eine Zahl von Sekunden"},
    {"--semaphore needs a file", "--semaphore braucht eine Datei"},
    {"--settings needs a file", "--settings braucht eine Datei"},
    {"not a directory: %1", "kein Verzeichnis: %1"},
    {"no such file in %1: %2", "keine Datei in %1: %2"},
    {"FROM and TO are the same area: %1 and %2", "FROM und TO sind derselbe Bereich: %1 und %2"},
    {"%1 is a list of the area, not one of its files: %2",
     "%1 ist eine Liste des Bereichs, keine seiner Dateien: %2"},
    {"name given twice: %1", "Name zweimal angegeben: %1"},
    {"'-' may stand once for the names on standard input",
     "'-' darf nur einmal f\u00fcr die Namen von der Standardeingabe stehen"},
    {"no file names given", "keine Dateinamen angegeben"},
    // check's usage errors.
    {"--placeholder needs a text", "--placeholder braucht einen Text"},
    {"unknown option for check: %1", "unbekannte Option f\u00fcr check: %1"},
    {"check needs at least one directory", "check braucht mindestens ein Verzeichnis"},
    {"the repair options need --repair", "die Reparaturoptionen gehen nur mit --repair"},
    {"--placeholder goes with --add-missing", "--placeholder geh\u00f6rt zu --add-missing"},
    {"--repair needs what to mend: --add-missing, --remove-orphans, --recover-temp or --all",
     "--repair braucht, was zu reparieren ist: --add-missing, --remove-orphans, --recover-temp "
     "oder --all"},
    {"--placeholder: the text is not in code page 850",
     "--placeholder: den Text gibt es in Codepage 850 nicht"},
    {"--placeholder: the text must be one line", "--placeholder: der Text muss eine Zeile sein"},
    // The settings.
    {"invalid settings, nothing stored: rule %1: %2",
     "ung\u00fcltige Einstellungen, nichts gespeichert: Regel %1: %2"},
    {"invalid settings, nothing stored: %1 names no directory: %2",
     "ung\u00fcltige Einstellungen, nichts gespeichert: %1 nennt kein Verzeichnis: %2"},
    {"invalid settings, nothing stored: --longdesc: the character is not in code page 850",
     "ung\u00fcltige Einstellungen, nichts gespeichert: --longdesc: das Zeichen gibt es in "
     "Codepage 850 nicht"},
    {"invalid settings, nothing stored: --longdesc takes one character at most",
     "ung\u00fcltige Einstellungen, nichts gespeichert: --longdesc nimmt h\u00f6chstens ein "
     "Zeichen"},
    {"invalid settings, nothing stored: --spaces takes two characters at most",
     "ung\u00fcltige Einstellungen, nichts gespeichert: --spaces nimmt h\u00f6chstens zwei "
     "Zeichen"},
    {"invalid settings, nothing stored: %1 takes 255 bytes at most",
     "ung\u00fcltige Einstellungen, nichts gespeichert: %1 nimmt h\u00f6chstens 255 Bytes"},
    {"no valid settings file at %1 (the continuation prefix comes from it); create one with "
     "'dorventa-cli config set'",
     "keine g\u00fcltige Einstellungsdatei in %1 (von ihr kommt das Fortsetzungszeichen); "
     "anlegen mit 'dorventa-cli config set'"},
    {"no valid settings file at %1", "keine g\u00fcltige Einstellungsdatei in %1"},
    {"create one with: %1", "anlegen mit: %1"},
    {"(or start dorventa, which asks for the settings on its first start)",
     "(oder dorventa starten, das beim ersten Start nach den Einstellungen fragt)"},
    // The questions of delete and their answers.
    {"Delete file %1 in %2? [y/N] ", "Datei %1 in %2 l\u00f6schen? [j/N] "},
    {"%1 files in %2:", "%1 Dateien in %2:"},
    {"Delete %1 files? [y/N] ", "%1 Dateien l\u00f6schen? [j/N] "},
    {"not deleted: without a terminal, --yes confirms the deletion",
     "nicht gel\u00f6scht: ohne Terminal best\u00e4tigt --yes das L\u00f6schen"},
    {"not deleted", "nicht gel\u00f6scht"},
    // The ends of a command.
    {"%1 has no entry in FILES.BBS", "%1 hat keinen Eintrag in FILES.BBS"},
    {"stopped, nothing changed", "abgebrochen, nichts ver\u00e4ndert"},
    {"interrupted, nothing changed", "unterbrochen, nichts ver\u00e4ndert"},
    {"interrupted, but the command had already changed the areas and was finished",
     "unterbrochen, aber der Befehl hatte die Bereiche schon ver\u00e4ndert und ist zu Ende "
     "gef\u00fchrt"},
    {"interrupted, but the command had already ended",
     "unterbrochen, aber der Befehl war schon zu Ende"},
    {"input/output error: %1 '%2': %3", "Ein-/Ausgabefehler: %1 '%2': %3"},
    // The warning of --as-root-in-shared-areas.
    {"warning: --as-root-in-shared-areas: run as root, this command works as root",
     "Warnung: --as-root-in-shared-areas: als root arbeitet dieser Befehl als root"},
    {"  also in areas that other users own; whoever can write there may make it change files",
     "  auch in Bereichen anderer Benutzer; wer dort schreiben darf, kann ihn Dateien"},
    {"  elsewhere that they could not change themselves",
     "  anderswo \u00e4ndern lassen, die er selbst nicht \u00e4ndern d\u00fcrfte"},
    // The command lines of dorventa and dorventa-tui.
    {"unknown argument: %1", "unbekanntes Argument: %1"},
    {"at most two directories (LEFT and RIGHT)",
     "h\u00f6chstens zwei Verzeichnisse (LEFT und RIGHT)"},
    {"%1: not a directory", "%1: kein Verzeichnis"},
    {"needs a terminal (use dorventa-cli in scripts)",
     "braucht ein Terminal (in Skripten dorventa-cli verwenden)"},
    {"warning: --as-root-in-shared-areas: run as root, the window works as root",
     "Warnung: --as-root-in-shared-areas: als root arbeitet das Fenster als root"},
    {"warning: --as-root-in-shared-areas: run as root, it works as root",
     "Warnung: --as-root-in-shared-areas: als root arbeitet es als root"},
    // config.
    {"LongDesc char: %1", "LongDesc-Char: %1"},
    {"Leading spaces: %1", "Spaces vorweg: %1"},
    {"Start directory 1: %1", "Startverzeichnis 1: %1"},
    {"Start directory 2: %1", "Startverzeichnis 2: %1"},
};

// The blank belongs to the prefix. The patterns are written without this prefix, so one pattern
// serves a line that carries it and a line that does not.
constexpr std::string_view kProgram = "dorventa-cli: ";

// Translates by trying the table from the top; the first pattern that fits the whole line wins.
// For "no such file in /a: B.ZIP" the pattern "no such file in %1: %2" yields /a and B.ZIP, and
// the result is "keine Datei in /a: B.ZIP". The values are copied over unchanged, so a path that
// happens to contain English words keeps them.
std::string German(std::string_view text) {
  // Order matters where one pattern covers another. "no valid settings file at %1" would also fit
  // the longer line about the continuation prefix, with the rest of that line swallowed by %1, so
  // the longer pattern has to stand first. Keep this in mind when adding a pattern that ends in a
  // value.
  for (const auto& [english, german] : kPatterns) {
    // Rephrase gives nullopt when the pattern does not fit, which is different from an empty
    // translation. The move takes the string out of the optional instead of copying it.
    if (std::optional<std::string> said = Rephrase(text, english, german)) return std::move(*said);
  }
  // No pattern fits: the line is in German already or is not one of the table's, and it is passed
  // on byte for byte.
  return std::string(text);
}

// Translates a German message line. Localize compares code page 850 bytes while this line is
// UTF-8, so the text is converted, looked up and converted back. The o umlaut in "gelöscht", for
// example, is the two bytes C3 B6 here but the single byte 94 in Localize's tables; without the
// conversion such a line would not be found.
std::string English(std::string_view text) {
  const std::optional<std::string> cp850 = platform::Utf8ToCp850(text);
  // A line with a character outside code page 850 cannot be put to Localize, so it is shown as it
  // came instead of being lost or reported as an error.
  if (!cp850) return std::string(text);
  // The language is passed explicitly. The overload without it would ask the environment and could
  // decide differently from the caller.
  const std::string english = Localize(*cp850, Language::kEnglish);
  // An unchanged result means nothing was translated, and then the caller's own bytes are
  // returned, not a copy that went through two conversions. A translated line does need the way
  // back: its English words are ASCII, but a file name inside it may still hold code page 850
  // bytes above 127.
  return english == *cp850 ? std::string(text) : platform::Cp850ToUtf8(english);
}

// One line of the text is one line of the source.
// clang-format off
constexpr std::string_view kGermanUsage =
    "Aufruf:\n"
    "  dorventa-cli [--settings FILE] show DIR NAME\n"
    "  dorventa-cli [--settings FILE] copy NAME... FROM TO\n"
    "  dorventa-cli [--settings FILE] move NAME... FROM TO\n"
    "  dorventa-cli [--settings FILE] delete DIR NAME... [--yes] [--permanently]\n"
    "  dorventa-cli [--settings FILE] rename DIR OLD NEW\n"
    "  dorventa-cli [--settings FILE] describe DIR NAME [--set -]\n"
    "  dorventa-cli [--settings FILE] check [--json] DIR...\n"
    "  dorventa-cli [--settings FILE] check [--json] --repair [--add-missing] [--remove-orphans]\n"
    "               [--recover-temp] [--all] [--placeholder TEXT] DIR...\n"
    "  dorventa-cli undo [--list] [--dry-run]\n"
    "  dorventa-cli redo [--dry-run]\n"
    "  dorventa-cli [--settings FILE] config\n"
    "  dorventa-cli [--settings FILE] config set [--longdesc C] [--spaces N] [--dir1 P] [--dir2 P]\n"
    "  dorventa-cli --help | --version\n"
    "\n"
    "show    zeigt die Beschreibung einer Datei aus FILES.BBS und ihren Z\u00e4hler aus FILES.RDC\n"
    "copy    kopiert eine Datei von FROM nach TO mit ihrem Eintrag in FILES.BBS und FILES.RDC\n"
    "move    verschiebt eine Datei von FROM nach TO mit ihrem Eintrag in FILES.BBS und FILES.RDC\n"
    "delete  verschiebt eine Datei in den Papierkorb ihres Datentr\u00e4gers und tr\u00e4gt sie aus\n"
    "        (fragt vorher, au\u00dfer mit --yes); --permanently l\u00f6scht sie endg\u00fcltig\n"
    "        NAME d\u00fcrfen mehrere Namen sein, oder '-' f\u00fcr Namen von der Standardeingabe,\n"
    "        einer je Zeile\n"
    "rename  benennt eine Datei mit ihren Eintr\u00e4gen um (nie auf einen vergebenen Namen)\n"
    "describe gibt die Beschreibung einer Datei aus; --set - ersetzt sie durch die Standardeingabe\n"
    "check   meldet, was in jedem Bereich nicht zusammenpasst; --repair repariert, was verlangt ist\n"
    "undo    nimmt den letzten Befehl zur\u00fcck (Dateien, Eintr\u00e4ge und Datens\u00e4tze); --list\n"
    "        zeigt das Journal, --dry-run sagt nur, was es t\u00e4te\n"
    "redo    wiederholt den zuletzt zur\u00fcckgenommenen Befehl\n"
    "config  zeigt die Einstellungen; 'config set' \u00e4ndert sie\n"
    "\n"
    "Optionen, vor oder nach dem Befehl:\n"
    "  --settings FILE  die Einstellungsdatei\n"
    "  --quiet          keine Fortschrittszeile auf der Standardfehlerausgabe (Kopieren und\n"
    "                   Verschieben gro\u00dfer Dateien zeichnen eine, wenn sie ein Terminal ist)\n"
    "  --as-root-in-shared-areas\n"
    "                   als root auch in Bereichen anderer Benutzer als root arbeiten, statt\n"
    "                   als deren Besitzer (unsicher: siehe die Handbuchseite, SECURITY)\n"
    "  --wait SECONDS   wie lange auf eine FILES.BBS oder FILES.RDC gewartet wird, die ein\n"
    "                   anderes Programm (eine Mailbox, ein Tosser) gesperrt h\u00e4lt; sonst 10\n"
    "  --semaphore FILE eine Semaphordatei (wie Tosser und Mailer sie anlegen): ein Befehl,\n"
    "                   der eine Liste \u00e4ndert, wartet, solange sie da ist, und legt sie\n"
    "                   selbst an, solange er schreibt; mehrmals erlaubt, erg\u00e4nzt DORVENTA_SEMAPHORES\n"
    "\n"
    "Strg-C (SIGINT) oder SIGTERM h\u00e4lt Kopieren, Verschieben oder L\u00f6schen an, bevor sie\n"
    "etwas \u00e4ndern.\n"
    "Exit-Status: 0 erledigt, 1 ein Fehler wurde gemeldet, 2 falscher Aufruf, 3 Ein-/Ausgabefehler,\n"
    "75 eine Liste blieb die ganze Wartezeit gesperrt oder eine Semaphordatei lag da: ein anderes\n"
    "Programm arbeitet dort, nichts ver\u00e4ndert (sp\u00e4ter noch einmal),\n"
    "130 (SIGINT) oder 143 (SIGTERM) angehalten, nichts ver\u00e4ndert.\n";
// clang-format on

}  // namespace

// The line must come without its line end. "not deleted\n" would miss its pattern, since the match
// has to use up the whole text, and with a pattern that ends in a value the line end would become
// part of that value. The views below point into `utf8` and are used during this call only; the
// returned string owns its bytes.
std::string CommandLineText(std::string_view utf8, Language language) {
  std::string_view body = utf8;
  // Stays empty when the line has no prefix, so joining the parts at the end needs no second case.
  std::string_view program;
  if (body.starts_with(kProgram)) {
    program = kProgram;
    // Removes the prefix once. Left in place, it would make the literal start of a pattern fail,
    // and it would fall into the value of a pattern that begins with %1.
    body.remove_prefix(kProgram.size());
  }
  // `language` is the language wanted, not the one the line is in: German() expects English input
  // and English() expects German. The prefix goes back in front untranslated, so "dorventa-cli:
  // not deleted" becomes "dorventa-cli: nicht gelöscht".
  return std::string(program) + (language == Language::kGerman ? German(body) : English(body));
}

// The span refers to the constant table itself, so it stays valid while the program runs. English
// stands first in each pair, the reverse of the pairs in localize.cpp.
std::span<const std::pair<std::string_view, std::string_view>> CommandLinePatterns() {
  return kPatterns;
}

// The text holds its own line breaks and ends with one. It is UTF-8 and already complete, with no
// places to fill in, so it can be written out as it is.
std::string_view GermanCommandLineUsage() {
  return kGermanUsage;
}

}  // namespace dorventa::l10n

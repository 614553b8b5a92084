/*
 * Supplies the terminal's words and fits text into its columns. Tr looks a German text up in one
 * table and Format puts the values in. Width, FitStart, Clip and Pad build on each other and count
 * columns, not bytes, through one decoder and one width rule. The current language is a single
 * variable without a lock that Tr, DescriptionLine and ByteText read at each call, so texts made
 * before SetLanguage keep the old language.
 */
#include "tui/text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

#include "l10n/printable.h"
#include "platform/codepage.h"

namespace dorventa::tui {

namespace {

l10n::Language language = l10n::Language::kGerman;

// The program's own texts and their English translations. Where the window
// says the same, its words are used in both languages.
constexpr std::array<std::pair<std::string_view, std::string_view>, 82> kTexts{{
    // The confirmation, the rename and the description boxes, as the window's.
    {"Frage", "Question"},
    {"Sind Sie sich sicher ?", "Are you sure ?"},
    {"Klar doch !", "Yes, sure !"},
    {"Lieber doch nicht...", "Better not..."},
    {"Datei l\u00f6schen: %1 in %2", "Delete file: %1 in %2"},
    {"%1 Dateien in %2 l\u00f6schen:", "Delete %1 files in %2:"},
    {"Umbenennen", "Rename"},
    {"Neuer Name f\u00fcr %1 in %2:", "New name for %1 in %2:"},
    {"OK", "OK"},
    {"Abbruch", "Cancel"},
    {"Beschreibung bearbeiten", "Edit description"},
    {"Beschreibung von %1:", "Description of %1:"},
    {"Diese Zeichen gibt es in Codepage 850 nicht: %1",
     "These characters are not in code page 850: %1"},
    {"Zeile %1 ist l\u00e4nger als %2 Bytes.", "Line %1 is longer than %2 bytes."},
    // The settings form, as the window's "Konfiguration".
    {"Konfiguration", "Settings"},
    {"LongDesc-Char:", "LongDesc char:"},
    {"Spaces vorweg:", "Leading spaces:"},
    {"Startverzeichnis 1:", "Start directory 1:"},
    {"Startverzeichnis 2:", "Start directory 2:"},
    // The information box.
    {"Infos", "Information"},
    {"Dieses Programm darf frei kopiert werden.", "This program may be copied freely."},
    {"Es wird keine Haftung f\u00fcr Sch\u00e4den", "No liability is accepted for damage"},
    {"\u00fcbernommen, die durch Nutzung", "that is caused by the use"},
    {"dieser Software entstehen !", "of this software !"},
    {"Dorventa - Pflege der Dateibereiche", "Dorventa - file area maintenance"},
    {"Fehler und W\u00fcnsche: siehe README", "Faults and wishes: see README"},
    // The progress box and the commands' titles.
    {"Verschieben", "Move"},
    {"Kopieren", "Copy"},
    {"L\u00f6schen", "Delete"},
    {"Beschreibung lesen", "Read description"},
    {"Beschreibung speichern", "Save description"},
    {"Warte auf %1 \u2026", "Waiting for %1 \u2026"},
    {"%1 Bytes", "%1 bytes"},
    {"Abbrechen", "Cancel"},
    {"%1 von %2", "%1 of %2"},
    {", %1/s, noch %2", ", %1/s, %2 left"},
    {"Dateien: %1 von %2", "Files: %1 of %2"},
    {"Wird abgebrochen ...", "Cancelling ..."},
    // The error boxes.
    {"Fehler", "Error"},
    {"Ein-/Ausgabefehler: %1 '%2': %3", "Input/output error: %1 '%2': %3"},
    {"Fehler: %1", "Error: %1"},
    {"Unbekannter Fehler", "Unknown error"},
    {"Das Programm wird beendet.", "The program will be terminated."},
    // The key bar and the panes.
    {"Beschreibung", "Description"},
    {"Pr\u00fcfen", "Check"},
    {"Ende", "Exit"},
    {"Markieren", "Mark"},
    {"Endg\u00fcltig l\u00f6schen", "Delete for good"},
    {"Auf dem Datentr\u00e4ger von %1 l\u00e4sst sich kein Papierkorb anlegen. "
     "Endg\u00fcltig l\u00f6schen?",
     "No trash can be made on the volume of %1. Delete for good?"},
    {"Suchen", "Search"},
    {"Suche: %1", "Search: %1"},
    {"%1 markiert", "%1 marked"},
    {"(nicht lesbar)", "(cannot be read)"},
    {"Das Terminal ist zu klein: mindestens %1 x %2",
     "The terminal is too small: at least %1 x %2"},
    // The area check.
    {"Bereich pr\u00fcfen: %1", "Check area: %1"},
    {"Eintr\u00e4ge erg\u00e4nzen", "Add entries"},
    {"Verwaiste entfernen", "Remove orphans"},
    {"Reste aufr\u00e4umen", "Clear up leftovers"},
    {"Schlie\u00dfen", "Close"},
    {"Beschreibung neuer Eintr\u00e4ge ohne FILE_ID.DIZ:",
     "Description of new entries without FILE_ID.DIZ:"},
    {"Wird gepr\u00fcft ...", "Checking ..."},
    // The volumes.
    {"Laufwerk w\u00e4hlen", "Choose a volume"},
    // Keys named in the boxes.
    {"Eingabe", "Enter"},
    {"Esc", "Esc"},
    {"j/y", "y/j"},
    {"n", "n"},
    {"Tab: n\u00e4chstes Feld", "Tab: next field"},
    {"Pfeile: bl\u00e4ttern", "Arrows: scroll"},
    {"%1 Dateien", "%1 files"},
    {"%1 Verzeichnisse", "%1 directories"},
    {"Eingabe: \u00f6ffnen", "Enter: open"},
    {"Eingabe oder Esc: fertig", "Enter or Esc: done"},
    {"Zeile %1, Spalte %2", "Line %1, column %2"},
    // The keys (F1).
    {"Hilfe", "Help"},
    {"Pfeile, Bild auf/ab, Pos1, Ende: bewegen; Tab: andere H\u00e4lfte",
     "Arrows, PgUp/PgDn, Home, End: move; Tab: the other half"},
    {"Eingabe: Verzeichnis \u00f6ffnen; R\u00fcckschritt: eine Ebene h\u00f6her",
     "Enter: open the directory; Backspace: one level up"},
    {"Einfg, Leertaste: markieren; *: Marken umkehren; /: Schnellsuche",
     "Insert, Space: mark; *: invert the marks; /: quick search"},
    {"F5 Kopieren, F6 Verschieben: in die andere H\u00e4lfte",
     "F5 Copy, F6 Move: to the other half"},
    {"F8 oder Entf: L\u00f6schen; F2: Umbenennen; F4: Beschreibung bearbeiten",
     "F8 or Delete: delete; F2: rename; F4: edit the description"},
    {"F9: Bereich pr\u00fcfen; Strg-R: neu einlesen", "F9: check the area; Ctrl-R: read again"},
    {"Alt-F1, Alt-F2: Laufwerk der linken, rechten H\u00e4lfte",
     "Alt-F1, Alt-F2: the volume of the left, the right half"},
    {"F10 oder q: Ende", "F10 or q: exit"},
}};

// The callers rely on `at` standing behind the code point after true. After false they go one byte
// on themselves, so that their loops end on broken input too.
bool Decode(std::string_view text, std::size_t& at, char32_t& code) {
  return l10n::DecodeUtf8(text, at, code);
}

// Besides the combining marks this covers the zero-width space, the two zero-width joiner
// characters and the variation selectors: they take no cell of their own. A base letter followed
// by U+0301 thus counts as one column.
bool IsCombining(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F) || c == 0x200B || c == 0x200C || c == 0x200D ||
         (c >= 0xFE00 && c <= 0xFE0F);
}

// The ranges stop where the narrow forms begin: the fullwidth U+FF21 takes two columns, the
// halfwidth U+FF71 one. A character counted wrongly here shifts whatever Pad aligns behind it.
bool IsWide(char32_t c) {
  return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) ||
         (c >= 0x3041 && c <= 0x33FF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
         (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
         (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
         (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

std::size_t CodeWidth(char32_t c) {
  if (IsCombining(c)) return 0;
  return IsWide(c) ? 2 : 1;
}

}  // namespace

void SetLanguage(l10n::Language lang) {
  language = lang;
}

l10n::Language CurrentLanguage() {
  return language;
}

// The German text itself is the key, compared byte by byte from the front of the table. A text
// changed at its place of use but not in kTexts therefore stays German in English, without any
// error.
std::string Tr(std::string_view german) {
  if (language == l10n::Language::kGerman) return std::string(german);
  for (const auto& [de, en] : kTexts) {
    if (de == german) return std::string(en);
  }
  return std::string(german);
}

std::span<const std::pair<std::string_view, std::string_view>> Texts() {
  return kTexts;
}

// A placeholder has one digit, 1 to 9: "%12" is the first argument followed by "2". Format("%1 von
// %2", {"3", "10"}) gives "3 von 10".
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        pattern[i + 1] <= '9') {
      const auto index = static_cast<std::size_t>(pattern[i + 1] - '1');
      // A placeholder without an argument falls through and is copied as it stands: "%3" with two
      // arguments stays "%3".
      if (index < args.size()) {
        out += *(args.begin() + index);
        // Steps onto the digit; the loop's own step then goes past it.
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

std::string EncodeUtf8(char32_t code) {
  return l10n::EncodeUtf8(code);
}

std::string Printable(std::string_view bytes) {
  return l10n::Printable(bytes);
}

std::string DescriptionLine(std::string_view cp850) {
  return Printable(platform::Cp850ToUtf8(l10n::Localize(cp850, language)));
}

std::size_t Width(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    char32_t code = 0;
    // A byte that does not decode counts one column, the same as the U+FFFD that Printable puts in
    // its place.
    if (!Decode(utf8, at, code)) {
      ++at;
      ++width;
      continue;
    }
    width += CodeWidth(code);
  }
  return width;
}

// The result is a view into `utf8`, so it must not outlive the caller's text. It ends between code
// points, never inside one.
std::string_view FitStart(std::string_view utf8, std::size_t columns) {
  std::size_t width = 0;
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t next = at;
    char32_t code = 0;
    std::size_t w = 1;
    if (Decode(utf8, next, code)) {
      w = CodeWidth(code);
    } else {
      next = at + 1;
    }
    // A wide character that would cross the edge is left out whole: two wide ones in 3 columns
    // give one, 2 columns wide. Marks of width 0 still pass when the columns are full, so an
    // accent stays with its letter.
    if (width + w > columns) break;
    width += w;
    at = next;
  }
  return utf8.substr(0, at);
}

std::string Clip(std::string_view utf8, std::size_t columns, bool keep_end) {
  if (Width(utf8) <= columns) return std::string(utf8);
  // Without this, columns - 1 below would wrap round to the largest size_t and nothing would be
  // cut.
  if (columns == 0) return {};
  // One column is kept for the "~": "abcdef" in 4 columns becomes "abc~", or "~def" with keep_end.
  if (!keep_end) return std::string(FitStart(utf8, columns - 1)) + "~";
  // The end that fits in columns - 1: walk from the front until the rest fits.
  std::size_t at = 0;
  // Each step drops one whole code point: the inner loop passes the continuation bytes (10xxxxxx),
  // so the rest never begins inside a character. The rest is measured anew each time, so the cost
  // grows with the square of the length; this is meant for short texts such as paths.
  while (at < utf8.size() && Width(utf8.substr(at)) > columns - 1) {
    ++at;
    while (at < utf8.size() && (static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) ++at;
  }
  return "~" + std::string(utf8.substr(at));
}

std::string Pad(std::string_view utf8, std::size_t columns) {
  std::string out = Clip(utf8, columns);
  // Measured after the clipping, which can leave less than `columns`: three wide characters in 4
  // columns become one and a "~", 3 columns, and one blank fills up.
  const std::size_t width = Width(out);
  if (width < columns) out.append(columns - width, ' ');
  return out;
}

// Divides by 1024 until the value is below 1024: 1536 bytes become 1.5 and "1,5 KiB" in German.
// Counts below 1024 are shown exactly, without a decimal.
std::string ByteText(std::uint64_t bytes) {
  constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB"};
  if (bytes < 1024) return Format(Tr("%1 Bytes"), {std::to_string(bytes)});
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Stops at the last unit, so the index stays within kUnits and larger counts just grow: 2048 TiB
  // is shown as "2048,0 TiB".
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  // Large enough for any count: 2^64 bytes are 16777216.0 TiB, ten characters.
  char number[32];
  std::snprintf(number, sizeof number, "%.1f", value);
  std::string text = number;
  if (language == l10n::Language::kGerman) {
    for (char& c : text) {
      if (c == '.') c = ',';
    }
  }
  return text + " " + kUnits[unit];
}

}  // namespace dorventa::tui

/*
 * Turns a finished check report into text in English or German, or into JSON. On the text side
 * RenderText writes the area heads and repair lines, Group writes one kind of finding, and
 * DescribeFinding makes the line for a single finding. The check delivers its sentences in
 * English; for German, Sentence matches them against the pattern tables below, so a sentence whose
 * English wording changes stays English until its pattern follows. RenderJson takes its own path
 * through JsonFinding, puts string values through JsonString and stays in English. Nothing is kept
 * between calls; the report and the repair outcomes are only read.
 */
#include "check/report_render.h"

#include <array>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <utility>

namespace dorventa::check {

namespace {

using l10n::Language;

// A word of the report in English or in German.
struct Words {
  // Both views point at string literals, so what in() returns stays valid after a temporary such
  // as Words{"and", "und"} is gone. Text built at run time would not outlive its owner here.
  std::string_view english, german;
  // German is the one special case; any other language value gets the English word.
  std::string_view in(Language language) const {
    return language == Language::kGerman ? german : english;
  }
};

// Only exactly 1 takes the singular, in both languages: 0 gives "0 findings", 1 gives "1 Befund",
// 2 gives "2 Befunde".
std::string Plural(std::uint64_t n, Words one, Words many, Language language) {
  return std::to_string(n) + " " + std::string(n == 1 ? one.in(language) : many.in(language));
}

constexpr Words kFinding{"finding", "Befund"}, kFindings{"findings", "Befunde"};
constexpr Words kFile{"file", "Datei"}, kFiles{"files", "Dateien"};
// The singular forms of entry and record also stand alone: Presences uses both, and
// DescribeFinding uses "record" as the label before a record number.
constexpr Words kEntry{"entry", "Eintrag"}, kEntries{"entries", "Eintr\u00e4ge"};
constexpr Words kRecord{"record", "Datensatz"}, kRecords{"records", "Datens\u00e4tze"};
constexpr Words kArea{"area", "Bereich"}, kAreas{"areas", "Bereiche"};

// The group headings in German, in the order of FindingKind.
constexpr std::string_view kGermanTitles[] = {
    "Dateien ohne Eintrag in FILES.BBS",
    "Eintr\u00e4ge ohne Datei",
    "Zweimal eingetragene Namen",
    "Datens\u00e4tze ohne Datei",
    "Zweimal gefundene Datens\u00e4tze",
    "Bruchst\u00fcck hinter dem letzten Datensatz",
    "Namen, die keinen Datensatz haben k\u00f6nnen (13 Zeichen oder mehr)",
    "Alte Zwischendateien von Dorventa (gefahrlos zu entfernen)",
    "Liegengebliebene Zwischenlisten",
    "Fortsetzungszeilen ohne das eingestellte Pr\u00e4fix",
    "Beschreibungen vor Spalte 14 (gek\u00fcrzt gezeigt)",
    "Zeilen l\u00e4nger als 255 Bytes",
    "Zeilen ohne CR LF",
    "Bytes hinter dem Ctrl-Z am Textende",
    "Text, der nach UTF-8 aussieht",
    "Steuerzeichen au\u00dfer Tabulator",
    "Dieselbe Datei in mehr als einem Bereich",
    "Archive, die sich nicht lesen lie\u00dfen",
    "Archive ohne Leseprogramm",
    "Links: Downloads, die Kopieren und Verschieben verweigern, Listen, durch die kein Befehl "
    "schreibt",
};
// Compares the number of titles, not their order. GroupTitle uses the kind's value as the index,
// so a kind inserted in the middle of the enum needs its title at the same place here.
static_assert(std::size(kGermanTitles) == kFindingKindCount);

// The sentences of the check and of the repairs, made in English, and their
// German. A value (%1, ...) is a name, a path, a number or one of the phrases
// below, which are said anew.
constexpr std::pair<std::string_view, std::string_view> kGermanSentences[] = {
    {"a link out of the area: commands that would change it are refused",
     "ein Link aus dem Bereich hinaus: Befehle, die ihn \u00e4ndern w\u00fcrden, werden "
     "verweigert"},
    {"a link to a file of another owner: commands that would change it are refused",
     "ein Link auf die Datei eines anderen Besitzers: Befehle, die ihn \u00e4ndern w\u00fcrden, "
     "werden verweigert"},
    {"%1 bytes behind the Ctrl-Z at offset %2 are never read",
     "%1 Bytes hinter dem Ctrl-Z bei Byte %2 werden nie gelesen"},
    {"the area seems to use %1 (%2 lines); the configured prefix is %3: %4 indented lines without "
     "it still belong to their entries, new ones get the configured prefix",
     "der Bereich scheint %1 zu verwenden (%2 Zeilen); eingestellt ist %3: %4 einger\u00fcckte "
     "Zeilen ohne "
     "es geh\u00f6ren weiter zu ihren Eintr\u00e4gen, neue bekommen das eingestellte Pr\u00e4fix"},
    {"may be the entry of a file whose name holds a blank; kept",
     "vielleicht der Eintrag einer Datei mit Leerzeichen im Namen; bleibt"},
    {"ends in LF", "endet mit LF"},
    {"ends in CR", "endet mit CR"},
    {"ends at the Ctrl-Z", "endet am Ctrl-Z"},
    {"ends without a line end", "endet ohne Zeilenende"},
    {"%1 bytes behind record %2", "%1 Bytes hinter Datensatz %2"},
    {"a link, no leftover of a rewrite; compare it by hand",
     "ein Link, kein Rest eines Umschreibens; von Hand vergleichen"},
    {"empty; nothing is lost by removing it", "leer; beim Entfernen geht nichts verloren"},
    {"holds every line of %1 and %2 more: the list was cut while it was rewritten",
     "enth\u00e4lt jede Zeile von %1 und %2 mehr: die Liste wurde beim Umschreiben abgeschnitten"},
    {"holds every record of %1 and %2 more: the list was cut while it was rewritten",
     "enth\u00e4lt jeden Datensatz von %1 und %2 mehr: die Liste wurde beim Umschreiben "
     "abgeschnitten"},
    {"%1 lines only in the leftover, %2 lines only in %3",
     "%1 Zeilen nur im Rest, %2 Zeilen nur in %3"},
    {"%1 records only in the leftover, %2 records only in %3",
     "%1 Datens\u00e4tze nur im Rest, %2 Datens\u00e4tze nur in %3"},
    {"its name cannot stand in an entry line", "sein Name kann in keiner Eintragszeile stehen"},
    {"reading it took too long", "das Lesen dauerte zu lange"},
    {"the archive cannot be read", "das Archiv l\u00e4sst sich nicht lesen"},
    {"no reader for %1 archives", "kein Leseprogramm f\u00fcr %1-Archive"},
    {"removed the stale temporary file %1; it is kept as %2",
     "alte Zwischendatei %1 entfernt; sie bleibt als %2"},
    {"%1 not recovered: it is a link; compare it with %2 by hand",
     "%1 nicht wiederhergestellt: ein Link; von Hand mit %2 vergleichen"},
    {"removed the empty leftover %1", "leeren Rest %1 entfernt"},
    {"%1 not recovered: it lacks %2 of %3; compare the two by hand",
     "%1 nicht wiederhergestellt: ihm fehlen %2 von %3; die beiden von Hand vergleichen"},
    {"%1 not recovered: %2 cannot be replaced: %3",
     "%1 nicht wiederhergestellt: %2 l\u00e4sst sich nicht ersetzen: %3"},
    {"recovered %1 from %2 (%3 more); the leftover is kept as %4",
     "%1 aus %2 wiederhergestellt (%3 mehr); der Rest bleibt als %4"},
    {"entries without a file not removed: %1 cannot be changed: %2",
     "Eintr\u00e4ge ohne Datei nicht entfernt: %1 l\u00e4sst sich nicht \u00e4ndern: %2"},
    {"entries without a file not removed: %1", "Eintr\u00e4ge ohne Datei nicht entfernt: %1"},
    {"removed %1 without a file (%2) from %3; the removed lines are in %4",
     "%1 ohne Datei (%2) aus %3 entfernt; die entfernten Zeilen stehen in %4"},
    {"records without a file not removed: %1 cannot be changed: %2",
     "Datens\u00e4tze ohne Datei nicht entfernt: %1 l\u00e4sst sich nicht \u00e4ndern: %2"},
    {"records without a file not removed: %1", "Datens\u00e4tze ohne Datei nicht entfernt: %1"},
    {"removed %1 without a file from %2; the removed records are in %3",
     "%1 ohne Datei aus %2 entfernt; die entfernten Datens\u00e4tze stehen in %3"},
    {"no entries added: %1 cannot be changed: %2",
     "keine Eintr\u00e4ge erg\u00e4nzt: %1 l\u00e4sst sich nicht \u00e4ndern: %2"},
    {"no entries added: %1", "keine Eintr\u00e4ge erg\u00e4nzt: %1"},
    {"added an entry for %1 to %2", "Eintrag f\u00fcr %1 in %2 erg\u00e4nzt"},
};

// What a number counts ("3 lines").
constexpr std::pair<std::string_view, std::string_view> kGermanUnits[] = {
    {"line", "Zeile"},        {"lines", "Zeilen"},
    {"record", "Datensatz"},  {"records", "Datens\u00e4tze"},
    {"entry", "Eintrag"},     {"entries", "Eintr\u00e4ge"},
    {"blank", "Leerzeichen"}, {"blanks", "Leerzeichen"},
    {"tab", "Tabulator"},     {"tabs", "Tabulatoren"},
};

// Tried after the number-and-unit form. The values inside a phrase go through GermanPhrase again,
// so "2 blanks, then 1 tab" becomes "2 Leerzeichen, dann 1 Tabulator".
constexpr std::pair<std::string_view, std::string_view> kGermanPhrases[] = {
    {"%1, then %2", "%1, dann %2"},
    {"(none)", "(keins)"},
    {"it is a directory", "ein Verzeichnis"},
    {"it is not a regular file", "keine gew\u00f6hnliche Datei"},
    {"it is read-only", "schreibgesch\u00fctzt"},
    {"it is a link out of the area", "ein Link aus dem Bereich hinaus"},
    {"it is a link to a file of another owner", "ein Link auf die Datei eines anderen Besitzers"},
    {"%1 lies beside %2 and may be its only whole copy (not recovered, see above); compare the two "
     "by hand",
     "%1 liegt neben %2 und ist vielleicht ihre einzige vollst\u00e4ndige Kopie (nicht "
     "wiederhergestellt, siehe oben); die beiden von Hand vergleichen"},
    {"%1 lies beside %2 and may be its only whole copy; run --recover-temp first (in the same "
     "call, or alone)",
     "%1 liegt neben %2 und ist vielleicht ihre einzige vollst\u00e4ndige Kopie; zuerst "
     "--recover-temp (im selben Aufruf oder allein)"},
};

// A value of a sentence: one of the phrases, said in German, or itself.
std::string GermanPhrase(std::string_view value) {
  // A number and its unit; a name is never taken for one.
  const std::size_t space = value.find(' ');
  // The test for space > 0 matters: with a leading blank the part before it is empty, and
  // find_first_not_of on an empty view returns npos, which would pass for a number.
  if (space != std::string_view::npos && space > 0 &&
      value.substr(0, space).find_first_not_of("0123456789") == std::string_view::npos) {
    // The whole rest behind the blank must equal a unit. "3 lines" becomes "3 Zeilen", while "3
    // lines more" fits no unit and goes on to the phrases.
    for (const auto& [english, german] : kGermanUnits) {
      if (value.substr(space + 1) == english)
        return std::string(value.substr(0, space + 1)) + std::string(german);
    }
  }
  // A phrase may hold further values, so the function hands itself on to say those in German as
  // well.
  for (const auto& [english, german] : kGermanPhrases) {
    if (std::optional<std::string> said = l10n::Rephrase(value, english, german, GermanPhrase))
      return *said;
  }
  // Names, paths and plain numbers end up here and are returned unchanged.
  return std::string(value);
}

// A sentence of the check or of a repair in `language`; anything else (a
// list's own text, a library's message) as it is.
std::string Sentence(std::string_view english, Language language) {
  // The sentences are already English, so no table is searched.
  if (language != Language::kGerman) return std::string(english);
  // The first pattern that fits wins, so the order of the table counts. "no entries added: %1
  // cannot be changed: %2" has to stand before "no entries added: %1", whose single value could
  // otherwise take in the whole rest and leave it in English.
  for (const auto& [from, german] : kGermanSentences) {
    if (std::optional<std::string> said = l10n::Rephrase(english, from, german, GermanPhrase))
      return *said;
  }
  // No pattern fits: the text is shown as it came instead of being dropped.
  return std::string(english);
}

// Joins the places where one file was found, e.g. "a/X.ZIP (entry, no record); b/X.ZIP (no entry,
// record)".
std::string Presences(const Finding& f, Language language) {
  std::string text;
  for (const Presence& p : f.areas) {
    // The separator goes before each place but the first, so none is left over at the end.
    if (!text.empty()) text += "; ";
    text += p.dir + "/" + p.name + " (" +
            std::string(p.entry ? kEntry.in(language)
                                : Words{"no entry", "kein Eintrag"}.in(language)) +
            ", " +
            std::string(p.record ? kRecord.in(language)
                                 : Words{"no record", "kein Datensatz"}.in(language)) +
            ")";
  }
  return text;
}

// The findings of one kind, in report order.
std::vector<const Finding*> OfKind(const std::vector<Finding>& findings, FindingKind kind) {
  // Holds pointers into `findings`, not copies; they are good only as long as that vector lives
  // and is not changed.
  std::vector<const Finding*> of;
  for (const Finding& f : findings) {
    if (f.kind == kind) of.push_back(&f);
  }
  return of;
}

// Writes a heading with the full count, the listed findings, a line for those not listed, and the
// option that mends them. `count` comes from the area's counters and `listed` from its stored
// findings, so the two can differ.
void Group(std::ostream& out, FindingKind kind, std::uint64_t count,
           const std::vector<const Finding*>& listed, const TextStyle& style) {
  const Language language = style.language;
  out << "  " << GroupTitle(kind, language) << ": " << count << '\n';
  for (const Finding* f : listed) out << "    " << DescribeFinding(*f, language) << '\n';
  // With a count of 12 and 5 findings listed this writes "... and 7 more". The comparison also
  // keeps the unsigned subtraction from wrapping around.
  if (count > listed.size()) {
    out << "    ... " << Words{"and", "und"}.in(language) << ' ' << (count - listed.size()) << ' '
        << Words{"more", "weitere"}.in(language) << '\n';
  }
  // The hint needs three things: a repair for this kind, a style that names options, and at least
  // one listed finding that is mendable. Findings that are counted but not listed have no say in
  // it.
  const Repair repair = RepairFor(kind);
  if (repair != Repair::kNone && style.repair_options) {
    std::uint64_t mendable = 0;
    for (const Finding* f : listed) mendable += f->mendable ? 1 : 0;
    if (mendable > 0) {
      out << "    (" << Words{"mended by", "zu reparieren mit"}.in(language) << " --repair "
          << RepairOption(repair) << ")\n";
    }
  }
}

// Writes one finding as an object. Empty strings, zero numbers and empty vectors are left out, so
// a reader has to take a missing key as "none"; "kind" and "mendable" are there each time. The
// text goes out as the check made it, without Sentence.
void JsonFinding(std::ostream& out, const Finding& f) {
  out << "{\"kind\":" << JsonString(FindingKey(f.kind));
  if (!f.list.empty()) out << ",\"list\":" << JsonString(f.list);
  if (!f.name.empty()) out << ",\"name\":" << JsonString(f.name);
  // Zero stands for "no line" and is left out. For findings about records the same key carries the
  // record number.
  if (f.line != 0) out << ",\"line\":" << f.line;
  if (f.first_line != 0) out << ",\"first_line\":" << f.first_line;
  if (!f.text.empty()) out << ",\"text\":" << JsonString(f.text);
  if (f.count != 0) out << ",\"count\":" << f.count;
  if (!f.samples.empty()) {
    out << ",\"samples\":[";
    for (std::size_t i = 0; i < f.samples.size(); ++i)
      out << (i ? "," : "") << JsonString(f.samples[i]);
    out << ']';
  }
  if (!f.areas.empty()) {
    out << ",\"areas\":[";
    for (std::size_t i = 0; i < f.areas.size(); ++i) {
      // Unlike the finding itself, a place has all its keys each time, so a size of 0 is written
      // out.
      const Presence& p = f.areas[i];
      out << (i ? "," : "") << "{\"dir\":" << JsonString(p.dir)
          << ",\"name\":" << JsonString(p.name) << ",\"size\":" << p.size
          << ",\"entry\":" << (p.entry ? "true" : "false")
          << ",\"record\":" << (p.record ? "true" : "false") << '}';
    }
    out << ']';
  }
  const Repair repair = RepairFor(f.kind);
  // The flag of the finding alone is not enough: the kind must have a repair too. So
  // "mendable":true never appears without the "repair" key that follows.
  out << ",\"mendable\":" << (f.mendable && repair != Repair::kNone ? "true" : "false");
  if (repair != Repair::kNone) out << ",\"repair\":" << JsonString(RepairOption(repair));
  out << '}';
}

// An empty vector gives [], so "done" and "not_done" are arrays even when nothing happened.
void JsonStrings(std::ostream& out, const std::vector<std::string>& lines) {
  out << '[';
  for (std::size_t i = 0; i < lines.size(); ++i) out << (i ? "," : "") << JsonString(lines[i]);
  out << ']';
}

// Finds the outcome that belongs to an area by comparing the directory strings exactly; two
// spellings of one directory do not match. The result points into `repairs`, and nullptr means
// that the area has no outcome.
const RepairOutcome* RepairOf(const std::vector<RepairOutcome>& repairs, const std::string& dir) {
  for (const RepairOutcome& r : repairs) {
    if (r.dir == dir) return &r;
  }
  return nullptr;
}

}  // namespace

// The enum value is the index into the German titles. A value beyond the table falls back to the
// English title instead of reading past its end.
std::string GroupTitle(FindingKind kind, Language language) {
  const auto k = static_cast<std::size_t>(kind);
  if (language == Language::kGerman && k < std::size(kGermanTitles))
    return std::string(kGermanTitles[k]);
  return FindingTitle(kind);
}

// Builds the line in two steps: first the finding's text is translated in a copy, then a second
// switch puts it together with name, line and numbers. What `line`, `first_line` and `count` mean
// depends on the kind.
std::string DescribeFinding(const Finding& given, Language language) {
  // The check's own sentences are said in the language; the lists' text, in
  // the findings of lines, stays as it is.
  Finding f = given;
  // The kinds named here carry text from the lists themselves. Passed through Sentence, a
  // description that happens to read "ends in LF" could come out as "endet mit LF".
  switch (f.kind) {
    case FindingKind::kLineTooLong:
    case FindingKind::kDescriptionBeforeColumn14:
    case FindingKind::kUtf8Text:
    case FindingKind::kControlCharacters:
    case FindingKind::kDuplicateEntry:
    case FindingKind::kDuplicateRecord:
      break;
    default:
      // A new kind is translated by default, which does no harm to text that fits no pattern. If
      // its text is quoted from a list, it has to be added to the cases above.
      f.text = Sentence(f.text, language);
  }
  std::string text;
  const std::string line(Words{"line", "Zeile"}.in(language));
  const std::string record(kRecord.in(language));
  auto at_line = [&](const std::string& what) {
    if (f.line != 0) text += what + " " + std::to_string(f.line);
  };
  // There is no default here: a kind without a case of its own yields an empty string.
  switch (f.kind) {
    case FindingKind::kFileWithoutEntry:
    case FindingKind::kNameTooLongForRecord:
    case FindingKind::kStaleTemporary:
    case FindingKind::kLink:
      text = f.name;
      if (!f.text.empty()) text += " (" + f.text + ")";
      break;
    case FindingKind::kEntryWithoutFile:
      at_line(line);
      text += ": " + f.name;
      break;
    case FindingKind::kDuplicateEntry:
      at_line(line);
      text +=
          ": " + f.name + " (" +
          std::string(Words{"first entered in line", "zuerst eingetragen in Zeile"}.in(language)) +
          " " + std::to_string(f.first_line) + ")";
      break;
    case FindingKind::kRecordWithoutFile:
      // For the record kinds f.line and f.first_line count records, not lines of text, hence the
      // other label.
      at_line(record);
      text += ": " + f.name;
      break;
    case FindingKind::kDuplicateRecord:
      at_line(record);
      text += ": " + f.name + " (" +
              std::string(Words{"first in record", "zuerst in Datensatz"}.in(language)) + " " +
              std::to_string(f.first_line) + ")";
      break;
    case FindingKind::kRecordFragment:
    case FindingKind::kBytesAfterCtrlZ:
      text = f.list + ": " + f.text;
      break;
    case FindingKind::kLeftoverList:
      // The result can span several lines: each sample gets one of its own. The six blanks set it
      // two deeper than the four that Group puts before a finding. Samples are shown untranslated.
      text = f.name + ": " + f.text;
      for (const std::string& sample : f.samples) {
        text +=
            "\n      " + std::string(Words{"only there", "nur dort"}.in(language)) + ": " + sample;
      }
      break;
    case FindingKind::kPrefixMismatch:
      // The number marks where the mismatch begins, so it is written with "from line" and not
      // through at_line.
      text = std::string(Words{"from line", "ab Zeile"}.in(language)) + " " +
             std::to_string(f.line) + ": " + f.text;
      break;
    case FindingKind::kDescriptionBeforeColumn14:
      at_line(line);
      text += ", " + std::string(Words{"column", "Spalte"}.in(language)) + " " +
              std::to_string(f.count) + ": " + f.text;
      break;
    case FindingKind::kLineTooLong:
      at_line(line);
      text += " (" + std::to_string(f.count) +
              (language == Language::kGerman ? " Bytes" : " bytes") + "): " + f.text;
      break;
    case FindingKind::kLineWithoutCrLf:
    case FindingKind::kUtf8Text:
    case FindingKind::kControlCharacters:
      // The three kinds share a form but not the origin of their text: for kLineWithoutCrLf it is
      // the check's sentence, translated above, for the other two the text of the list.
      at_line(line);
      text += ": " + f.text;
      break;
    case FindingKind::kSameFileInAreas:
      // Here f.count is the size of the file, followed by the areas that hold it.
      text = f.name + " (" + std::to_string(f.count) +
             (language == Language::kGerman ? " Bytes" : " bytes") + "): " + Presences(f, language);
      break;
    case FindingKind::kBrokenArchive:
    case FindingKind::kNoArchiveReader:
      // The reason is optional: "A.ZIP: the archive cannot be read (the placeholder was used)", or
      // without it "A.ZIP (the placeholder was used)".
      text = f.name + (f.text.empty() ? "" : ": " + f.text) + " (" +
             std::string(Words{"the placeholder was used", "der Platzhalter wurde verwendet"}.in(
                 language)) +
             ")";
      break;
  }
  return text;
}

// The result includes the quotes around the text. Bytes from 0x80 up are copied as they are, so
// the input must already be valid UTF-8 for the document to be valid.
std::string JsonString(std::string_view utf8) {
  std::string text = "\"";
  for (char ch : utf8) {
    // Where char is signed, bytes from 0x80 up are negative and would pass a test for "below
    // 0x20"; the unsigned copy keeps UTF-8 sequences out of the escape branch.
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (ch) {
      case '"':
        text += "\\\"";
        break;
      case '\\':
        text += "\\\\";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\r':
        text += "\\r";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          text += escape;
        } else {
          text += ch;
        }
    }
  }
  text += '"';
  return text;
}

// A total of 0 is said in words: "2 areas checked: in order".
std::string SummaryLine(const CheckReport& report, Language language) {
  const std::uint64_t total = report.total();
  std::string line = Plural(report.areas.size(), kArea, kAreas, language) + " " +
                     std::string(Words{"checked", "gepr\u00fcft"}.in(language)) + ": ";
  line += total == 0 ? std::string(Words{"in order", "in Ordnung"}.in(language))
                     : Plural(total, kFinding, kFindings, language);
  return line;
}

void RenderText(const CheckReport& report, const std::vector<RepairOutcome>& repairs,
                std::ostream& out, const TextStyle& style) {
  const Language language = style.language;
  for (const AreaReport& area : report.areas) {
    out << area.dir << ": " << Plural(area.total(), kFinding, kFindings, language) << " ("
        << Plural(area.files, kFile, kFiles, language) << ", "
        << Plural(area.entries, kEntry, kEntries, language) << ", "
        << Plural(area.records, kRecord, kRecords, language) << ")\n";
    // What a repair did and refused stands before the findings; both lists hold English sentences
    // and are translated here. Without an outcome for the area nothing is written.
    if (const RepairOutcome* repair = RepairOf(repairs, area.dir)) {
      for (const std::string& line : repair->done) {
        out << "  " << Words{"done", "erledigt"}.in(language) << ": " << Sentence(line, language)
            << '\n';
      }
      for (const std::string& line : repair->refused) {
        out << "  " << Words{"not done", "nicht erledigt"}.in(language) << ": "
            << Sentence(line, language) << '\n';
      }
    }
    // The enum values set the order of the groups, and area.counts is indexed by them. A kind with
    // a count of 0 gets no heading, so an area in order shows just its head line and any repair
    // lines.
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      const FindingKind kind = static_cast<FindingKind>(k);
      if (area.counts[k] == 0) continue;
      Group(out, kind, area.counts[k], OfKind(area.findings, kind), style);
    }
  }
  // Findings across areas belong to no single area, so their heading is not indented. They do not
  // go through Group: all of them are listed, with no "more" line and no repair hint.
  if (!report.across.empty()) {
    out << GroupTitle(FindingKind::kSameFileInAreas, language) << ": " << report.across.size()
        << '\n';
    for (const Finding& f : report.across) out << "    " << DescribeFinding(f, language) << '\n';
  }
  out << SummaryLine(report, language) << '\n';
}

// Writes the document piece by piece, with each comma before an element instead of after it, so no
// array ends in one. There is no language parameter: titles come from FindingTitle and the summary
// uses its English default, so the output does not change with the user's language.
void RenderJson(const CheckReport& report, const std::vector<RepairOutcome>& repairs,
                std::ostream& out) {
  out << "{\"areas\":[";
  for (std::size_t a = 0; a < report.areas.size(); ++a) {
    const AreaReport& area = report.areas[a];
    out << (a ? "," : "") << "{\"dir\":" << JsonString(area.dir) << ",\"files\":" << area.files
        << ",\"entries\":" << area.entries << ",\"records\":" << area.records
        << ",\"lines\":" << area.lines << ",\"has_files_bbs\":" << (area.has_bbs ? "true" : "false")
        << ",\"has_files_rdc\":" << (area.has_rdc ? "true" : "false")
        << ",\"total\":" << area.total();
    // The "repair" key is present only for an area with an outcome, so a plain check can be told
    // from a repair that did nothing.
    if (const RepairOutcome* repair = RepairOf(repairs, area.dir)) {
      out << ",\"repair\":{\"done\":";
      JsonStrings(out, repair->done);
      out << ",\"not_done\":";
      JsonStrings(out, repair->refused);
      out << '}';
    }
    out << ",\"groups\":[";
    // Kinds without findings are skipped, so k == 0 cannot tell whether a comma is due; this flag
    // remembers whether a group has been written.
    bool first = true;
    for (std::size_t k = 0; k < kFindingKindCount; ++k) {
      if (area.counts[k] == 0) continue;
      const FindingKind kind = static_cast<FindingKind>(k);
      std::vector<const Finding*> listed = OfKind(area.findings, kind);
      // "count" is the full number and may be larger than the length of "findings", just as in the
      // text report.
      out << (first ? "" : ",") << "{\"kind\":" << JsonString(FindingKey(kind))
          << ",\"title\":" << JsonString(FindingTitle(kind)) << ",\"count\":" << area.counts[k]
          << ",\"findings\":[";
      for (std::size_t i = 0; i < listed.size(); ++i) {
        if (i) out << ',';
        JsonFinding(out, *listed[i]);
      }
      out << "]}";
      first = false;
    }
    out << "]}";
  }
  out << "],\"across\":[";
  for (std::size_t i = 0; i < report.across.size(); ++i) {
    if (i) out << ',';
    JsonFinding(out, report.across[i]);
  }
  // Total and summary come from the same calls as in the text report, so both forms agree. The
  // line end after the last brace closes the document.
  out << "],\"total\":" << report.total() << ",\"summary\":" << JsonString(SummaryLine(report))
      << "}\n";
}

}  // namespace dorventa::check

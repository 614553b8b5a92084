// Every text the programs show, read in German and in English: none holds a
// word of the other language (support/language_words.h lists the words).
// Names, paths and catalogue text are never translated and are kept out of
// the texts looked at.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "check/area_check.h"
#include "check/report_render.h"
#include "l10n/command_line.h"
#include "l10n/localize.h"
#include "platform/codepage.h"
#include "platform/io_error.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "support/language_words.h"

namespace dorventa {
namespace {

using l10n::Language;
using testing::EnglishWordIn;
using testing::GermanWordIn;

// `text` without its placeholders %1 to %9.
std::string WithoutPlaceholders(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound on i + 1 lets a '%' at the very end through as text, and %0 or %% stay in too,
    // since the digit must be 1 to 9.
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      ++i;
      // A blank takes the placeholder's place so that the text on its two sides cannot run
      // together into a new word: "a%1b" becomes "a b".
      out += ' ';
    } else {
      out += text[i];
    }
  }
  return out;
}

// Takes UTF-8, so callers holding code page 850 text convert it first. The second expectation is
// needed because a text with no listed word at all, an empty one included, would pass the first.
void ExpectGerman(std::string_view utf8) {
  EXPECT_EQ(EnglishWordIn(utf8), "") << utf8;
  EXPECT_NE(GermanWordIn(utf8), "") << "no German word in: " << utf8;
}

// The mirror of ExpectGerman: a text left in German fails the first expectation, and one without
// any listed English word fails the second.
void ExpectEnglish(std::string_view utf8) {
  EXPECT_EQ(GermanWordIn(utf8), "") << utf8;
  EXPECT_NE(EnglishWordIn(utf8), "") << "no English word in: " << utf8;
}

// The scans below lean on the two word lists, so these are pinned here. An empty result means
// nothing was found; otherwise the result is the word or letter that gave the language away.
TEST(LanguageScan, TheWordListsTellTheLanguages) {
  EXPECT_EQ(EnglishWordIn("Datei ist schreibgesch\u00fctzt, nichts ver\u00e4ndert !"), "");
  EXPECT_EQ(GermanWordIn("File is read-only, nothing changed !"), "");
  // "Spaces" must not count as English, as it stands in German text too; with "the number" behind
  // it, the result is "the".
  EXPECT_EQ(EnglishWordIn("Spaces vorweg: 31"), "");
  EXPECT_EQ(EnglishWordIn("keine Datei in DIR: NAME"), "") << "values in capitals are no words";
  EXPECT_EQ(GermanWordIn("FILES.BBS and FILES.RDC --add-missing"), "");
  EXPECT_EQ(EnglishWordIn("Spaces vorweg: the number"), "the");
  EXPECT_EQ(GermanWordIn("Leading spaces: die Zahl"), "die");
  // A single umlaut is enough to tell German, and the letter is returned instead of the word
  // around it.
  EXPECT_EQ(GermanWordIn("Delete file: A in l\u00f6schen"), "\u00f6");
}

TEST(LanguageScan, TheCommandLinesPatternsAreEachInTheirLanguage) {
  const auto patterns = l10n::CommandLinePatterns();
  // Without a lower bound an empty table would pass, as the loop would have nothing to look at.
  ASSERT_GE(patterns.size(), 40u);
  for (const auto& [english, german] : patterns) {
    ExpectEnglish(WithoutPlaceholders(english));
    // ExpectEnglish has looked for German words already; here a failure prints the pattern with
    // its placeholders, which makes it easy to find in the table.
    EXPECT_EQ(GermanWordIn(WithoutPlaceholders(english)), "") << english;
    // The German side is held to a weaker rule than the English one: it may not hold an English
    // word, but it need not hold a listed German one.
    EXPECT_EQ(EnglishWordIn(WithoutPlaceholders(german)), "") << german;
  }
}

TEST(LanguageScan, TheGermanUsageSaysTheEnglishSynopsis) {
  std::istringstream lines{std::string(l10n::GermanCommandLineUsage())};
  std::string line;
  int synopsis = 0;
  while (std::getline(lines, line)) {
    // Synopsis lines, and their continuations that start with a bracket, consist of command and
    // option names, so they are counted and not scanned.
    if (line.starts_with("  dorventa-cli") || line.starts_with("               [")) {
      ++synopsis;
      continue;
    }
    // "copy    kopiert ...": the commands are names, the rest German.
    std::string said = " " + line + " ";
    // The search includes the blank before the name, which is why the line was padded: a command
    // at its very start is found as well, and the same letters inside a word are left alone.
    for (const char* command : {" copy", " move", " delete", " show", " rename", " describe"}) {
      // Searching from the start again ends, because each replacement puts one blank where a blank
      // and a name stood, so the text gets shorter.
      for (std::size_t at = said.find(command); at != std::string::npos; at = said.find(command)) {
        said.replace(at, std::string_view(command).size(), " ");
      }
    }
    EXPECT_EQ(EnglishWordIn(said), "") << line;
  }
  // If the layout of the synopsis changed and the prefixes above stopped matching, this count
  // would fall short.
  EXPECT_GE(synopsis, 12);
}

// One row: `text` goes in, `said` must come out when the user's language is `language`. `what`
// just names the row in a failure.
struct Translated {
  const char* what;
  std::string text;
  Language language;
  std::string said;
};

TEST(LanguageScan, CommandLineTextSaysEachLineInTheUsersLanguage) {
  // The rows go both ways, English to German and German to English. Text that is already in the
  // wanted language, matches no known line or is not valid UTF-8 must come back unchanged, byte
  // for byte. In the question the answer letter changes with the language as well, from y to j.
  const Translated cases[] = {
      {"a usage error", "dorventa-cli: no such file in /srv/a b: X.ZIP", Language::kGerman,
       "dorventa-cli: keine Datei in /srv/a b: X.ZIP"},
      {"the same in English", "dorventa-cli: no such file in /srv/a b: X.ZIP", Language::kEnglish,
       "dorventa-cli: no such file in /srv/a b: X.ZIP"},
      {"a question", "Delete file A in B.ZIP in /srv? [y/N] ", Language::kGerman,
       "Datei A in B.ZIP in /srv l\u00f6schen? [j/N] "},
      {"two values", "FROM and TO are the same area: /a and /b", Language::kGerman,
       "FROM und TO sind derselbe Bereich: /a und /b"},
      {"a message line in English",
       "dorventa-cli: /a/F.ZIP: Datei ist schreibgesch\u00fctzt, nichts ver\u00e4ndert !",
       Language::kEnglish, "dorventa-cli: /a/F.ZIP: File is read-only, nothing changed !"},
      {"a message line stays German",
       "dorventa-cli: /a/F.ZIP: Datei ist schreibgesch\u00fctzt, nichts ver\u00e4ndert !",
       Language::kGerman,
       "dorventa-cli: /a/F.ZIP: Datei ist schreibgesch\u00fctzt, nichts ver\u00e4ndert !"},
      {"a settings refusal",
       "dorventa-cli: Einstellungen nicht gespeichert: /x/K.INI ist schreibgesch\u00fctzt",
       Language::kEnglish, "dorventa-cli: settings not stored: /x/K.INI is read-only"},
      {"a line it does not know", "dorventa-cli: no such thing", Language::kGerman,
       "dorventa-cli: no such thing"},
      {"a file name that reads like a pattern", "  not deleted", Language::kGerman,
       "  not deleted"},
      {"a name that is no UTF-8", "dorventa-cli: /a/\xFF: Datei ist ...", Language::kEnglish,
       "dorventa-cli: /a/\xFF: Datei ist ..."},
  };
  for (const Translated& c : cases) {
    EXPECT_EQ(l10n::CommandLineText(c.text, c.language), c.said) << c.what;
  }
}

TEST(LanguageScan, TheSettingsRulesAndRefusalsAreSaidInBothLanguages) {
  using settings::EntryRule;
  for (EntryRule rule :
       {EntryRule::kPrefixNotEmpty, EntryRule::kPathsNotEmpty, EntryRule::kSpacesNumber,
        EntryRule::kPath1Absolute, EntryRule::kPath2Absolute}) {
    // The description and the refusal are code page 850 text in German, and Localize takes and
    // returns that code page. Hence the conversion to UTF-8 comes last, just before the scan.
    for (const std::string& cp850 :
         {std::string(settings::RuleDescription(rule)), settings::RejectionText(rule, {})}) {
      ExpectGerman(platform::Cp850ToUtf8(cp850));
      ExpectEnglish(platform::Cp850ToUtf8(l10n::Localize(cp850, Language::kEnglish)));
    }
  }
  using settings::StoreRefusal;
  for (StoreRefusal reason :
       {StoreRefusal::kDirectory, StoreRefusal::kNotRegular, StoreRefusal::kDanglingLink,
        StoreRefusal::kReadOnly, StoreRefusal::kForeignContent}) {
    // what() gives UTF-8, so the German text is scanned directly, but it has to pass through code
    // page 850 and back for Localize.
    const std::string german = settings::StoreRefused(reason, "/x/KALDURIN.INI").what();
    ExpectGerman(german);
    const std::string english =
        platform::Cp850ToUtf8(l10n::Localize(*platform::Utf8ToCp850(german), Language::kEnglish));
    ExpectEnglish(english);
    // The path is a value within the sentence and must survive the translation.
    EXPECT_NE(english.find("/x/KALDURIN.INI"), std::string::npos) << english;
  }
  // The system's cause is the system's.
  EXPECT_EQ(l10n::Localize(*platform::Utf8ToCp850(
                               settings::RefusalText(StoreRefusal::kNotWritable, "/x/K.INI", 13)),
                           Language::kEnglish),
            "/x/K.INI cannot be written by this user: " + platform::ErrorText(13));
}

TEST(LanguageScan, TheCheckReportsFrameIsSaidInBothLanguages) {
  // Walks the kinds by number, so a kind added within kFindingKindCount is scanned without a
  // change here.
  for (std::size_t k = 0; k < check::kFindingKindCount; ++k) {
    const auto kind = static_cast<check::FindingKind>(k);
    ExpectGerman(check::GroupTitle(kind, Language::kGerman));
    ExpectEnglish(check::GroupTitle(kind, Language::kEnglish));
  }
  check::CheckReport report;
  // Two areas without findings give the plural and the "in order" ending.
  report.areas.resize(2);
  ExpectGerman(check::SummaryLine(report, Language::kGerman));
  EXPECT_EQ(check::SummaryLine(report, Language::kGerman), "2 Bereiche gepr\u00fcft: in Ordnung");
  EXPECT_EQ(check::SummaryLine(report, Language::kEnglish), "2 areas checked: in order");
  // The command line names the option that mends a group, in its language.
  check::CheckReport one;
  one.areas.resize(1);
  check::Finding f;
  f.kind = check::FindingKind::kFileWithoutEntry;
  f.name = "NEU.ZIP";
  f.mendable = true;
  one.areas[0].dir = "/srv/neu";
  one.areas[0].findings.push_back(f);
  // The counts are stored beside the findings and do not follow from push_back, so a report built
  // by hand sets both.
  one.areas[0].counts[0] = 1;
  for (const auto& [language, hint] :
       {std::pair{Language::kGerman, "    (zu reparieren mit --repair --add-missing)\n"},
        std::pair{Language::kEnglish, "    (mended by --repair --add-missing)\n"}}) {
    std::ostringstream text;
    // The `true` asks for the hint with the option names; the test below passes `false` and
    // expects no "--" at all.
    check::RenderText(one, {}, text, {language, true});
    EXPECT_NE(text.str().find(hint), std::string::npos) << text.str();
  }
}

TEST(LanguageScan, TheCheckReportsSentencesAreSaidInBothLanguages) {
  using check::FindingKind;
  check::CheckReport report;
  report.areas.resize(1);
  check::AreaReport& area = report.areas[0];
  area.dir = "/srv/neu";
  // Holds a reference into report.areas, so the vector must not be resized while `add` is in use.
  auto add = [&area](FindingKind kind, std::string text) {
    check::Finding f;
    f.kind = kind;
    f.name = "A.ZIP";
    f.list = "FILES.BBS";
    f.line = 3;
    f.text = std::move(text);
    area.findings.push_back(f);
    ++area.counts[static_cast<std::size_t>(kind)];
  };
  // The details go in as English sentences, and the renderer has to put them into German.
  add(FindingKind::kLineWithoutCrLf, "ends in LF");
  add(FindingKind::kPrefixMismatch,
      "the area seems to use 3 blanks, then '|' (4 lines); the configured prefix is 31 blanks, "
      "then '+': 2 "
      "indented lines without it still belong to their entries, new ones get the configured "
      "prefix");
  add(FindingKind::kEntryWithoutFile, "may be the entry of a file whose name holds a blank; kept");
  add(FindingKind::kFileWithoutEntry, "its name cannot stand in an entry line");
  add(FindingKind::kLeftoverList,
      "holds every line of FILES.BBS and 2 more: the list was cut while it was rewritten");
  // A line of the list is the list's, in any language.
  add(FindingKind::kLineTooLong, "ends in LF");
  check::RepairOutcome repair;
  repair.dir = area.dir;
  // "my entry" is a file name here, chosen to read like part of the sentence, so a translation
  // that touches values shows up.
  repair.done = {
      "added an entry for my entry to FILES.BBS",
      "removed 2 entries without a file (3 lines) from FILES.BBS; the removed lines are in "
      "FILES.BBS.removed-20270104"};
  repair.refused = {"no entries added: FILES.BBS cannot be changed: it is read-only"};
  for (const Language language : {Language::kGerman, Language::kEnglish}) {
    std::ostringstream text;
    check::RenderText(report, {repair}, text, {language, false});
    const std::string said = text.str();
    EXPECT_EQ(said.find("--"), std::string::npos) << said;
    std::istringstream lines(said);
    std::string line;
    while (std::getline(lines, line)) {
      // "ytes" matches both "Bytes" and "bytes". The text of the finding on the line without CR LF
      // is the same, but it lacks this lead and is still scanned.
      if (line.find("ytes): ends in LF") != std::string::npos) continue;  // the list's own line
      // Names would set off the scan of either language, so they are cut out first; "my entry" and
      // "/srv/neu" are 8 characters each.
      if (const std::size_t at = line.find("my entry"); at != std::string::npos) line.erase(at, 8);
      if (const std::size_t at = line.find("/srv/neu"); at != std::string::npos) line.erase(at, 8);
      if (language == Language::kGerman) {
        EXPECT_EQ(EnglishWordIn(line), "") << line;
      } else {
        EXPECT_EQ(GermanWordIn(line), "") << line;
      }
    }
    // The scan alone would also pass if a sentence were missing, so some are compared word for
    // word, with their plurals, numbers and nested reasons.
    if (language == Language::kGerman) {
      // Names stay as they are, also where they read like a word of the sentence.
      EXPECT_NE(said.find("erledigt: Eintrag f\u00fcr my entry in FILES.BBS erg\u00e4nzt\n"),
                std::string::npos)
          << said;
      EXPECT_NE(
          said.find(
              "nicht erledigt: keine Eintr\u00e4ge erg\u00e4nzt: FILES.BBS l\u00e4sst sich nicht "
              "\u00e4ndern: schreibgesch\u00fctzt\n"),
          std::string::npos)
          << said;
      EXPECT_NE(said.find("2 Eintr\u00e4ge ohne Datei (3 Zeilen) aus FILES.BBS entfernt"),
                std::string::npos)
          << said;
      EXPECT_NE(said.find("der Bereich scheint 3 Leerzeichen, dann '|' zu verwenden"),
                std::string::npos)
          << said;
      // The 3 comes from `add`; the size is 0 because `add` sets none.
      EXPECT_NE(said.find("Zeile 3 (0 Bytes): ends in LF"), std::string::npos) << said;
    }
  }
}

}  // namespace
}  // namespace dorventa

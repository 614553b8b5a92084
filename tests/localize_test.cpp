/*
 * Checks the translation of the program's German screen lines into English and the choice of
 * language from locale names and environment variables. Expected lines are built with the
 * functions and constants of catalog::messages or spelled out, passed to Localize and compared
 * byte for byte, so a change of wording on either side shows up here. German text carries its
 * umlauts as single bytes of code page 850, such as \x94 and \x84. Lines that match no known
 * message, file descriptions above all, have to come back unchanged. The last test works on the
 * process environment, which the other tests avoid by passing the language or the locale names as
 * arguments.
 */
#include "l10n/localize.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "support/scoped_env.h"

namespace dorventa::l10n {
namespace {

namespace messages = catalog::messages;

// Two tests loop over this list, one for the English texts and one for the German, so a constant
// left out here is checked by neither loop. Messages that take arguments are built in the tests
// below instead.
const std::vector<std::string_view> kMessages = {
    messages::kNoFilesBbs,      messages::kNoDescription,
    messages::kTargetExists,    messages::kMoved,
    messages::kCopied,          messages::kDeleted,
    messages::kDeletedRdc,      messages::kDeletedBbs,
    messages::kDeletedBoth,     messages::kFilesBbsUnchanged,
    messages::kOwnList,         messages::kFileReadOnly,
    messages::kFileIsLink,      messages::kTargetNotWritable,
    messages::kStopped,         messages::kBatchFailed,
    messages::kRenamed,         messages::kDescriptionWritten,
    messages::kFileMissing,     messages::kNameInvalid,
    messages::kSameName,        messages::kNameTooLong,
    messages::kNameNotCp850,    messages::kListNotRenamed,
    messages::kNameExists,      messages::kLineTooLong,
    messages::kLineBreakInText, messages::kNoContinuation,
    messages::kOwnHiddenName,   messages::kNameLikeBackup,
};

TEST(Localize, EveryMessageHasItsOwnAsciiEnglishText) {
  std::set<std::string> seen;
  for (std::string_view german : kMessages) {
    const std::string english = Localize(german, Language::kEnglish);
    EXPECT_NE(english, german);
    // The cast matters where char is signed: a byte such as 0x94 would be negative there and pass
    // as less than 0x80.
    for (char c : english) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << english;
    // insert reports false in second when the text is already in the set, so two German messages
    // sharing one English text fail here.
    EXPECT_TRUE(seen.insert(english).second) << "twice: " << english;
  }
}

TEST(Localize, KnownLinesInEnglish) {
  struct Case {
    std::string_view german, english;
  };
  // The spelled-out German lines pin the bytes themselves, which a constant on both sides would
  // not. The escape \x94 ends before the s because s is no hex digit; a letter from a to f in that
  // place would be read as part of the escape.
  const std::vector<Case> cases = {
      {messages::kMoved, "File moved successfully !"},
      {messages::kTargetExists, "File already exists in the target directory !"},
      {messages::kDeletedBoth, "File deleted and removed from FILES.BBS/FILES.RDC"},
      {"Datei gel\x94scht", "File deleted"},
      {"Problem bei Dateizugriff an Stelle CFB-1 !",
       "Problem with file access at location CFB-1 !"},
      {"Problem bei Dateizugriff an Stelle DRDC-2 !",
       "Problem with file access at location DRDC-2 !"},
  };
  for (const Case& c : cases) EXPECT_EQ(Localize(c.german, Language::kEnglish), c.english);
}

// The number is carried over and also picks the noun: 12 and 0 take "files", 1 takes "file".
TEST(Localize, BatchLinesKeepTheirCountsAndNames) {
  EXPECT_EQ(Localize(messages::BatchMoved(12), Language::kEnglish),
            "12 files moved successfully !");
  EXPECT_EQ(Localize(messages::BatchCopied(1), Language::kEnglish), "1 file copied successfully !");
  EXPECT_EQ(Localize(messages::BatchDeleted(0), Language::kEnglish), "0 files deleted");
  // The file name itself contains a colon and a space. Cutting at the first one would leave
  // "B.ZIP: " in front of the message, which is then no known line; the name has to be kept whole
  // as "A: B.ZIP" and the rest translated.
  EXPECT_EQ(
      Localize(messages::BatchFileFailed("A: B.ZIP", messages::kTargetExists), Language::kEnglish),
      "A: B.ZIP: File already exists in the target directory !");
  // The part after the name may be a message with a name of its own, so two steps of matching are
  // needed: first X.ZIP is split off, then FILES.RDC is recognised in what remains.
  EXPECT_EQ(Localize(messages::BatchFileFailed("X.ZIP", messages::ListReadOnly("FILES.RDC")),
                     Language::kEnglish),
            "X.ZIP: FILES.RDC is read-only, nothing changed !");
  // A line that only looks like one stays as it is.
  for (std::string_view line :
       {"Dateien erfolgreich kopiert !", "12 Dateien", "X.ZIP: something"}) {
    // The three lines lack one part each: the count in front, the rest of the sentence after the
    // count, and a known message after the colon.
    EXPECT_EQ(Localize(line, Language::kEnglish), line);
  }
}

// These refusals begin with a name that varies, so they are recognised by their tail together with
// the name in front. The four names in the loop are accepted there, while GAME.ZIP at the end of
// the test is not.
TEST(Localize, RefusalsNamingAListKeepTheListsName) {
  for (std::string_view list : {"FILES.BBS", "FILES.RDC", "FILESNEW.BBS", "FILESNEW.RDC"}) {
    EXPECT_EQ(Localize(messages::ListReadOnly(list), Language::kEnglish),
              std::string(list) + " is read-only, nothing changed !");
    EXPECT_EQ(Localize(messages::ListNotAFile(list), Language::kEnglish),
              std::string(list) + " is not a file, nothing changed !");
    EXPECT_EQ(Localize(messages::ListCannotBeOpened(list), Language::kEnglish),
              std::string(list) + " cannot be opened, nothing changed !");
    EXPECT_EQ(Localize(messages::LeftoverList(list), Language::kEnglish),
              std::string(list) + " is left over in the directory, nothing changed !");
    EXPECT_EQ(Localize(messages::ListHasName(list), Language::kEnglish),
              std::string(list) + " already holds an entry of this name, nothing changed !");
    EXPECT_EQ(Localize(messages::ListLinkOutside(list), Language::kEnglish),
              std::string(list) + " is a link out of the directory, nothing changed !");
    EXPECT_EQ(Localize(messages::ListLinkForeign(list), Language::kEnglish),
              std::string(list) + " is a link to a file of another owner, nothing changed !");
  }
  EXPECT_EQ(Localize(messages::ListBusy("FILES.BBS", 4711), Language::kEnglish),
            "FILES.BBS is in use (process 4711), nothing changed !");
  EXPECT_EQ(Localize(messages::SemaphoreBusy("TOSS.BSY", 4711), Language::kEnglish),
            "Semaphore TOSS.BSY is in use (process 4711), nothing changed !");
  // A process number of 0 leaves out the bracket altogether, so this form needs a translation
  // apart from the one with "(process 4711)".
  EXPECT_EQ(Localize(messages::SemaphoreBusy("TOSS.BSY", 0), Language::kEnglish),
            "Semaphore TOSS.BSY is in use, nothing changed !");
  EXPECT_EQ(Localize(messages::StartDirMissing("/srv/bbs/files"), Language::kEnglish),
            "Start directory /srv/bbs/files not found, showing / !");
  EXPECT_EQ(Localize(messages::SemaphoreNotMade("TOSS.BSY"), Language::kEnglish),
            "Semaphore TOSS.BSY cannot be created, nothing changed !");
  // Another name in front of a known tail is a description line like any other.
  EXPECT_EQ(Localize(messages::ListBusy("GAME.ZIP", 4711), Language::kEnglish),
            messages::ListBusy("GAME.ZIP", 4711));
  const std::string other = messages::ListReadOnly("GAME.ZIP");
  EXPECT_EQ(Localize(other, Language::kEnglish), other);
}

// The list of characters uses the same comma and space that stand before the closing "nothing
// changed". With "U+20AC, 0xFF" the text holds two such commas, and only the last one ends the
// list.
TEST(Localize, CharactersOutsideTheCodePageKeepTheirNames) {
  EXPECT_EQ(Localize(messages::CharactersOutsideCodePage("U+20AC, 0xFF"), Language::kEnglish),
            "Characters not in code page 850: U+20AC, 0xFF, nothing changed !");
  EXPECT_EQ(Localize(messages::CharactersOutsideCodePage("U+20AC"), Language::kGerman),
            "Zeichen nicht in Codepage 850: U+20AC, nichts ver\x84ndert !");
}

// Refusals that name characters, lines or records keep what they name.
TEST(Localize, RefusalsKeepTheCharactersAndNumbersTheyName) {
  // Each row pairs a built German line with its English form. The last row puts a file name in
  // front, as a batch does, to show that lines with record numbers are also found behind such a
  // prefix.
  const std::pair<std::string, std::string> rows[] = {
      {messages::NameCharacterRefused("' '"),
       "Character ' ' cannot stand in a file name of FILES.BBS, nothing changed !"},
      {messages::NameCharacterRefused("0x09"),
       "Character 0x09 cannot stand in a file name of FILES.BBS, nothing changed !"},
      {messages::NameStartRefused("'.'"),
       "A name beginning with '.' is no entry of FILES.BBS, nothing changed !"},
      {messages::ControlCharactersInText("0x1B, 0x07"),
       "Control characters in the description: 0x1B, 0x07, nothing changed !"},
      {messages::SeveralEntries("FILES.BBS", {1, 2, 3}),
       "FILES.BBS holds this file more than once (lines 1, 2, 3), nothing changed !"},
      {messages::SeveralRecords("FILES.RDC", {4, 9}),
       "FILES.RDC holds this file more than once (records 4, 9), nothing changed !"},
      {"A.ZIP: " + messages::SeveralRecords("FILES.RDC", {1, 2}),
       "A.ZIP: FILES.RDC holds this file more than once (records 1, 2), nothing changed !"},
  };
  for (const auto& [german, english] : rows) {
    EXPECT_EQ(Localize(german, Language::kEnglish), english);
    EXPECT_EQ(Localize(german, Language::kGerman), german);
  }
  // Twelve line numbers, 1 to 12, are two more than the message spells out: it stops after 10 and
  // ends the list with "...".
  std::vector<std::uint64_t> many(12);
  for (std::size_t i = 0; i < many.size(); ++i) many[i] = i + 1;
  EXPECT_EQ(messages::SeveralEntries("FILES.BBS", many),
            "FILES.BBS h\x84lt diese Datei mehrfach (Zeilen 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, ...), "
            "nichts ver\x84ndert !");
}

// The code in the line has a hyphen that the enumerator lacks, CFB1 becoming "CFB-1", and it must
// be the same in both languages.
TEST(Localize, EveryFileAccessLocationKeepsItsCode) {
  using L = messages::Location;
  struct Row {
    L where;
    const char* german;
    const char* english;
  };
  const Row rows[] = {
      {L::CFB1, "Problem bei Dateizugriff an Stelle CFB-1 !",
       "Problem with file access at location CFB-1 !"},
      {L::DFB1, "Problem bei Dateizugriff an Stelle DFB-1 !",
       "Problem with file access at location DFB-1 !"},
      {L::DFB2, "Problem bei Dateizugriff an Stelle DFB-2 !",
       "Problem with file access at location DFB-2 !"},
      {L::CRDC1, "Problem bei Dateizugriff an Stelle CRDC-1 !",
       "Problem with file access at location CRDC-1 !"},
      {L::DRDC1, "Problem bei Dateizugriff an Stelle DRDC-1 !",
       "Problem with file access at location DRDC-1 !"},
      {L::DRDC2, "Problem bei Dateizugriff an Stelle DRDC-2 !",
       "Problem with file access at location DRDC-2 !"},
      {L::CFD1, "Problem bei Dateizugriff an Stelle CFD-1 !",
       "Problem with file access at location CFD-1 !"},
      {L::CFD2, "Problem bei Dateizugriff an Stelle CFD-2 !",
       "Problem with file access at location CFD-2 !"},
  };
  for (const Row& row : rows) {
    // The German line is compared with its spelled-out form first, so a failure tells whether the
    // building of the line or its translation went wrong.
    const std::string german = messages::FileAccessProblem(row.where);
    EXPECT_EQ(german, row.german);
    EXPECT_EQ(Localize(german, Language::kEnglish), row.english) << row.german;
    EXPECT_EQ(Localize(german, Language::kGerman), row.german);
  }
}

TEST(Localize, LeavesEverythingElseAsItIs) {
  // Near misses of real messages: a prefix, a trailing space, a small first letter, an unknown or
  // empty code, a doubled mark. The explicit length 15 keeps the zero byte after the 14 bytes of
  // text; without it the string would end there and equal the real message for a deleted file,
  // which is translated.
  const std::vector<std::string> lines = {
      "",
      "GAME.ZIP     Datei erfolgreich kopiert !",  // a description that quotes a message
      "   |Datei gel\x94scht",                     // a continuation line
      "Datei erfolgreich kopiert ! ",              // not the exact line
      "datei erfolgreich kopiert !",
      "Problem bei Dateizugriff an Stelle XYZ-9 !",  // no operation reports this code
      "Problem bei Dateizugriff an Stelle  !",
      "Problem bei Dateizugriff an Stelle CFB-1 !!",
      std::string("Datei gel\x94scht\0", 15),
      "\xB0\xB1\xB2 ANSI \x1B[1m",
  };
  for (const std::string& line : lines) {
    EXPECT_EQ(Localize(line, Language::kEnglish), line);
    EXPECT_EQ(Localize(line, Language::kGerman), line);
  }
}

TEST(Localize, GermanIsTheSourceText) {
  for (std::string_view german : kMessages) EXPECT_EQ(Localize(german, Language::kGerman), german);
  EXPECT_EQ(Localize(messages::FileAccessProblem(messages::Location::CFD2), Language::kGerman),
            "Problem bei Dateizugriff an Stelle CFD-2 !");
}

TEST(LanguageOfLocale, EnglishOnlyForEnglishLocaleNames) {
  struct Case {
    const char* name;
    Language language;
  };
  // The language part must be exactly "en" in small letters, followed by the end or by one of _ .
  // @ as in these rows. So "enx_XX", "eo" and "EN_US" give German, which is also the answer for
  // "C", "POSIX" and an empty name.
  const std::vector<Case> cases = {
      {"en_US.UTF-8", Language::kEnglish},
      {"en_GB", Language::kEnglish},
      {"en", Language::kEnglish},
      {"en.UTF-8", Language::kEnglish},
      {"en@shaw", Language::kEnglish},
      {"de_DE.UTF-8", Language::kGerman},
      {"de", Language::kGerman},
      {"C", Language::kGerman},
      {"C.UTF-8", Language::kGerman},
      {"POSIX", Language::kGerman},
      {"", Language::kGerman},
      {"fr_FR.UTF-8", Language::kGerman},
      {"eo", Language::kGerman},
      {"enx_XX", Language::kGerman},
      {"EN_US", Language::kGerman},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.name), c.language) << c.name;
}

TEST(LanguageFromEnvironment, FirstSetVariableDecides) {
  struct Case {
    const char* lc_all;
    const char* lc_messages;
    const char* lang;
    Language language;
  };
  // The columns stand in order of precedence, with nullptr for an unset variable. The first
  // non-empty value decides even when it names no English locale: "C" in LC_ALL gives German
  // although both others are English. In the last row the empty LC_ALL is passed over and de_AT
  // decides before LANG is looked at.
  const std::vector<Case> cases = {
      {nullptr, nullptr, nullptr, Language::kGerman},
      {nullptr, nullptr, "en_US.UTF-8", Language::kEnglish},
      {nullptr, nullptr, "de_DE.UTF-8", Language::kGerman},
      {nullptr, "en_GB.UTF-8", "de_DE.UTF-8", Language::kEnglish},
      {nullptr, "de_DE.UTF-8", "en_US.UTF-8", Language::kGerman},
      {"C", "en_GB.UTF-8", "en_US.UTF-8", Language::kGerman},
      {"en_US.UTF-8", "C", "de_DE.UTF-8", Language::kEnglish},
      {"", "", "en_US.UTF-8", Language::kEnglish},  // an empty variable counts as unset
      {"", "de_AT", "en_US.UTF-8", Language::kGerman},
  };
  for (const Case& c : cases) {
    // The failure text shows a dash for an unset variable, which keeps it apart from an empty one.
    EXPECT_EQ(LanguageFromEnvironment(c.lc_all, c.lc_messages, c.lang), c.language)
        << (c.lc_all ? c.lc_all : "-") << ' ' << (c.lc_messages ? c.lc_messages : "-") << ' '
        << (c.lang ? c.lang : "-");
  }
}

TEST(CurrentLanguage, ReadsTheEnvironmentOnEveryCall) {
  // LC_ALL and LC_MESSAGES are given no value first, since one inherited from the shell that runs
  // the tests would outrank LANG and decide the result.
  testing::ScopedEnv lc_all("LC_ALL", nullptr);
  testing::ScopedEnv lc_messages("LC_MESSAGES", nullptr);
  testing::ScopedEnv lang("LANG", "en_US.UTF-8");
  EXPECT_EQ(CurrentLanguage(), Language::kEnglish);
  // Without a language argument Localize goes by the current environment, so the same call gives
  // English here and German after the change below.
  EXPECT_EQ(Localize(messages::kCopied), "File copied successfully !");
  // LANG stays English from here on. Each later step sets a variable of higher rank and expects
  // the answer to turn at once, which a language remembered from the first call would fail.
  lc_messages.Set("de_DE.UTF-8");
  EXPECT_EQ(CurrentLanguage(), Language::kGerman);
  EXPECT_EQ(Localize(messages::kCopied), messages::kCopied);
  lc_all.Set("en_GB.UTF-8");
  EXPECT_EQ(CurrentLanguage(), Language::kEnglish);
}

}  // namespace
}  // namespace dorventa::l10n

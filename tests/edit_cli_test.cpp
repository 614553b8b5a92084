// dorventa-cli end to end for rename, describe and the commands over several
// files: the real program on real directories, standard input from a file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "catalog/name_test.h"
#include "cli/cli.h"
#include "support/process.h"
#include "test_area.h"

namespace dorventa {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;

// Every entry of a directory with its content.
std::map<std::string, std::string> Take(const std::string& dir) {
  // A map keyed by name makes two snapshots comparable whatever order the directory is listed in.
  // An entry whose bytes cannot be read, such as a subdirectory, is held as "<dir>". Times and
  // permissions are not part of the comparison.
  std::map<std::string, std::string> snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    snapshot[entry.path().filename().string()] =
        testing::ReadBytes(entry.path().string()).value_or("<dir>");
  }
  return snapshot;
}

// A refusal as the command line reports it: nothing on standard output, one
// line "dorventa-cli: PATH: REASON" on standard error.
::testing::AssertionResult Refused(const testing::ProgramRun& o, const std::string& reason) {
  // The path in the middle is not compared, only the program's name in front and the reason at the
  // end. Counting line feeds rules out a second message or a usage hint. The exit status is left
  // to the caller.
  const bool one_line = o.err.starts_with("dorventa-cli: ") &&
                        o.err.ends_with(": " + reason + "\n") &&
                        std::count(o.err.begin(), o.err.end(), '\n') == 1;
  if (o.out.empty() && one_line) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "out: \"" << o.out << "\" err: \"" << o.err << "\"";
}

// Each test gets a fresh area with two directories: "up" holds three files and both lists, "down"
// starts empty. Tests run the program either as a child process through Cli or inside this process
// through OnTerminal, then compare the directories byte for byte.
class EditCliTest : public ::testing::Test {
 protected:
  // README is on disk without an entry or a record, which several tests rely on. FILE.ZIP has a
  // continuation line, and OTHER.ZIP a negative counter. The literals are split where a hex escape
  // is followed by "e" or "b", which would otherwise be read as further hex digits.
  EditCliTest() : up(area.Dir("up")), down(area.Dir("down")) {
    area.WriteFiles(up, {"FILE.ZIP", "OTHER.ZIP", "README"});
    // "Große Datei für Sie" and "übrig" in code page 850.
    area.WriteFilesBbs(up, CrLf({"FILE.ZIP     Gro\xE1"
                                 "e Datei f\x81r Sie",
                                 "   +mehr",
                                 "OTHER.ZIP    \x81"
                                 "brig"}));
    area.WriteFilesRdc(up, {RdcRecord("FILE.ZIP", 42), RdcRecord("OTHER.ZIP", -5)});
  }

  // Runs the program with `input` as its standard input (a file, no terminal).
  testing::ProgramRun Cli(std::vector<std::string> args, const std::string& input = "") {
    // The input file lies in the area's root, not in up or down, so it never shows up in a
    // snapshot of those directories.
    const std::string input_path = area.Write(area.root(), "stdin.txt", input);
    // In "sh -c" the word after the script is $0, so the input path arrives as $1 and is shifted
    // away. The quoted "$@" then passes the remaining arguments on unsplit, blanks included, and
    // exec puts the program in the shell's place, so the status seen is the program's own.
    std::vector<std::string> command{"/bin/sh",
                                     "-c",
                                     "f=$1; shift; exec \"$@\" < \"$f\"",
                                     "sh",
                                     input_path,
                                     DORVENTA_CLI,
                                     "--settings",
                                     area.settings_path()};
    command.insert(command.end(), args.begin(), args.end());
    return testing::RunProgram(command);
  }

  // Runs the command line in this process with a terminal that answers `answer`.
  testing::ProgramRun OnTerminal(std::vector<std::string> args, const std::string& answer) {
    // The settings option goes in front of the command, as in Cli, so that both ways use the
    // area's own settings file.
    args.insert(args.begin(), {"--settings", area.settings_path()});
    std::istringstream in(answer + "\n");
    std::ostringstream out, err;
    // The streams are held by the terminal during the call and turned into strings after it. A
    // child started through Cli has a file as its input and could not be asked a question, which
    // is why this runs in the process.
    cli::Terminal terminal{in, out, err, true};
    testing::ProgramRun run;
    run.status = cli::RunCommandLine(args, terminal, area.fs);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The area must stay declared before the two paths: members are initialised in order of
  // declaration, and both paths are made from it.
  TestArea area;
  std::string up;
  std::string down;
};

TEST_F(EditCliTest, RenameCarriesEntryAndRecord) {
  // The new name is given in small letters. The file on disk keeps them, while the list and the
  // record take capitals. The entry stays in its place with its continuation line and its counter
  // 42, and the text still starts in column 14: seven characters and six blanks instead of eight
  // and five.
  const testing::ProgramRun o = Cli({"rename", up, "FILE.ZIP", "new.zip"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Datei erfolgreich umbenannt !\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(up, "new.zip"));
  EXPECT_EQ(area.Read(up, "FILES.BBS"), CrLf({"NEW.ZIP      Gro\xE1"
                                              "e Datei f\x81r Sie",
                                              "   +mehr",
                                              "OTHER.ZIP    \x81"
                                              "brig"}));
  EXPECT_EQ(area.Read(up, "FILES.RDC"), RdcRecord("NEW.ZIP", 42) + RdcRecord("OTHER.ZIP", -5));
}

TEST_F(EditCliTest, RenameRefusalsChangeNothing) {
  // For status 1 the message in "out" is expected on standard error, through Refused; for status 2
  // it is what standard output must hold, namely nothing.
  struct Row {
    std::vector<std::string> args;
    int status;
    std::string out;
  };
  // "other.zip" collides with OTHER.ZIP although the case differs, and "files.rdc" is likewise
  // recognised as a list. THIRTEEN.ZIP1 has 13 characters, one more than a record can take. The
  // last two rows, a missing file and a missing argument, are usage errors with status 2.
  const std::vector<Row> rows{
      {{"rename", up, "FILE.ZIP", "other.zip"},
       1,
       "Eine Datei dieses Namens existiert bereits, nichts verändert !\n"},
      {{"rename", up, "FILE.ZIP", "THIRTEEN.ZIP1"},
       1,
       "Name mit mehr als 12 Zeichen kann in FILES.RDC nicht stehen, nichts verändert !\n"},
      {{"rename", up, "FILE.ZIP", "files.rdc"},
       1,
       "Die Listen des Verzeichnisses werden nicht umbenannt, nichts verändert !\n"},
      {{"rename", up, "FILE.ZIP", "\xE2\x82\xAC.ZIP"},
       1,
       "Name ist in Codepage 850 nicht darstellbar, nichts verändert !\n"},
      {{"rename", up, "MISSING.ZIP", "NEW.ZIP"}, 2, ""},
      {{"rename", up, "FILE.ZIP"}, 2, ""},
  };
  // Taken once for all rows, so a change left behind by one row is caught at that row and not
  // absorbed into the next comparison.
  const auto before = Take(up);
  for (const Row& row : rows) {
    const testing::ProgramRun o = Cli(row.args);
    EXPECT_EQ(o.status, row.status) << row.args.back() << ": " << o.err;
    if (row.status == 1) {
      // Refused adds the line feed itself, so the one at the end of the expected text is taken
      // off.
      EXPECT_TRUE(Refused(o, row.out.substr(0, row.out.size() - 1))) << row.args.back();
    } else {
      EXPECT_EQ(o.out, row.out) << row.args.back();
    }
    EXPECT_EQ(Take(up), before) << row.args.back();
  }
}

TEST_F(EditCliTest, RenameSpeaksEnglishInAnEnglishLocale) {
  // Cli is bypassed because the locale has to be set in the child's environment, which env does
  // for this one run.
  const testing::ProgramRun o =
      testing::RunProgram({"/usr/bin/env", "LC_ALL=en_US.UTF-8", DORVENTA_CLI, "--settings",
                           area.settings_path(), "rename", up, "FILE.ZIP", "OTHER.ZIP"});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Refused(o, "A file of this name exists already, nothing changed !"));
}

TEST_F(EditCliTest, DescribePrintsTheTextAsUtf8) {
  testing::ProgramRun o = Cli({"describe", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The stored bytes \xE1 and \x81 come out as ß and ü in UTF-8, and the continuation line without
  // its blanks and plus sign.
  EXPECT_EQ(o.out, "Große Datei für Sie\nmehr\n");
  o = Cli({"describe", up, "README"});
  // Two kinds of nothing are told apart: README exists but has no entry, which is status 1, while
  // a file that does not exist is a mistake in the call, status 2.
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find("README hat keinen Eintrag"), std::string::npos) << o.err;
  o = Cli({"describe", up, "MISSING"});
  EXPECT_EQ(o.status, 2);
}

TEST_F(EditCliTest, DescribeSetReplacesTheTextFromStandardInput) {
  // The input mixes both line endings. Each ends a line in the same way, and the final one adds no
  // empty line. The entry is replaced as a whole, so "+mehr" is gone, and the neighbour's bytes
  // stay as they were.
  testing::ProgramRun o =
      Cli({"describe", up, "FILE.ZIP", "--set", "-"}, "Neue Zeile für Sie\r\nzweite\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "Beschreibung erfolgreich gespeichert !\n");
  EXPECT_EQ(area.Read(up, "FILES.BBS"), CrLf({"FILE.ZIP     Neue Zeile f\x81r Sie", "   +zweite",
                                              "OTHER.ZIP    \x81"
                                              "brig"}));
  // A file without an entry gets one; the round trip gives the text back.
  o = Cli({"describe", up, "README", "--set", "-"}, "Lies mich\n");
  EXPECT_EQ(o.status, 0) << o.err;
  o = Cli({"describe", up, "README"});
  EXPECT_EQ(o.out, "Lies mich\n");
  // The expected tail is 24 bytes long: 13 for the padded name, 9 for the text and 2 for the line
  // end. It shows that the new entry is put at the end of the list.
  EXPECT_EQ(area.Read(up, "FILES.BBS")->substr(area.Read(up, "FILES.BBS")->size() - 24),
            "README       Lies mich\r\n");
}

TEST_F(EditCliTest, DescribeSetRefusesCharactersOutsideCodePage850AndLongLines) {
  // One snapshot serves all four calls: every one is refused, so the comparison at the end covers
  // them together.
  const auto before = Take(up);
  testing::ProgramRun o = Cli({"describe", up, "FILE.ZIP", "--set", "-"}, "Preis 5 \xE2\x82\xAC\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "dorventa-cli: Zeichen nicht in Codepage 850: U+20AC, nichts verändert !\n");
  // 300 characters without a line feed: the limit of 255 also holds for a last line that is not
  // ended.
  o = Cli({"describe", up, "FILE.ZIP", "--set", "-"}, std::string(300, 'x'));
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_TRUE(Refused(o, "Zeile länger als 255 Zeichen, nichts verändert !"));
  // Escape sequences and other control characters, as the window's editor refuses them.
  o = Cli({"describe", up, "FILE.ZIP", "--set", "-"}, "\x1B[2J\x1B]0;title\x07gone\n");
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.out, "");
  // The escape character occurs twice in the input but is named once, followed by the bell, in the
  // order of first appearance.
  EXPECT_TRUE(Refused(o, "Steuerzeichen in der Beschreibung: 0x1B, 0x07, nichts verändert !"));
  // After --set only "-" is taken here; a file name is a usage error, hence status 2 instead of 1.
  o = Cli({"describe", up, "FILE.ZIP", "--set", "file.txt"});
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(Take(up), before);
}

// A settings file this user may not write serves every command; only
// "config set" writes it, and its refusal says why.
TEST_F(EditCliTest, AReadOnlySettingsFileIsReadAndOnlyConfigSetRefuses) {
  // The bytes are kept before the file is made read-only, to show at the end that neither the
  // commands that worked nor the refused one changed it.
  const std::string settings_before = *testing::ReadBytes(area.settings_path());
  testing::MakeReadOnly(area.settings_path());
  testing::ProgramRun o = Cli({"show", up, "FILE.ZIP"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("mehr"), std::string::npos) << o.out;
  // A rename writes the lists in "up", so it must get through although the settings file is
  // read-only.
  o = Cli({"rename", up, "OTHER.ZIP", "REST.ZIP"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(Cli({"config"}).status, 0);
  o = Cli({"config", "set", "--spaces", "5"});
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, "dorventa-cli: Einstellungen nicht gespeichert: " + area.settings_path() +
                       " ist schreibgesch\u00fctzt\n");
  EXPECT_EQ(testing::ReadBytes(area.settings_path()), settings_before);
}

// Entries and records of a file go together and completely, or not at all:
// a file entered three times (once in small letters) with two counters stays.
TEST_F(EditCliTest, AMoveOfAFileEnteredMoreThanOnceIsRefusedNamingTheLines) {
  // The fixture's lists are replaced completely, so the line and record numbers in the messages
  // count from the first one written here.
  area.WriteFiles(up, {"A.ZIP"});
  area.WriteFilesBbs(up, CrLf({"A.ZIP        eins", "A.ZIP        zwei", "a.zip        drei"}));
  area.WriteFilesRdc(up, {RdcRecord("A.ZIP", 1), RdcRecord("A.ZIP", 2)});
  const auto up_before = Take(up);
  const auto down_before = Take(down);
  testing::ProgramRun o = Cli({"move", "A.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(
      Refused(o, "FILES.BBS hält diese Datei mehrfach (Zeilen 1, 2, 3), nichts verändert !"));
  EXPECT_EQ(Take(up), up_before);
  EXPECT_EQ(Take(down), down_before);
  // With one entry left in FILES.BBS the first check passes, and the two records still in
  // FILES.RDC are reached. The second half uses copy, so the rule is shown for both commands.
  area.WriteFilesBbs(up, CrLf({"A.ZIP        eins"}));
  // The list was just rewritten, so the earlier snapshot of "up" no longer applies; "down" was not
  // touched and keeps its own.
  const auto up_one_entry = Take(up);
  o = Cli({"copy", "A.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(
      Refused(o, "FILES.RDC hält diese Datei mehrfach (Datensätze 1, 2), nichts verändert !"));
  EXPECT_EQ(Take(up), up_one_entry);
  EXPECT_EQ(Take(down), down_before);
}

// An area from another tool, as a FidoNet file echo delivers it: the files in
// small letters, their entries in capitals (as a move writes them), continuation
// lines indented with 33 blanks, while the settings say 31 blanks and '|'.
// Moved to another area and back, entry by entry, it comes back with every
// line, and the lines travel, show and go with their entries.
TEST_F(EditCliTest, AnAreaWithAnotherContinuationLayoutGoesThereAndBackWhole) {
  // The layout in the settings deliberately differs from the one in the list. Lines already there
  // must be recognised as continuations by their own indentation and carried over as they are, not
  // rewritten to 31 blanks and a bar.
  area.WriteSettings('|', 31);
  const std::string a = area.Dir("utils");
  const std::string b = area.Dir("archiv");
  const std::string indent(33, ' ');
  const std::string header =
      CrLf({"; Fido file echo UTILS, continuation lines indented by 33 blanks", ";"});
  // Each pair is a file's name on disk and the lines of its entry. The cases are picked to be
  // awkward: 4decomp is the start of 4decomp1, one entry has a continuation line of blanks only,
  // and another is continued with tabs.
  const std::vector<std::pair<std::string, std::vector<std::string>>> entries = {
      {"4btmutil.zip",
       {"4BTMUTIL.ZIP BinkleyTerm utilities, v2.1", indent + "Nodelist compiler and",
        indent + "outbound manager"}},
      {"4decomp.zip",
       {"4DECOMP.ZIP  Decompiler for 4DOS batch files", indent + "Reads .BTM and .BAT files",
        indent + "Writes commented source", indent + "Needs 4DOS 5.5 or later"}},
      {"4decomp1.zip", {"4DECOMP1.ZIP Update to 4decomp"}},
      {"4file318.zip",
       {"4FILE318.ZIP File manager for 4DOS, v3.18", indent + "Tagging, archive view,",
        indent + "describes files in", indent + "DESCRIPT.ION and FILES.BBS", indent + "",
        indent + "Shareware, US$ 15", indent + "Author: T. Doe", indent + "FidoNet 1:234/56",
        indent + "Released 1996-11-07"}},
      {"4gif.zip", {"4GIF.ZIP      GIF viewer for 4DOS", "\t\tcontinued with tabs"}},
  };
  const auto crlf = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
  };
  std::string original = header;
  std::vector<std::string> names;
  std::vector<std::string> records;
  std::int32_t counter = 1;
  // The expected list and the records are built from the same table, with counters 1 to 5 in its
  // order. Records get the folded name, although the files themselves are in small letters.
  for (const auto& [name, lines] : entries) {
    names.push_back(name);
    original += crlf(lines);
    records.push_back(RdcRecord(catalog::FoldName(name), counter++));
  }
  for (const std::string& name : names) area.WriteFiles(a, {name});
  area.WriteFilesBbs(a, original);
  std::string rdc;
  for (const std::string& record : records) rdc += record;
  area.Write(a, "FILES.RDC", rdc);
  const std::string original_rdc = *area.Read(a, "FILES.RDC");

  for (const std::string& name : names) {
    const testing::ProgramRun o = Cli({"move", name, a, b});
    // ASSERT stops at the first move that fails, since the comparisons below mean nothing after a
    // partial move.
    ASSERT_EQ(o.status, 0) << name << ": " << o.out << o.err;
  }
  // The comment lines at the top belong to no entry and therefore stay behind when all entries
  // have left.
  EXPECT_EQ(area.Read(a, "FILES.BBS"), header);
  std::string moved;
  for (const auto& [name, lines] : entries) moved += crlf(lines);
  EXPECT_EQ(area.Read(b, "FILES.BBS"), moved);
  const testing::ProgramRun shown = Cli({"show", b, "4decomp.zip"});
  // The output is compared up to the counter line, so only the description is checked. The 33
  // blanks do not appear in it.
  EXPECT_EQ(shown.out.substr(0, shown.out.find("ReqDLCnt")),
            "Decompiler for 4DOS batch files\nReads .BTM and .BAT files\nWrites commented source\n"
            "Needs 4DOS 5.5 or later\n");

  for (const std::string& name : names) {
    const testing::ProgramRun o = Cli({"move", name, b, a});
    ASSERT_EQ(o.status, 0) << name << ": " << o.out << o.err;
  }
  // The list comes back identical only because the files return in their first order and each
  // entry is added at the end, behind the comment lines that had stayed.
  EXPECT_EQ(area.Read(a, "FILES.BBS"), original);
  EXPECT_EQ(area.Read(a, "FILES.RDC"), original_rdc);
  // A list that loses its last entry is kept and holds a single line end; it is neither removed
  // nor left at zero bytes.
  EXPECT_EQ(area.Read(b, "FILES.BBS"), "\r\n");

  // A delete takes the entry's lines with it, and nothing of its neighbours.
  const testing::ProgramRun o = Cli({"delete", a, "4file318.zip", "--yes"});
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  // The deleted entry has nine lines, the fifth of them blanks only. A delete that took that one
  // for the end of the entry would leave the four lines behind it in the list.
  std::string without = header;
  for (const auto& [name, lines] : entries) {
    if (name != "4file318.zip") without += crlf(lines);
  }
  EXPECT_EQ(area.Read(a, "FILES.BBS"), without);
}

TEST_F(EditCliTest, MoveOfSeveralNames) {
  // The last two arguments are the source and the target, and everything before them is a name.
  // "down" has no lists yet, so both are created by the move, with the entries in the order of the
  // names.
  const testing::ProgramRun o = Cli({"move", "FILE.ZIP", "OTHER.ZIP", up, down});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2 Dateien erfolgreich verschoben !\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(up, "OTHER.ZIP"));
  EXPECT_EQ(area.Read(down, "FILES.BBS"), CrLf({"FILE.ZIP     Gro\xE1"
                                                "e Datei f\x81r Sie",
                                                "   +mehr",
                                                "OTHER.ZIP    \x81"
                                                "brig"}));
  EXPECT_EQ(area.Read(down, "FILES.RDC"), RdcRecord("FILE.ZIP", 42) + RdcRecord("OTHER.ZIP", -5));
}

TEST_F(EditCliTest, NamesFromStandardInput) {
  // The carriage return is not part of the first name and the empty line is skipped, which leaves
  // two names. README is copied and counted although it has no entry.
  testing::ProgramRun o = Cli({"copy", "-", up, down}, "FILE.ZIP\r\n\nREADME\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2 Dateien erfolgreich kopiert !\n");
  EXPECT_TRUE(area.Exists(down, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(down, "README"));
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down, "OTHER.ZIP"));

  // Standard input is used up by the names and cannot answer a question, so the deletion is
  // confirmed with --yes.
  o = Cli({"delete", up, "-", "--yes"}, "FILE.ZIP\nOTHER.ZIP\n");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2 Dateien gelöscht\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(up, "OTHER.ZIP"));
  EXPECT_TRUE(area.Exists(up, "README"));
}

// Scripting conventions: nothing to do is success, as for `xargs -r`; two
// names of one area, an unknown option and a list shown as a file are usage
// errors; a start directory that is none is refused.
TEST_F(EditCliTest, NothingToDoIsSuccessAndAMistakeIsNamed) {
  // The target has its own list: a copy of the source's is still no "file exists".
  area.WriteFilesBbs(down, CrLf({"ELSE.ZIP     Anderswo"}));
  const auto up_before = Take(up);
  const auto down_before = Take(down);
  struct Row {
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string said;  // on standard error
  };
  // An input without names, empty or only blank lines, ends with status 0 and no output at all.
  // Writing the source as "up/." does not hide that both directories are the same, so the paths
  // are not simply compared as text. A list among the names stops the whole call, even next to a
  // valid file.
  const std::vector<Row> rows{
      {{"copy", "-", up, down}, "", 0, ""},
      {{"move", "-", up, down}, "\n\n", 0, ""},
      {{"delete", up, "-", "--yes"}, "", 0, ""},
      {{"copy", "FILE.ZIP", up, up + "/."},
       "",
       2,
       "FROM und TO sind derselbe Bereich: " + up + " und " + up + "/."},
      {{"move", "FILE.ZIP", "OTHER.ZIP", up, up}, "", 2, "FROM und TO sind derselbe Bereich"},
      {{"--bogus", "show", up, "FILE.ZIP"}, "", 2, "unbekannte Option: --bogus"},
      {{"show", up, "FILES.BBS"},
       "",
       2,
       "FILES.BBS ist eine Liste des Bereichs, keine seiner Dateien: " + up},
      // A list is no file to copy, whether or not the target has one.
      {{"copy", "FILES.BBS", up, down},
       "",
       2,
       "FILES.BBS ist eine Liste des Bereichs, keine seiner Dateien: " + up},
      {{"move", "FILES.RDC", up, down},
       "",
       2,
       "FILES.RDC ist eine Liste des Bereichs, keine seiner Dateien: " + up},
      {{"copy", "FILE.ZIP", "FILES.BBS", up, down},
       "",
       2,
       "FILES.BBS ist eine Liste des Bereichs, keine seiner Dateien: " + up},
      {{"config", "set", "--dir1", up + "/nowhere"},
       "",
       1,
       "ung\u00fcltige Einstellungen, nichts gespeichert: --dir1 nennt kein Verzeichnis: " + up +
           "/nowhere"},
  };
  for (const Row& row : rows) {
    const testing::ProgramRun o = Cli(row.args, row.input);
    EXPECT_EQ(o.status, row.status) << row.args[0] << " " << row.args[1] << ": " << o.err;
    // An empty text demands complete silence on standard error. Otherwise the message only has to
    // occur, as more may follow it.
    if (row.said.empty()) {
      EXPECT_EQ(o.err, "");
    } else {
      EXPECT_NE(o.err.find("dorventa-cli: " + row.said), std::string::npos) << o.err;
    }
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Take(up), up_before);
    EXPECT_EQ(Take(down), down_before);
  }
}

TEST_F(EditCliTest, AWrongNameIsAUsageErrorAndNothingIsDone) {
  const auto up_before = Take(up);
  const auto down_before = Take(down);
  struct Row {
    std::vector<std::string> args;
    std::string input;
  };
  // All rows but one also name a file that could be processed, so the unchanged directories prove
  // that the names are checked before the first file is touched. A name given twice, a second "-"
  // and a path in place of a name are mistakes too, even where the path leads to an existing file.
  const std::vector<Row> rows{
      {{"move", "FILE.ZIP", "NOPE.ZIP", up, down}, ""},
      {{"copy", "-", up, down}, "FILE.ZIP\nNOPE.ZIP\n"},
      {{"copy", "-", "-", up, down}, "FILE.ZIP\n"},
      {{"move", "FILE.ZIP", "FILE.ZIP", up, down}, ""},
      {{"delete", up, "FILE.ZIP", "../up/OTHER.ZIP", "--yes"}, ""},
      {{"delete", up, "-", "--yes"}, "OTHER.ZIP\nNOPE\n"},
  };
  for (const Row& row : rows) {
    const testing::ProgramRun o = Cli(row.args, row.input);
    EXPECT_EQ(o.status, 2) << row.args[1] << " " << row.input << ": " << o.err;
    EXPECT_NE(o.err.find("Hilfe: 'dorventa-cli --help'."), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(Take(up), up_before);
    EXPECT_EQ(Take(down), down_before);
  }
}

TEST_F(EditCliTest, AFailingFileIsNamedAndTheOthersGo) {
  // Put there without an entry in a list, so the copy of OTHER.ZIP is stopped by the file on disk
  // alone.
  area.Write(down, "OTHER.ZIP", "already there");
  const auto up_before = Take(up);
  const testing::ProgramRun o = Cli({"copy", "FILE.ZIP", "OTHER.ZIP", up, down});
  EXPECT_EQ(o.status, 1);
  // Standard output says what went; the file that did not is named once, on
  // standard error, with its reason.
  EXPECT_EQ(o.out, "1 Datei erfolgreich kopiert !\n");
  EXPECT_EQ(o.err, "dorventa-cli: OTHER.ZIP: Datei existiert im Zielverzeichnis bereits !\n");
  EXPECT_EQ(Take(up), up_before);
  // The entry as the source holds it, in code page 850 (\341 is ß, \201 is ü).
  const std::map<std::string, std::string> down_after{
      {"FILE.ZIP", *area.Read(up, "FILE.ZIP")},
      {"FILES.BBS", CrLf({"FILE.ZIP     Gro\341e Datei f\201r Sie", "   +mehr"})},
      {"FILES.RDC", RdcRecord("FILE.ZIP", 42)},
      {"OTHER.ZIP", "already there"},
  };
  // Comparing the whole directory also shows what must be absent: no entry and no record for
  // OTHER.ZIP, whose file keeps its old content. The octal escapes need no split literal, since
  // they end after three digits.
  EXPECT_EQ(Take(down), down_after);
}

TEST_F(EditCliTest, DeleteOfSeveralAsksOnceNamingThemAll) {
  // Declining gives status 1 and leaves both files, so the second call below starts from the same
  // state. The question goes to standard error, which keeps standard output free for the result.
  testing::ProgramRun o = OnTerminal({"delete", up, "FILE.ZIP", "OTHER.ZIP"}, "n");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(
      o.err.find("2 Dateien in " + up + ":\n  FILE.ZIP\n  OTHER.ZIP\n2 Dateien löschen? [j/N] "),
      std::string::npos)
      << o.err;
  EXPECT_TRUE(area.Exists(up, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(up, "OTHER.ZIP"));

  o = OnTerminal({"delete", up, "FILE.ZIP", "OTHER.ZIP"}, "j");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "2 Dateien gelöscht\n");
  EXPECT_FALSE(area.Exists(up, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(up, "OTHER.ZIP"));
  // Both entries are gone, continuation line included, and the emptied list is left with one line
  // end.
  EXPECT_EQ(area.Read(up, "FILES.BBS"), "\r\n");
}

TEST_F(EditCliTest, DeleteOfSeveralWithoutTerminalOrYesDeletesNothing) {
  const auto before = Take(up);
  // The input is an empty file and no terminal, so nobody can be asked. The command refuses and
  // points to --yes instead of taking the end of input for an answer.
  const testing::ProgramRun o = Cli({"delete", up, "FILE.ZIP", "OTHER.ZIP"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("best\u00e4tigt --yes das L\u00f6schen"), std::string::npos) << o.err;
  EXPECT_EQ(Take(up), before);
}

}  // namespace
}  // namespace dorventa

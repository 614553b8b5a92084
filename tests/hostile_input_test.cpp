// Hostile input, end to end: odd file names, links where the temporary lists or
// the copy target go, FILES.BBS that is no ordinary list, FILES.RDC of odd
// length, settings files of odd sizes and extreme space counts, and directories
// that vanish between the click and the command. Each case has one clear
// outcome, and nothing that the command was not asked to remove is lost.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "catalogue_audit.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::testing {
namespace {

namespace messages = catalog::messages;
using namespace std::string_literals;

constexpr int kExitDone = 0;
constexpr int kExitReported = 1;
constexpr int kExitIoError = 3;

std::string Join(const std::string& dir, std::string_view name) {
  return platform::JoinPath(dir, name);
}

// Test cases print as their name.
template <typename Case>
requires requires(const Case& c) {
  std::string_view(c.what);
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.what;
}

// dorventa-cli with the area's settings file (prefix "   +"), or another one.
ProgramRun Cli(TestArea& area, std::vector<std::string> args, const std::string& settings = {}) {
  args.insert(args.begin(),
              {DORVENTA_CLI, "--settings", settings.empty() ? area.settings_path() : settings});
  return RunProgram(args);
}

std::string Lines(std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

void MakeSymlink(const std::string& target, const std::string& link) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link << ": " << std::strerror(errno);
}

// ---------------------------------------------------------------------------
// File names

struct NameCase {
  const char* what;
  std::string name;       // the file's name in the file system
  std::string list_name;  // how its entry line and record spell it (code page 850)
  bool found;             // whether the lookup finds the entry
  bool record_found;      // whether it finds the record
};

std::vector<NameCase> NameCases() {
  return {
      {"blanks", "MY FILE.ZIP", "MY FILE.ZIP", true, true},
      // UTF-8 é is 0x82 in code page 850; the name test folds a to z only.
      {"utf8_above_127", "caf\xC3\xA9.zip", "CAF\x82.ZIP", true, true},
      // Not UTF-8: the name meets the list as its bytes.
      {"latin1_not_utf8", "CAF\xC9.ZIP", "CAF\xC9.ZIP", true, true},
      // Longer than a record's 12 bytes: no record can be its own.
      {"255_bytes", std::string(251, 'L') + ".ZIP", std::string(251, 'L') + ".ZIP", true, false},
      // Code page 850 has no euro sign: the name matches no line and no record,
      // not even one written in UTF-8. The file goes alone; the line stays.
      {"not_in_code_page", "\xE2\x82\xAC.zip", "\xE2\x82\xAC.ZIP", false, false},
      // No line of a list can hold a line break, a record can: the file goes
      // with its record only.
      {"line_break", "A\nB.ZIP", "A\nB.ZIP", false, true},
  };
}

class HostileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileName, MovesAndDeletesWithItsOwnEntryOnly) {
  const NameCase c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const std::string entry = CrLf({c.list_name + "  the entry", "   + its continuation"});
  const std::string before = CrLf({"FIRST.ZIP  first"});
  const std::string after = CrLf({"LAST.ZIP  last", "   + last continued"});
  area.Write(source, c.name, "the file\n");
  area.WriteFilesBbs(source, before + entry + after);
  const bool has_record = c.list_name.size() <= 12;
  const std::string record = RdcRecord(c.list_name, 31);
  const std::string others = RdcRecord("FIRST.ZIP", 1) + RdcRecord("LAST.ZIP", 2);
  area.Write(source, "FILES.RDC",
             has_record ? RdcRecord("FIRST.ZIP", 1) + record + RdcRecord("LAST.ZIP", 2) : others);

  const ProgramRun show = Cli(area, {"show", source, c.name});
  EXPECT_EQ(show.status, kExitDone) << show.err;
  if (c.found) {
    EXPECT_NE(show.out.find("its continuation"), std::string::npos) << show.out;
  } else {
    EXPECT_NE(show.out.find("nicht in FILES.BBS vorhanden"), std::string::npos) << show.out;
  }

  const ProgramRun move = Cli(area, {"move", c.name, source, target});
  EXPECT_EQ(move.status, kExitDone) << move.err;
  EXPECT_EQ(area.Read(target, c.name), "the file\n");
  EXPECT_FALSE(area.Exists(source, c.name));
  if (c.found) {
    EXPECT_EQ(area.Read(source, "FILES.BBS"), before + after);
    EXPECT_EQ(area.Read(target, "FILES.BBS"), entry);
  } else {
    EXPECT_EQ(area.Read(source, "FILES.BBS"), before + entry + after);
  }
  if (c.record_found) {
    EXPECT_EQ(area.Read(source, "FILES.RDC"), others);
    EXPECT_EQ(area.Read(target, "FILES.RDC"), record);
  } else {
    EXPECT_EQ(area.Read(source, "FILES.RDC"),
              has_record ? RdcRecord("FIRST.ZIP", 1) + record + RdcRecord("LAST.ZIP", 2) : others);
    EXPECT_FALSE(area.Read(target, "FILES.RDC"));
  }

  // And back, by a delete in the target area, which then holds that entry only.
  const ProgramRun del = Cli(area, {"delete", target, c.name, "--yes"});
  EXPECT_EQ(del.status, kExitDone) << del.err;
  EXPECT_FALSE(area.Exists(target, c.name));
  if (c.found) {
    EXPECT_EQ(area.Read(target, "FILES.BBS"), "\r\n");
  }
  if (c.record_found) {
    EXPECT_EQ(area.Read(target, "FILES.RDC"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Names, HostileName, ::testing::ValuesIn(NameCases()),
                         NamedBy(&NameCase::what));

// Where FILES.BBS cannot tell a name from its description. An entry line is the
// name, then a blank (or tab, or the end of the line), then the description; a
// name that holds a blank, or ends in one, or looks like the continuation prefix,
// makes some lines read as the entry of two files. The list does not say which
// file the line was written for, and the command takes the first line that reads
// as the entry of the file it acts on, as it does for any file. These cases
// record what then happens; no other line is touched.
struct AmbiguousCase {
  const char* what;
  std::string name;      // the file deleted
  std::string list;      // FILES.BBS before
  std::string expected;  // FILES.BBS after the delete
};

std::vector<AmbiguousCase> AmbiguousCases() {
  return {
      // MY's removal takes the line of MY FILE.ZIP: "MY" followed by the
      // description "FILE.ZIP ...". MY's own line directly behind it stays, since
      // the removal tests that line only for the prefix.
      {"name_is_start_of_a_name_with_blanks", "MY",
       CrLf({"MY FILE.ZIP  the entry of MY FILE.ZIP", "   + continued", "MY  the entry of MY",
             "END"}),
       CrLf({"MY  the entry of MY", "END"})},
      // With any other line between them, both go.
      {"both_read_as_its_entry", "MY",
       CrLf({"MY FILE.ZIP  the entry of MY FILE.ZIP", "OTHER", "MY  the entry of MY", "END"}),
       CrLf({"OTHER", "END"})},
      // A name that ends in a blank reads the entry of the name without it.
      {"trailing_blank", "A.ZIP ",
       CrLf({"A.ZIP  the entry of A.ZIP", "   + continued", "B.ZIP  b"}), CrLf({"B.ZIP  b"})},
      // A file named like the continuation prefix: its "entry" is the first line
      // that starts with the prefix, here a continuation line of A.ZIP, and the
      // continuation lines behind it.
      {"name_is_the_prefix", "   +", CrLf({"A.ZIP  a", "   + first", "   + second", "B.ZIP  b"}),
       CrLf({"A.ZIP  a", "B.ZIP  b"})},
  };
}

class AmbiguousName : public ::testing::TestWithParam<AmbiguousCase> {};

TEST_P(AmbiguousName, DeleteTakesTheFirstLineThatReadsAsItsEntry) {
  const AmbiguousCase c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, c.name, "the file\n");
  area.WriteFilesBbs(dir, c.list);

  const ProgramRun run = Cli(area, {"delete", dir, c.name, "--yes"});

  EXPECT_EQ(run.status, kExitDone) << run.err;
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Names, AmbiguousName, ::testing::ValuesIn(AmbiguousCases()),
                         NamedBy(&AmbiguousCase::what));

// ---------------------------------------------------------------------------
// Links where the temporary lists or the copy target go

struct LinkCase {
  const char* what;
  const char* command;    // "delete", "move" or "copy", of FILE.ZIP from the source
  const char* where;      // "source" or "target"
  const char* link_name;  // what the link stands for
  const char* link_kind;  // "symlink", "dangling" or "hardlink"
  bool target_ends_in_ctrl_z = false;
  int status;          // dorventa-cli's exit status
  const char* output;  // a text standard output or error must hold
};

std::vector<LinkCase> LinkCases() {
  // The refusal's line up to its first letter outside ASCII (the output is UTF-8).
  static const std::string kLeftoverBbs = "FILESNEW.BBS liegt noch im Verzeichnis, nichts ver";
  static const std::string kLeftoverRdc = "FILESNEW.RDC liegt noch im Verzeichnis, nichts ver";
  static const std::string kCfd2 = messages::FileAccessProblem(messages::Location::CFD2);
  // A link in the place of a temporary list is a leftover nobody can tell: a
  // command that would rewrite the list beside it changes nothing.
  return {
      {"delete_filesnew_bbs_symlink", "delete", "source", "FILESNEW.BBS", "symlink", false,
       kExitReported, "FILES.BBS nicht ver"},
      {"delete_filesnew_bbs_dangling", "delete", "source", "FILESNEW.BBS", "dangling", false,
       kExitReported, "FILES.BBS nicht ver"},
      {"delete_filesnew_bbs_hardlink", "delete", "source", "FILESNEW.BBS", "hardlink", false,
       kExitReported, "FILES.BBS nicht ver"},
      {"move_filesnew_bbs_symlink", "move", "source", "FILESNEW.BBS", "symlink", false,
       kExitReported, kLeftoverBbs.c_str()},
      {"move_filesnew_rdc_symlink", "move", "source", "FILESNEW.RDC", "symlink", false,
       kExitReported, kLeftoverRdc.c_str()},
      {"delete_filesnew_rdc_hardlink", "delete", "source", "FILESNEW.RDC", "hardlink", false,
       kExitReported, kLeftoverRdc.c_str()},
      // The insertion in front of the target's Ctrl-Z rewrites the target's list.
      {"copy_into_ctrl_z_list_filesnew_bbs_symlink", "copy", "target", "FILESNEW.BBS", "symlink",
       true, kExitReported, kLeftoverBbs.c_str()},
      {"copy_target_symlink", "copy", "target", "FILE.ZIP", "symlink", false, kExitReported,
       "Datei existiert im Zielverzeichnis bereits"},
      {"copy_target_dangling", "copy", "target", "FILE.ZIP", "dangling", false, kExitReported,
       kCfd2.c_str()},
      {"move_target_hardlink", "move", "target", "FILE.ZIP", "hardlink", false, kExitReported,
       "Datei existiert im Zielverzeichnis bereits"},
  };
}

class LinkInTheWay : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkInTheWay, IsNeverWrittenThrough) {
  const LinkCase c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const std::string elsewhere = area.Dir("elsewhere");
  area.Write(source, "FILE.ZIP", "the file\n");
  area.WriteFilesBbs(source, CrLf({"FILE.ZIP  the file", "   + continued", "KEEP.ZIP  stays"}));
  area.WriteFilesRdc(source, {RdcRecord("FILE.ZIP", 5), RdcRecord("KEEP.ZIP", 6)});
  area.WriteFilesBbs(target, CrLf({"OLD.ZIP  old"}) + (c.target_ends_in_ctrl_z ? "\x1A"s : ""s));
  area.WriteFilesRdc(target, {RdcRecord("OLD.ZIP", 7)});

  // What the link leads to: a file elsewhere with content (a hard link can only
  // be taken for an empty one), or nothing.
  const std::string linked = Join(elsewhere, "precious");
  const std::string kind = c.link_kind;
  const std::string linked_content = kind == "hardlink" ? "" : "precious content\n";
  if (kind != "dangling") area.Write(elsewhere, "precious", linked_content);
  const std::string link = Join(std::string(c.where) == "source" ? source : target, c.link_name);
  if (kind == "hardlink") {
    ASSERT_EQ(::link(linked.c_str(), link.c_str()), 0) << std::strerror(errno);
  } else {
    MakeSymlink(linked, link);
  }
  const std::string source_bbs = *area.Read(source, "FILES.BBS");
  const std::string target_bbs = *area.Read(target, "FILES.BBS");
  const std::string target_rdc = *area.Read(target, "FILES.RDC");

  const std::string command = c.command;
  const ProgramRun run = command == "delete" ? Cli(area, {"delete", source, "FILE.ZIP", "--yes"})
                                             : Cli(area, {command, "FILE.ZIP", source, target});

  EXPECT_EQ(run.status, c.status) << run.out << run.err;
  EXPECT_NE((run.out + run.err).find(c.output), std::string::npos) << run.out << run.err;
  // Nothing was written through the link, and the link is still what it was.
  if (kind == "dangling") {
    EXPECT_FALSE(EntryExists(linked)) << "a file was created through the link";
  } else {
    EXPECT_EQ(ReadBytes(linked), linked_content) << "written through the link";
  }
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_EQ(S_ISLNK(st.st_mode), kind != "hardlink");
  // The list whose temporary list was refused is as it was.
  const std::string link_name = c.link_name;
  if (link_name == "FILESNEW.BBS") {
    EXPECT_EQ(area.Read(c.where == "source"s ? source : target, "FILES.BBS"),
              c.where == "source"s ? source_bbs : target_bbs);
  }
  if (link_name == "FILE.ZIP") {
    // Nothing reached the target area; the source keeps all.
    EXPECT_EQ(area.Read(source, "FILE.ZIP"), "the file\n");
    EXPECT_EQ(area.Read(source, "FILES.BBS"), source_bbs);
    EXPECT_EQ(area.Read(target, "FILES.BBS"), target_bbs);
    EXPECT_EQ(area.Read(target, "FILES.RDC"), target_rdc);
  }
}

INSTANTIATE_TEST_SUITE_P(Links, LinkInTheWay, ::testing::ValuesIn(LinkCases()),
                         NamedBy(&LinkCase::what));

// ---------------------------------------------------------------------------
// A FILES.BBS that is no ordinary list

struct OddListCase {
  const char* what;
  // Puts the odd FILES.BBS into `dir`; `elsewhere` is a directory outside both areas.
  std::function<void(TestArea&, const std::string& dir, const std::string& elsewhere)> make;
  bool in_target;  // the odd list is the target's (the source has a plain one)
  int move_status;
  bool entry_moved;
};

void PlainEntry(TestArea& area, const std::string& dir) {
  area.WriteFilesBbs(dir, CrLf({"FILE.ZIP  the file", "   + continued", "KEEP.ZIP  stays"}));
}

std::vector<OddListCase> OddListCases() {
  return {
      // Not a list: the lookup finds none, and the move carries the file alone.
      {"directory",
       [](TestArea&, const std::string& dir, const std::string&) {
         std::filesystem::create_directory(Join(dir, "FILES.BBS"));
       },
       false, kExitDone, false},
      {"fifo",
       [](TestArea&, const std::string& dir, const std::string&) {
         ASSERT_EQ(::mkfifo(Join(dir, "FILES.BBS").c_str(), 0644), 0);
       },
       false, kExitDone, false},
      {"link_to_endless_device",
       [](TestArea&, const std::string& dir, const std::string&) {
         MakeSymlink("/dev/zero", Join(dir, "FILES.BBS"));
       },
       false, kExitDone, false},
      // A link to a list of the area's owner in the area is that list: it is read
      // and rewritten in place through the link, which stays a link. (A link out
      // of the area is refused: link_test.)
      {"symlink_to_a_list",
       [](TestArea& area, const std::string& dir, const std::string&) {
         std::filesystem::create_directory(Join(dir, "lists"));
         PlainEntry(area, Join(dir, "lists"));
         MakeSymlink(Join(dir, "lists/FILES.BBS"), Join(dir, "FILES.BBS"));
       },
       false, kExitDone, true},
      // As the target: no list is created in place of a directory or through a
      // dangling link, and the move is refused before anything changes.
      {"directory_as_target",
       [](TestArea&, const std::string& dir, const std::string&) {
         std::filesystem::create_directory(Join(dir, "FILES.BBS"));
       },
       true, kExitReported, false},
      {"dangling_link_as_target",
       [](TestArea&, const std::string& dir, const std::string& elsewhere) {
         MakeSymlink(Join(elsewhere, "FILES.BBS"), Join(dir, "FILES.BBS"));
       },
       true, kExitReported, false},
  };
}

class OddFilesBbs : public ::testing::TestWithParam<OddListCase> {};

TEST_P(OddFilesBbs, HasAClearOutcome) {
  const OddListCase c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const std::string elsewhere = area.Dir("elsewhere");
  area.Write(source, "FILE.ZIP", "the file\n");
  if (c.in_target) {
    PlainEntry(area, source);
    c.make(area, target, elsewhere);
  } else {
    c.make(area, source, elsewhere);
  }
  const std::string elsewhere_before = area.Read(elsewhere, "FILES.BBS").value_or("");

  if (!c.in_target) {
    const ProgramRun show = Cli(area, {"show", source, "FILE.ZIP"});
    EXPECT_EQ(show.status, kExitDone) << show.err;
    EXPECT_NE(show.out.find(c.entry_moved ? "continued" : "Keine FILES.BBS"), std::string::npos)
        << show.out;
  }

  const ProgramRun move = Cli(area, {"move", "FILE.ZIP", source, target});

  EXPECT_EQ(move.status, c.move_status) << move.out << move.err;
  const bool refused = c.move_status == kExitReported;
  EXPECT_EQ(area.Read(refused ? source : target, "FILE.ZIP"), "the file\n");
  EXPECT_FALSE(area.Exists(refused ? target : source, "FILE.ZIP"));
  const std::string entry = CrLf({"FILE.ZIP  the file", "   + continued"});
  if (c.entry_moved) {
    EXPECT_EQ(area.Read(target, "FILES.BBS"), entry);
    EXPECT_EQ(area.Read(Join(source, "lists"), "FILES.BBS"), CrLf({"KEEP.ZIP  stays"}));
    struct stat st {};
    ASSERT_EQ(::lstat(Join(source, "FILES.BBS").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
  } else if (c.in_target) {
    EXPECT_EQ(area.Read(source, "FILES.BBS"), entry + CrLf({"KEEP.ZIP  stays"}));
    EXPECT_FALSE(EntryExists(Join(elsewhere, "FILES.BBS")))
        << "a list was created through the link";
  } else {
    EXPECT_FALSE(area.Read(target, "FILES.BBS")) << "an entry came from no list";
  }
  if (!c.entry_moved) {
    EXPECT_EQ(area.Read(elsewhere, "FILES.BBS").value_or(""), elsewhere_before);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, OddFilesBbs, ::testing::ValuesIn(OddListCases()),
                         NamedBy(&OddListCase::what));

// A binary FILES.BBS: NUL bytes, lone CR and LF, bytes above 127 and a Ctrl-Z
// with more binary behind it. The removal writes the text in front of the Ctrl-Z
// back line by line, each line with CR LF, and everything from the Ctrl-Z on
// unchanged; no line is lost.
TEST(HostileList, BinaryListLosesNoLine) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  std::mt19937 random(11);
  std::string text;
  for (int i = 0; i < 4000; ++i) {
    char c = static_cast<char>(random() & 0xFF);
    if (c != '\x1A') text += c;
  }
  std::string tail = "\x1A";
  for (int i = 0; i < 4000; ++i) tail += static_cast<char>(random() & 0xFF);
  const std::string entry = CrLf({"BIN.ZIP  the entry", "   + continued"});
  const std::string list = "\x01\x02 first\r\n"s + entry + text + tail;
  area.Write(source, "BIN.ZIP", "the file\n");
  area.WriteFilesBbs(source, list);

  const ProgramRun show = Cli(area, {"show", source, "BIN.ZIP"});
  EXPECT_EQ(show.status, kExitDone) << show.err;
  const ProgramRun move = Cli(area, {"move", "BIN.ZIP", source, target});
  EXPECT_EQ(move.status, kExitDone) << move.err;

  EXPECT_EQ(area.Read(target, "FILES.BBS"), entry);
  const std::string after = *area.Read(source, "FILES.BBS");
  ASSERT_GE(after.size(), tail.size());
  EXPECT_EQ(after.substr(after.size() - tail.size()), tail)
      << "the bytes behind the Ctrl-Z changed";
  Units available = AvailableBbsUnits({after, std::nullopt});
  std::vector<std::string> required = BbsUnits(list);
  required.erase(required.begin() + 1, required.begin() + 3);  // the entry, which moved
  const Loss loss = TakeOut(available, required, true);
  EXPECT_EQ(loss.bytes, 0u) << (loss.missing.empty() ? "" : loss.missing.front());
}

// One line of 10 MB: shown cut to the first 255 columns, carried and kept whole.
TEST(HostileList, OneHugeLineStaysWhole) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  std::string huge = "HUGE.ZIP  ";
  huge.resize(10 * 1024 * 1024, 'x');
  huge += " end of the huge line";
  area.Write(source, "HUGE.ZIP", "huge\n");
  area.Write(source, "NEXT.ZIP", "next\n");
  area.WriteFilesBbs(source, huge + "\r\n" + CrLf({"NEXT.ZIP  next", "   + continued"}));

  const ProgramRun show = Cli(area, {"show", source, "HUGE.ZIP"});
  EXPECT_EQ(show.status, kExitDone) << show.err;
  EXPECT_EQ(show.out, std::string(255 - 13, 'x') + "\nReqDLCnt: n/a\n");

  // Removing the entry behind it keeps the huge line whole ...
  const ProgramRun next = Cli(area, {"delete", source, "NEXT.ZIP", "--yes"});
  EXPECT_EQ(next.status, kExitDone) << next.err;
  EXPECT_EQ(area.Read(source, "FILES.BBS"), huge + "\r\n");
  // ... and a move carries it whole.
  const ProgramRun move = Cli(area, {"move", "HUGE.ZIP", source, target});
  EXPECT_EQ(move.status, kExitDone) << move.err;
  EXPECT_EQ(area.Read(target, "FILES.BBS"), huge + "\r\n");
  EXPECT_EQ(area.Read(source, "FILES.BBS"), "\r\n");
}

// ---------------------------------------------------------------------------
// FILES.RDC of odd length

TEST(HostileList, CounterListsOfOddLengthKeepTheirFragments) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "FILE.ZIP", "the file\n");
  area.Write(source, "KEEP.ZIP", "kept\n");
  const std::string record = RdcRecord("FILE.ZIP", 12345);
  const std::string keep = RdcRecord("KEEP.ZIP", 6);
  area.Write(source, "FILES.RDC", keep + record + "\x01\x02\x03");
  area.Write(target, "FILES.RDC", RdcRecord("OLD.ZIP", 9) + "FRAGMENT!");

  const ProgramRun show = Cli(area, {"show", source, "FILE.ZIP"});
  EXPECT_EQ(show.status, kExitDone);
  EXPECT_NE(show.out.find("ReqDLCnt: 12345"), std::string::npos) << show.out;
  const ProgramRun move = Cli(area, {"move", "FILE.ZIP", source, target});
  EXPECT_EQ(move.status, kExitDone) << move.err;
  EXPECT_EQ(area.Read(source, "FILES.RDC"), keep + "\x01\x02\x03");
  EXPECT_EQ(area.Read(target, "FILES.RDC"), RdcRecord("OLD.ZIP", 9) + record + "FRAGMENT!");

  // A list that is nothing but a fragment: no record, and the fragment stays.
  area.Write(source, "FILES.RDC", "KEEP.ZIP");
  const ProgramRun lookup = Cli(area, {"show", source, "KEEP.ZIP"});
  EXPECT_NE(lookup.out.find("ReqDLCnt: n/f"), std::string::npos) << lookup.out;
  const ProgramRun del = Cli(area, {"delete", source, "KEEP.ZIP", "--yes"});
  EXPECT_EQ(del.status, kExitDone) << del.err;
  EXPECT_EQ(area.Read(source, "FILES.RDC"), "KEEP.ZIP");
}

// ---------------------------------------------------------------------------
// Settings files of odd sizes and extreme space counts

std::string Record(unsigned char long_desc, std::int16_t spaces, const std::string& dir1,
                   const std::string& dir2) {
  settings::Settings s;
  s.LongDescChar = long_desc;
  s.SpaceCount = spaces;
  s.StartDir1 = dir1;
  s.StartDir2 = dir2;
  s.Drive1 = dir1.empty() ? '\0' : dir1[0];
  s.Drive2 = dir2.empty() ? '\0' : dir2[0];
  settings::Record bytes = settings::EncodeSettings(s);
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

struct SettingsCase {
  const char* what;
  std::string bytes;        // the settings file
  int status;               // of config and of the move
  std::string config;       // what config prints
  bool continuation_moves;  // the continuation line goes with the entry
};

std::vector<SettingsCase> SettingsCases() {
  const std::string full = Record('|', 1, "/one", std::string(255, 'd'));
  return {
      {"0_bytes", "", kExitReported, "", false},
      // The marker alone: no LongDesc character, no spaces, so no prefix; the
      // line behind the entry begins with a blank all the same and goes with it.
      {"1_byte", "\x02", kExitDone,
       Lines(
           {"LongDesc-Char: ", "Spaces vorweg: 0", "Startverzeichnis 1: ", "Startverzeichnis 2: "}),
       true},
      {"6_bytes", full.substr(0, 6), kExitDone,
       Lines({"LongDesc-Char: |", "Spaces vorweg: 1",
              "Startverzeichnis 1: ", "Startverzeichnis 2: "}),
       true},
      // The last byte of the second start directory is missing and reads as zero.
      {"517_bytes", full.substr(0, 517), kExitDone,
       Lines({"LongDesc-Char: |", "Spaces vorweg: 1", "Startverzeichnis 1: /one",
              "Startverzeichnis 2: " + std::string(254, 'd') + '\0'}),
       true},
      {"519_bytes", full + "\xFF", kExitDone,
       Lines({"LongDesc-Char: |", "Spaces vorweg: 1", "Startverzeichnis 1: /one",
              "Startverzeichnis 2: " + std::string(255, 'd')}),
       true},
      // SpaceCount at its limits: no spaces at all, or 255 spaces and no character.
      {"space_count_minus_32768", Record('|', -32768, "/", "/"), kExitDone,
       Lines({"LongDesc-Char: |", "Spaces vorweg: -32768", "Startverzeichnis 1: /",
              "Startverzeichnis 2: /"}),
       true},
      {"space_count_32767", Record('|', 32767, "/", "/"), kExitDone,
       Lines({"LongDesc-Char: |", "Spaces vorweg: 32767", "Startverzeichnis 1: /",
              "Startverzeichnis 2: /"}),
       true},
  };
}

// The continuation prefix that a settings case makes, as the list must spell it.
std::string PrefixOf(const SettingsCase& c) {
  const std::string what = c.what;
  if (what == "space_count_minus_32768") return "|";
  if (what == "space_count_32767") return std::string(255, ' ');
  return " |";
}

class OddSettings : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(OddSettings, ReadAsTheyStandAndKeepTheirCount) {
  const SettingsCase c = GetParam();
  TestArea area;
  const std::string settings = Join(area.root(), "odd.ini");
  WriteBytes(settings, c.bytes);
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "FILE.ZIP", "the file\n");
  const std::string entry_line = CrLf({"FILE.ZIP  the file"});
  const std::string continuation = CrLf({PrefixOf(c) + "continued"});
  const std::string other = CrLf({"OTHER.ZIP  other"});
  area.WriteFilesBbs(source, entry_line + continuation + other);

  const ProgramRun config = Cli(area, {"config"}, settings);
  EXPECT_EQ(config.status, c.status) << config.err;
  if (c.status == kExitDone) {
    EXPECT_EQ(config.out, c.config);
  } else {
    EXPECT_NE(config.err.find("keine g\u00fcltige Einstellungsdatei"), std::string::npos)
        << config.err;
  }

  const ProgramRun move = Cli(area, {"move", "FILE.ZIP", source, target}, settings);
  EXPECT_EQ(move.status, c.status) << move.err;
  if (c.status != kExitDone) {
    EXPECT_EQ(area.Read(source, "FILE.ZIP"), "the file\n");
    EXPECT_EQ(area.Read(source, "FILES.BBS"), entry_line + continuation + other);
  } else if (c.continuation_moves) {
    EXPECT_EQ(area.Read(target, "FILES.BBS"), entry_line + continuation);
    EXPECT_EQ(area.Read(source, "FILES.BBS"), other);
  } else {
    EXPECT_EQ(area.Read(target, "FILES.BBS"), entry_line);
    EXPECT_EQ(area.Read(source, "FILES.BBS"), continuation + other);
  }
  EXPECT_EQ(ReadBytes(settings), c.bytes) << "reading changed the settings file";

  if (c.status == kExitDone) {
    // Storing other entries over it keeps the space count and writes 518 bytes.
    const std::string elsewhere = area.Dir("elsewhere");
    const ProgramRun set =
        Cli(area, {"config", "set", "--dir1", elsewhere, "--dir2", "/"}, settings);
    settings::SettingsFile file(area.fs, {settings, false});
    if (set.status == kExitDone) {
      EXPECT_EQ(ReadBytes(settings)->size(), settings::kRecordSize);
      EXPECT_EQ(file.LoadSettings().SpaceCount, settings::DecodeSettings(c.bytes).SpaceCount);
      EXPECT_EQ(file.LoadSettings().StartDir1, elsewhere);
    } else if (std::string(c.what) == "519_bytes") {
      // Longer than a record: some other file, which is never written over.
      EXPECT_NE(set.err.find("ist keine Einstellungsdatei"), std::string::npos) << set.err;
      EXPECT_EQ(set.status, kExitReported);
      EXPECT_EQ(ReadBytes(settings), c.bytes);
    } else {
      // Only the record without a prefix fails the dialog's first rule.
      EXPECT_EQ(std::string(c.what), "1_byte") << set.err;
      EXPECT_EQ(set.status, kExitReported);
      EXPECT_EQ(ReadBytes(settings), c.bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OddSettings, ::testing::ValuesIn(SettingsCases()),
                         NamedBy(&SettingsCase::what));

// ---------------------------------------------------------------------------
// Directories that vanish between the click and the command

enum class Vanish { kSource, kTarget, kSourceReplaced };

struct VanishCase {
  const char* what;
  Vanish vanish;
  Command command;
  messages::Location reported;  // the line both lists show
  bool raises;                  // the command ends with a raised error instead
};

class VanishingDirectory : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishingDirectory, EndsTheCommandWithoutHarm) {
  const VanishCase c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const std::string moved_away = Join(area.root(), "moved-away");
  area.Write(source, "FILE.ZIP", "the file\n");
  const std::string source_bbs = CrLf({"FILE.ZIP  the file", "   + continued"});
  area.WriteFilesBbs(source, source_bbs);
  area.WriteFilesRdc(source, {RdcRecord("FILE.ZIP", 3)});
  area.WriteFilesBbs(target, CrLf({"OLD.ZIP  old"}));

  PlainWindow window(area.fs, area.settings);
  ASSERT_TRUE(window.ShowAndClick(source, target, "FILE.ZIP"));
  ASSERT_TRUE(window.form.lookup(ui::Pane::kUpper).FBBSDescFound);
  switch (c.vanish) {
    case Vanish::kSource:
      std::filesystem::rename(source, moved_away);
      break;
    case Vanish::kTarget:
      std::filesystem::remove_all(target);
      break;
    case Vanish::kSourceReplaced:
      std::filesystem::rename(source, moved_away);
      std::filesystem::create_directory(source);
      break;
  }

  bool raised = false;
  try {
    Press(window, c.command);
  } catch (const platform::IoError&) {
    raised = true;
  }

  EXPECT_EQ(raised, c.raises);
  if (!c.raises) {
    const std::string line = messages::FileAccessProblem(c.reported);
    EXPECT_EQ(window.upper.descriptions.lines(), std::vector<std::string>{line});
    EXPECT_EQ(window.lower.descriptions.lines(), std::vector<std::string>{line});
  }
  // The moved-away directory is whole; nothing was created in the replacement.
  if (c.vanish != Vanish::kTarget) {
    EXPECT_EQ(ReadBytes(Join(moved_away, "FILE.ZIP")), "the file\n");
    EXPECT_EQ(ReadBytes(Join(moved_away, "FILES.BBS")), source_bbs);
    EXPECT_EQ(ReadBytes(Join(moved_away, "FILES.RDC")), RdcRecord("FILE.ZIP", 3));
    EXPECT_EQ(area.Read(target, "FILES.BBS"), CrLf({"OLD.ZIP  old"}));
    EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
  } else {
    EXPECT_EQ(area.Read(source, "FILE.ZIP"), "the file\n");
    EXPECT_EQ(area.Read(source, "FILES.BBS"), source_bbs);
    EXPECT_EQ(area.Read(source, "FILES.RDC"), RdcRecord("FILE.ZIP", 3));
  }
  if (c.vanish == Vanish::kSourceReplaced) {
    EXPECT_TRUE(ui::ListFiles(source).empty()) << "something was created in the new directory";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Directories, VanishingDirectory,
    ::testing::Values(VanishCase{"move_source_gone", Vanish::kSource, Command::kMove,
                                 messages::Location::CFD1, false},
                      VanishCase{"copy_source_replaced", Vanish::kSourceReplaced, Command::kCopy,
                                 messages::Location::CFD1, false},
                      VanishCase{"move_target_gone", Vanish::kTarget, Command::kMove,
                                 messages::Location::CFD2, false},
                      VanishCase{"copy_target_gone", Vanish::kTarget, Command::kCopy,
                                 messages::Location::CFD2, false},
                      VanishCase{"delete_dir_gone", Vanish::kSource, Command::kDelete,
                                 messages::Location::CFD1, true},
                      VanishCase{"delete_dir_replaced", Vanish::kSourceReplaced, Command::kDelete,
                                 messages::Location::CFD1, true}),
    NamedBy(&VanishCase::what));

}  // namespace
}  // namespace dorventa::testing

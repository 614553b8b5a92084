// dorventa-cli check end to end: the real program on real directories.

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "support/process.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;

struct Outcome {
  // Stays -1 when the program did not end by itself, for instance after a signal, so it cannot be
  // mistaken for an exit code.
  int status = -1;
  std::string out;
  std::string err;
};

// Runs dorventa-cli with the settings file of the area; the output goes
// through files of the area's root.
Outcome Cli(TestArea& area, std::vector<std::string> args) {
  // The fixed part goes in front, so a test's own arguments follow the word "check". `args` is a
  // copy owned by this call, which also keeps the strings alive that argv points into.
  args.insert(args.begin(), {DORVENTA_CLI, "--settings", area.settings_path(), "check"});
  const std::string out_path = platform::JoinPath(area.root(), "out.txt");
  const std::string err_path = platform::JoinPath(area.root(), "err.txt");
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_RDONLY);
    // O_TRUNC empties what an earlier run in the same area left, as a test may call Cli several
    // times with the same two files.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The report in English, as the tests read it (the German one is read by
    // language_scan_test).
    ::setenv("LC_ALL", "en_US.UTF-8", 1);
    std::vector<char*> argv;
    // execv takes an array of pointers to writable characters that ends with a null pointer. If it
    // fails, the child leaves with 127 through _exit, which skips the exit handlers and buffers
    // inherited from the test process.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome outcome;
  // The child has ended by now, so both output files are complete when they are read below.
  outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  outcome.out = ReadBytes(out_path).value_or("");
  outcome.err = ReadBytes(err_path).value_or("");
  return outcome;
}

// Builds a ZIP in memory with `diz` as its one member, FILE_ID.DIZ, the text a repair takes as the
// description of an archive.
std::string Zip(const std::string& diz) {
  ::archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  // libarchive writes into this fixed block of 65536 bytes and keeps the length in `used`, so the
  // finished archive has to fit in it.
  std::string buffer(1 << 16, '\0');
  std::size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "FILE_ID.DIZ");
  // The size goes into the header, which is written ahead of the data.
  archive_entry_set_size(e, static_cast<la_int64_t>(diz.size()));
  archive_entry_set_filetype(e, AE_IFREG);
  archive_write_header(a, e);
  archive_write_data(a, diz.data(), diz.size());
  archive_entry_free(e);
  // Closing writes the ZIP's directory behind the data, so `used` is final only afterwards. The
  // string is then cut to that length.
  archive_write_close(a);
  archive_write_free(a);
  buffer.resize(used);
  return buffer;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Starts with an area of three faults: GONE.TXT has a file but no entry, and B.ZIP has an entry
// and a record but no file. A.ZIP is in order, with a continuation line that must stay with it.
class CheckCliTest : public ::testing::Test {
 protected:
  CheckCliTest() : dir(area.Dir("area")) {
    area.WriteFiles(dir, {"A.ZIP", "GONE.TXT"});
    area.WriteFilesBbs(dir, CrLf({"A.ZIP        One", "   +more", "B.ZIP        Gone"}));
    area.WriteFilesRdc(dir, {RdcRecord("A.ZIP", 1), RdcRecord("B.ZIP", 2)});
  }
  TestArea area;
  std::string dir;
};

TEST_F(CheckCliTest, AreaInOrderExitsZero) {
  // Both files now have an entry, and B.ZIP is gone from both lists. GONE.TXT still has no record,
  // which the check does not count as a finding.
  area.Write(dir, "FILES.BBS", CrLf({"A.ZIP        One", "GONE.TXT     Text"}));
  area.WriteFilesRdc(dir, {RdcRecord("A.ZIP", 1)});
  Outcome o = Cli(area, {dir});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_TRUE(o.out.ends_with("1 area checked: in order\n")) << o.out;
}

TEST_F(CheckCliTest, FindingsAreGroupedCountedAndExitOne) {
  Outcome o = Cli(area, {dir});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_TRUE(Has(o.out, dir + ": 3 findings (2 files, 2 entries, 2 records)\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "  Files without an entry in FILES.BBS: 1\n    GONE.TXT\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "  Entries without a file: 1\n    line 3: B.ZIP\n")) << o.out;
  EXPECT_TRUE(Has(o.out, "  Records without a file: 1\n    record 2: B.ZIP\n")) << o.out;
  EXPECT_TRUE(o.out.ends_with("1 area checked: 3 findings\n"));
}

TEST_F(CheckCliTest, JsonDocument) {
  Outcome o = Cli(area, {"--json", dir});
  EXPECT_EQ(o.status, 1);
  // Searching backwards from position 0 can only match at the very start, so this tests how the
  // document begins.
  EXPECT_EQ(o.out.rfind("{\"areas\":[{\"dir\":", 0), 0u) << o.out;
  EXPECT_TRUE(
      Has(o.out,
          "{\"kind\":\"entry-without-file\",\"list\":\"FILES.BBS\",\"name\":\"B.ZIP\",\"line\":3,"
          "\"mendable\":true,\"repair\":\"--remove-orphans\"}"))
      << o.out;
  EXPECT_TRUE(o.out.ends_with(",\"total\":3,\"summary\":\"1 area checked: 3 findings\"}\n"))
      << o.out;
}

TEST_F(CheckCliTest, RepairAllMendsAndExitsZero) {
  // The description is UTF-8 in the archive, but the list is written in code page 850: the two
  // bytes of the umlaut become the single byte 0x81 in the expected entry.
  area.Write(dir, "GAME.ZIP", Zip("Ein Spiel\r\nf\xC3\xBCr zwei\r\n"));
  Outcome o = Cli(area, {"--repair", "--all", "--placeholder", "Neu: bitte beschreiben", dir});
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  // GAME.ZIP takes its text from the archive, the second line as a continuation, while GONE.TXT
  // has no description to read and gets the placeholder. The entry of B.ZIP is gone.
  EXPECT_EQ(area.Read(dir, "FILES.BBS"),
            CrLf({"A.ZIP        One", "   +more", "GAME.ZIP     Ein Spiel", "   +f\x81r zwei",
                  "GONE.TXT     Neu: bitte beschreiben"}));
  // The repair drops the record of B.ZIP but makes none for the two files it adds entries for.
  EXPECT_EQ(area.Read(dir, "FILES.RDC"), RdcRecord("A.ZIP", 1));
  EXPECT_TRUE(Has(o.out, "  done: added an entry for GAME.ZIP to FILES.BBS\n")) << o.out;
  EXPECT_TRUE(o.out.ends_with("1 area checked: in order\n"));
  int backups = 0;
  for (const std::string& name : area.fs.ListNames(dir))
    backups += name.find(".removed-") != std::string::npos;
  // Both lists lost something, the entry of B.ZIP in one and its record in the other, and two
  // files with ".removed-" in their names are expected.
  EXPECT_EQ(backups, 2);
}

TEST_F(CheckCliTest, RepairOnlyWhatIsAskedForAndExitOneForTheRest) {
  Outcome o = Cli(area, {"--repair", "--remove-orphans", dir});
  // The run did what it was asked to do, yet GONE.TXT is still without an entry, and a finding
  // that remains gives exit code 1.
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), CrLf({"A.ZIP        One", "   +more"}));
  EXPECT_TRUE(Has(o.out, "Files without an entry in FILES.BBS: 1")) << o.out;
}

TEST_F(CheckCliTest, RefusedRepairOfAReadOnlyListExitsOne) {
  MakeReadOnly(platform::JoinPath(dir, "FILES.BBS"));
  // Read ahead of the run, so that the refused repair can be shown to have left the list byte for
  // byte as it was.
  const std::optional<std::string> before = area.Read(dir, "FILES.BBS");
  Outcome o = Cli(area, {"--repair", "--remove-orphans", dir});
  EXPECT_EQ(o.status, 1) << o.out << o.err;
  EXPECT_EQ(area.Read(dir, "FILES.BBS"), before);
  EXPECT_TRUE(Has(o.out,
                  "  not done: entries without a file not removed: FILES.BBS cannot be changed: it "
                  "is read-only"))
      << o.out;
}

TEST_F(CheckCliTest, ListThatIsADirectoryIsAnInputOutputError) {
  area.Dir("area2");
  // A directory under the list's name is found but cannot be read as a list. That gives exit code
  // 3 and a message on the error output, apart from the 1 for findings.
  area.Dir("area2/FILES.BBS");
  Outcome o = Cli(area, {platform::JoinPath(area.root(), "area2")});
  EXPECT_EQ(o.status, 3) << o.out;
  EXPECT_TRUE(Has(o.err, "FILES.BBS")) << o.err;
}

TEST_F(CheckCliTest, TwoAreasShowTheSameFile) {
  const std::string other = area.Dir("other");
  area.WriteFiles(other, {"A.ZIP"});  // the same bytes as in the area
  Outcome o = Cli(area, {dir, other});
  // The first area has findings of its own that lead to 1 as well, so it is the text below that
  // shows the shared file was noticed.
  EXPECT_EQ(o.status, 1);
  EXPECT_TRUE(Has(o.out, "The same file in more than one area: 1\n    A.ZIP (17 bytes): " + dir +
                             "/A.ZIP (entry, record); " + other + "/A.ZIP (no entry, no record)\n"))
      << o.out;
}

TEST_F(CheckCliTest, UsageErrorsExitTwo) {
  // In order: no area at all, a repair option without --repair, --repair without saying what to
  // mend, an unknown option, a file in place of a directory, and a placeholder with the euro sign,
  // which code page 850 lacks. The first vector is spelled out so that the type of the braced list
  // can be deduced.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{},
        {"--add-missing", dir},
        {"--repair", dir},
        {"--bogus", dir},
        {platform::JoinPath(dir, "A.ZIP")},
        {"--repair", "--all", "--placeholder", "\xE2\x82\xAC", dir}}) {
    Outcome o = Cli(area, args);
    EXPECT_EQ(o.status, 2) << (args.empty() ? "" : args[0]) << o.err;
  }
}

// ---------------------------------------------------------------------------
// check --json against docs/check-schema.json

// Every kind the schema names.
const char* const kKinds[] = {"file-without-entry",
                              "entry-without-file",
                              "duplicate-entry",
                              "record-without-file",
                              "duplicate-record",
                              "record-fragment",
                              "name-too-long-for-record",
                              "stale-temporary",
                              "leftover-list",
                              "prefix-mismatch",
                              "description-before-column-14",
                              "line-too-long",
                              "line-without-crlf",
                              "bytes-after-ctrl-z",
                              "utf8-text",
                              "control-characters",
                              "same-file-in-areas",
                              "broken-archive",
                              "no-archive-reader",
                              "link"};

// Runs the validator (Debian's python3-jsonschema) over the documents.
ProgramRun Validate(const std::vector<std::string>& documents) {
  // The schema comes first and the documents follow, so one run can judge several reports. The
  // test expects 0 and no output when all of them fit, and 1 with the reason when one does not.
  std::vector<std::string> args{PYTHON3, VALIDATE_JSON, CHECK_SCHEMA};
  args.insert(args.end(), documents.begin(), documents.end());
  return RunProgram(args);
}

// The reports of check --json over areas with findings of every kind (and the
// same file in two areas), over a clean area alone, and of repairs, follow the
// schema; a report with a kind the schema lacks does not.
TEST(CheckJsonSchema, TheReportsFollowTheSchema) {
  TestArea area;
  // An area with findings of every kind the check itself gives.
  const std::string faulty = area.Dir("faulty");
  // Besides ASCII names: one in UTF-8 that code page 850 lacks (the euro sign),
  // one in code page 850 that is no UTF-8 (\201 is ü).
  area.WriteFiles(faulty,
                  {"A.ZIP", "DUP.ZIP", "SHORT.ZIP", "LONG.ZIP", "UTF.ZIP", "CTL.ZIP", "LF.ZIP",
                   "NOENTRY.ZIP", "LONGFILENAME.ZIP", "\xE2\x82\xAC.ZIP", "\201BER.ZIP"});
  // The target is a bare name, so it is resolved within the same directory and the link leads to
  // the A.ZIP beside it.
  ASSERT_EQ(::symlink("A.ZIP", platform::JoinPath(faulty, "LINK.ZIP").c_str()), 0);
  area.Write(faulty, ".dorventa-stale", "left behind");
  // Nearly each line carries its own fault. The text of SHORT.ZIP begins in column 11, since 9
  // characters and one blank stand before it, and the line of LONG.ZIP is 13 + 300 = 313
  // characters long. The last line is added outside CrLf so that it ends in LF alone.
  const std::string bbs =
      CrLf({"A.ZIP        One", "   +more", " |another prefix", "DUP.ZIP      first",
            "DUP.ZIP      second", "GONE.ZIP     gone", "SHORT.ZIP Text",
            "LONG.ZIP     " + std::string(300, 'x'), "UTF.ZIP      f\xC3\xBCr \xE2\x82\xAC",
            "CTL.ZIP      bell\x07\x1B[1m"}) +
      "LF.ZIP       LF only\n";
  area.WriteFilesBbs(faulty, bbs + '\x1A' + "behind the end");
  // The leftover list repeats the catalogue's lines and adds EXTRA.ZIP, so it holds something the
  // catalogue lacks.
  area.Write(faulty, "FILESNEW.BBS", bbs + CrLf({"EXTRA.ZIP    only in the leftover"}));
  // Gives a second record for A.ZIP, a record for a file that is not there, and a fragment: 3
  // records of 16 bytes and 4 more make 52 bytes.
  area.Write(faulty, "FILES.RDC",
             RdcRecord("A.ZIP", 1) + RdcRecord("A.ZIP", 2) + RdcRecord("GONE.ZIP", 3) + "frag");
  // A clean area, and one that holds A.ZIP too.
  const std::string clean = area.Dir("clean");
  area.WriteFiles(clean, {"CLEAN.ZIP"});
  area.WriteFilesBbs(clean, CrLf({"CLEAN.ZIP    clean"}));
  area.WriteFilesRdc(clean, {RdcRecord("CLEAN.ZIP", 5)});
  const std::string other = area.Dir("other");
  // This A.ZIP has the same bytes as the one in the faulty area, which brings the finding about
  // one file in two areas when both are checked in one run.
  area.WriteFiles(other, {"A.ZIP"});
  area.WriteFilesBbs(other, CrLf({"A.ZIP        the same file"}));
  // Archives whose descriptions a repair cannot read: a cut ZIP, an ARJ.
  const std::string archives = area.Dir("archives");
  const std::string zip = Zip(std::string(400, 'd'));
  // The end record of a ZIP comes last, so its first 60 bytes look like the start of an archive
  // but cannot be read as a whole one.
  area.Write(archives, "CUT.ZIP", zip.substr(0, 60));
  area.Write(archives, "THING.ARJ", "\x60\xEA" + std::string(30, 'a'));

  struct Run {
    const char* what;
    std::vector<std::string> args;
    int status;
  };
  // The order matters: the repair of everything changes the faulty area, so it runs last, after
  // the first run has reported that area untouched. Its expected exit code is still 1, as not
  // every finding there can be mended.
  const Run runs[] = {
      {"findings of every kind", {"--json", faulty, clean, other}, 1},
      {"a clean area alone", {"--json", clean}, 0},
      {"archives a repair cannot read", {"--json", "--repair", "--add-missing", archives}, 1},
      {"a repair of everything",
       {"--json", "--repair", "--all", "--placeholder", "Neu", faulty},
       1},
  };
  std::vector<std::string> documents;
  std::string all;
  for (const Run& run : runs) {
    const Outcome o = Cli(area, run.args);
    EXPECT_EQ(o.status, run.status) << run.what << ": " << o.err;
    EXPECT_EQ(o.err, "") << run.what;
    // The file is numbered before the path is added, so the first report is report-0.json and
    // documents[i] belongs to runs[i].
    documents.push_back(
        area.Write(area.root(), "report-" + std::to_string(documents.size()) + ".json", o.out));
    all += o.out;
  }
  // Each kind's shape is validated.
  for (const char* kind : kKinds) {
    // The kinds are looked for in all reports together, since no single run yields them all.
    // Without this a kind could be missing from every report and the validation would still pass.
    EXPECT_TRUE(Has(all, "\"kind\":\"" + std::string(kind) + "\""))
        << "no report holds a finding of kind " << kind;
  }
  EXPECT_TRUE(Has(all, "\"repair\":{\"done\":[\"")) << "no report holds a repair";
  EXPECT_TRUE(Has(all, "\"groups\":[]")) << "no report holds an area in order";

  const ProgramRun valid = Validate(documents);
  EXPECT_EQ(valid.status, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out, "");

  // The validator judges: a report with a kind the schema lacks is refused.
  std::string wrong = *ReadBytes(documents[0]);
  // The first report covers the faulty area, where GONE.ZIP has an entry but no file, so this kind
  // is in it.
  const std::size_t at = wrong.find("\"entry-without-file\"");
  ASSERT_NE(at, std::string::npos);
  // The quotes are replaced along with the word, so the text stays valid JSON and the unknown kind
  // is the one thing to object to.
  wrong.replace(at, std::string_view("\"entry-without-file\"").size(), "\"no-such-kind\"");
  const ProgramRun refused = Validate({area.Write(area.root(), "wrong.json", wrong)});
  EXPECT_EQ(refused.status, 1) << refused.out << refused.err;
  EXPECT_TRUE(Has(refused.out, "'no-such-kind' is not one of")) << refused.out;
}

}  // namespace
}  // namespace dorventa::testing

#include "catalog/files_rdc.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalog/messages.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"
#include "test_names.h"
#include "transfer/operations.h"

namespace dorventa::catalog {
namespace {

using platform::FsOp;
using platform::IoError;
using testing::FailNth;
using testing::MakeReadOnly;
using testing::RdcRecord;
using testing::TestArea;

std::string KeyBytes(const std::optional<std::array<char, kKeySize>>& key) {
  return key ? std::string(key->data(), key->size()) : "<none>";
}

TEST(RecordKey, FoldsAndPadsTheName) {
  struct Case {
    std::string name;
    std::optional<std::string> key;
  };
  const std::vector<Case> cases = {
      {"readme.txt", std::string("README.TXT\0\0", 12)},
      {"README.TXT", std::string("README.TXT\0\0", 12)},
      {"a", std::string("A\0\0\0\0\0\0\0\0\0\0\0", 12)},
      {"FILENAME.EXT", std::string("FILENAME.EXT")},  // 12 characters: no NUL
      {"filename.ext", std::string("FILENAME.EXT")},
      {"FILENAME.EXTX", std::nullopt},                              // 13 characters match nothing
      {"", std::nullopt},                                           // nor does the empty name
      {"@[`{1-_", std::string("@[`{1-_\0\0\0\0\0", 12)},            // only a to z are folded
      {"\xC3\xA4.zip", std::string("\x84.ZIP\0\0\0\0\0\0\0", 12)},  // UTF-8 to code page 850
      {"\xE2\x82\xAC.zip", std::nullopt},                       // code page 850 has no euro sign
      {"\xFF.zip", std::string("\xFF.ZIP\0\0\0\0\0\0\0", 12)},  // not UTF-8: taken as bytes
  };
  for (const Case& c : cases) {
    std::optional<std::array<char, kKeySize>> key = RecordKey(c.name);
    EXPECT_EQ(KeyBytes(key), c.key.value_or("<none>")) << c.name;
  }
}

TEST(RDCRecord, EncodesTheCounterLittleEndian) {
  struct Case {
    std::int32_t count;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {0, std::string("\0\0\0\0", 4)},
      {1, std::string("\x01\0\0\0", 4)},
      {-5, "\xFB\xFF\xFF\xFF"},
      {0x12345678, "\x78\x56\x34\x12"},
      {INT32_MIN, std::string("\0\0\0\x80", 4)},
      {INT32_MAX, "\xFF\xFF\xFF\x7F"},
  };
  for (const Case& c : cases) {
    RDCRecord record;
    std::memcpy(record.FileName.data(), "FILE.ZIP\0\0\0\0", kKeySize);
    record.ReqDLCnt = c.count;
    const std::array<char, kRecordSize> bytes = record.Encode();
    EXPECT_EQ(std::string(bytes.data(), bytes.size()),
              std::string("FILE.ZIP\0\0\0\0", 12) + c.bytes);
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), RdcRecord("FILE.ZIP", c.count));
    RDCRecord decoded = RDCRecord::Decode(bytes.data());
    EXPECT_EQ(decoded.ReqDLCnt, c.count);
    EXPECT_EQ(decoded.FileName, record.FileName);
  }
}

// ---------------------------------------------------------------------------
// FindRDC

struct FindCase {
  // Serves both as the failure message and, through NamedBy, as the source of the test's name.
  // GoogleTest needs distinct names within a suite, so give a new row a text of its own.
  const char* what;
  std::string list;
  std::string name;
  std::string text;
  // Kept apart from the text because a counter of 0 is a hit: it gives "0" and true, while a
  // missing record gives "n/f" and false.
  bool found;
};

class FindRdcTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindRdcTest, GivesTheCounterText) {
  const FindCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, "FILES.RDC", c.list);
  CounterLookup lookup = FindRDC(area.fs, c.name, dir);
  EXPECT_EQ(lookup.text, c.text) << c.what;
  EXPECT_EQ(lookup.found, c.found) << c.what;
  EXPECT_EQ(*area.Read(dir, "FILES.RDC"), c.list) << "the lookup only reads";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRdcTest,
    ::testing::Values(
        FindCase{"lower-case name finds the upper-case record",
                 RdcRecord("OTHER.ZIP", 1) + RdcRecord("README.TXT", 42), "readme.txt", "42", true},
        FindCase{"negative counter", RdcRecord("FILE.ZIP", -5), "FILE.ZIP", "-5", true},
        FindCase{"counter 0", RdcRecord("FILE.ZIP", 0), "FILE.ZIP", "0", true},
        FindCase{"largest counter", RdcRecord("FILE.ZIP", INT32_MAX), "FILE.ZIP", "2147483647",
                 true},
        FindCase{"smallest counter", RdcRecord("FILE.ZIP", INT32_MIN), "FILE.ZIP", "-2147483648",
                 true},
        FindCase{"the first of two records counts",
                 RdcRecord("FILE.ZIP", 7) + RdcRecord("FILE.ZIP", 9), "FILE.ZIP", "7", true},
        FindCase{"no record", RdcRecord("OTHER.ZIP", 7), "FILE.ZIP", "n/f", false},
        FindCase{"empty list", "", "FILE.ZIP", "n/f", false},
        FindCase{"name of 12 characters", RdcRecord("FILENAME.EXT", 12), "filename.ext", "12",
                 true},
        FindCase{"name of 13 characters", RdcRecord("FILENAME.EXTX", 13), "FILENAME.EXTX", "n/f",
                 false},
        FindCase{"record padded with spaces", RdcRecord("FILE.ZIP", 3, ' '), "FILE.ZIP", "n/f",
                 false},
        FindCase{"the empty name matches not even a record of NUL bytes", RdcRecord("", 3), "",
                 "n/f", false},
        FindCase{"a shorter record name is another file", RdcRecord("FILE", 3), "FILE.ZIP", "n/f",
                 false},
        FindCase{"a longer record name is another file", RdcRecord("FILE.ZIP", 3), "FILE", "n/f",
                 false},
        FindCase{"accented record name", RdcRecord("\x84.ZIP", 8), "\xC3\xA4.zip", "8", true},
        FindCase{"a trailing fragment is ignored",
                 RdcRecord("FILE.ZIP", 4) + std::string("OTHER.ZIP\0\0", 11), "FILE.ZIP", "4",
                 true},
        FindCase{"a fragment that starts like the record is no record",
                 RdcRecord("OTHER.ZIP", 4) + std::string("FILE.ZIP\0\0\0\0\x05", 13), "FILE.ZIP",
                 "n/f", false},
        FindCase{"records are read from their 16-byte boundaries",
                 std::string(8, 'x') + RdcRecord("FILE.ZIP", 4), "FILE.ZIP", "n/f", false}),
    testing::NamedBy(&FindCase::what));

TEST(FindRDC, NotAvailableWhenTheListCannotBeOpened) {
  TestArea area;
  const std::string missing = area.Dir("missing");
  const std::string read_only = area.Dir("read_only");
  const std::string directory = area.Dir("directory");
  MakeReadOnly(area.WriteFilesRdc(read_only, {RdcRecord("FILE.ZIP", 1)}));
  // Here FILES.RDC exists but is a directory, which must give the same "n/a" as having no list.
  area.Dir("directory/FILES.RDC");
  for (const std::string& dir : {missing, directory}) {
    CounterLookup lookup = FindRDC(area.fs, "FILE.ZIP", dir);
    EXPECT_EQ(lookup.text, "n/a") << dir;
    EXPECT_FALSE(lookup.found) << dir;
  }
  // Read-only means not written, not "not there": the list is read.
  CounterLookup lookup = FindRDC(area.fs, "FILE.ZIP", read_only);
  EXPECT_EQ(lookup.text, "1");
  EXPECT_TRUE(lookup.found);
  // A list that is there but cannot be opened is an error, not "n/a".
  area.fs.SetFaultHook(testing::FailNth(1, EIO, platform::FsOp::Open));
  // The fault hook is set last because the lookups above go through the same area.fs and would
  // otherwise meet the injected EIO.
  EXPECT_THROW(FindRDC(area.fs, "FILE.ZIP", read_only), platform::IoError);
}

// The lower-case list is tried alone first. Then the upper-case name is written into the same
// directory, and the counters 5 and 6 tell which list was read.
TEST(FindRDC, FindsTheListWithoutRegardToCase) {
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, "files.rdc", RdcRecord("FILE.ZIP", 5));
  EXPECT_EQ(FindRDC(area.fs, "FILE.ZIP", dir).text, "5");
  area.Write(dir, "FILES.RDC", RdcRecord("FILE.ZIP", 6));
  EXPECT_EQ(FindRDC(area.fs, "FILE.ZIP", dir).text, "6") << "the exact name wins";
}

// The list is 200001 records long, about 3.2 MB. F123456 starts at byte 123456 * 16 = 1975296 and
// LAST.ZIP at byte 3200000, so a lookup that stopped after a first block, or lost the record grid
// between blocks, would miss them.
TEST(FindRDC, FindsRecordsFarIntoALargeList) {
  TestArea area;
  const std::string dir = area.Dir("area");
  std::string list;
  for (int i = 0; i < 200000; ++i) list += RdcRecord(std::string("F").append(std::to_string(i)), i);
  list += RdcRecord("LAST.ZIP", 77);
  area.Write(dir, "FILES.RDC", list);
  EXPECT_EQ(FindRDC(area.fs, "last.zip", dir).text, "77");
  EXPECT_EQ(FindRDC(area.fs, "F123456", dir).text, "123456");
}

// ---------------------------------------------------------------------------
// CopyRDC

// The target's FILES.RDC once the record of `name` went over as a copy takes
// it: the first record of the source (FindFirstRecords) written by CopyRDC,
// appended to the list, or, where the list ends in a fragment, the whole list
// that CopyRDC wrote in its place. Where no record went, the list is as it was
// (or still missing).
std::optional<std::string> CopiedRecord(TestArea& area, const std::string& source,
                                        const std::string& target, const std::string& name) {
  platform::OpenResult from = area.fs.OpenForReading(platform::JoinPath(source, "FILES.RDC"));
  EXPECT_TRUE(from.ok());
  const std::optional<std::string> before = area.Read(target, "FILES.RDC");
  const std::optional<RDCRecord> record = FindFirstRecords(from.file, {name}).front();
  if (!record) return before;
  platform::OpenResult to = area.fs.OpenForReading(platform::JoinPath(target, "FILES.RDC"));
  const bool whole = to.ok() && to.file.Size() % kRecordSize != 0;
  const std::string written = testing::WrittenBy(
      area, [&](platform::BufferedWriter& out) { CopyRDC({*record}, to.file, whole, out); });
  return whole ? written : before.value_or("") + written;
}

// A copy of the file FILE.ZIP with its record, as the click found it, and no entry.
transfer::TransferResult CopyWithRecord(TestArea& area, const std::string& source,
                                        const std::string& target) {
  if (!area.Exists(source, "FILE.ZIP")) area.Write(source, "FILE.ZIP", "data");
  transfer::TransferRequest request;
  request.name = "FILE.ZIP";
  request.source_dir = source;
  request.target_dir = target;
  request.found = transfer::CatalogueFlags{false, true};
  return transfer::TransferFile(area.fs, area.settings, request);
}

struct CopyCase {
  const char* what;
  std::string source;
  std::optional<std::string> target;  // nothing: the target has no list
  std::string name;
  // Nothing means that the target must still have no list afterwards, which is not the same as an
  // empty one.
  std::optional<std::string> expected;
};

class CopyRdcTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(CopyRdcTest, AppendsTheFirstRecord) {
  const CopyCase& c = GetParam();
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.Write(source, "FILES.RDC", c.source);
  if (c.target) area.Write(target, "FILES.RDC", *c.target);
  EXPECT_EQ(CopiedRecord(area, source, target, c.name), c.expected) << c.what;
  EXPECT_EQ(*area.Read(source, "FILES.RDC"), c.source);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyRdcTest,
    ::testing::Values(
        CopyCase{"creates a list of one record",
                 RdcRecord("OTHER", 1) + RdcRecord("README.TXT", 42), std::nullopt, "readme.txt",
                 RdcRecord("README.TXT", 42)},
        CopyCase{"appends a duplicate", RdcRecord("README.TXT", 42), RdcRecord("README.TXT", 3),
                 "readme.txt", RdcRecord("README.TXT", 3) + RdcRecord("README.TXT", 42)},
        CopyCase{"copies the first of two", RdcRecord("FILE.ZIP", 1) + RdcRecord("FILE.ZIP", 2),
                 RdcRecord("A", 0), "FILE.ZIP", RdcRecord("A", 0) + RdcRecord("FILE.ZIP", 1)},
        CopyCase{"the record goes unchanged", std::string("FILE.ZIP\0\0\0\0\x01\x02\x03\x04", 16),
                 std::nullopt, "file.zip", std::string("FILE.ZIP\0\0\0\0\x01\x02\x03\x04", 16)},
        CopyCase{"into an empty list", RdcRecord("FILE.ZIP", 1), "", "FILE.ZIP",
                 RdcRecord("FILE.ZIP", 1)},
        CopyCase{"in front of the target's fragment", RdcRecord("FILE.ZIP", 1),
                 RdcRecord("A", 5) + "frag", "FILE.ZIP",
                 RdcRecord("A", 5) + RdcRecord("FILE.ZIP", 1) + "frag"},
        CopyCase{"in front of a fragment that is the whole target", RdcRecord("FILE.ZIP", 1),
                 "0123456789abcde", "FILE.ZIP", RdcRecord("FILE.ZIP", 1) + "0123456789abcde"},
        CopyCase{"the source's fragment is ignored",
                 RdcRecord("A", 1) + std::string("FILE.ZIP\0\0\0\0", 12), std::nullopt, "FILE.ZIP",
                 std::nullopt},
        CopyCase{"no record: nothing is written", RdcRecord("OTHER", 1), RdcRecord("A", 0),
                 "FILE.ZIP", RdcRecord("A", 0)},
        CopyCase{"no record: no list is created", RdcRecord("OTHER", 1), std::nullopt, "FILE.ZIP",
                 std::nullopt},
        CopyCase{"13 characters: nothing is written", RdcRecord("FILENAME.EXTX", 1), std::nullopt,
                 "FILENAME.EXTX", std::nullopt},
        CopyCase{"12 characters", RdcRecord("FILENAME.EXT", 12), std::nullopt, "filename.ext",
                 RdcRecord("FILENAME.EXT", 12)},
        CopyCase{"empty source list", "", std::nullopt, "FILE.ZIP", std::nullopt}),
    testing::NamedBy(&CopyCase::what));

// A copy whose click found a record but whose source list is gone is refused
// with CRDC-1, and no target list is made.
TEST(CopyRDC, ReportsCrdc1WhenTheSourceListCannotBeOpened) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  const transfer::TransferResult result = CopyWithRecord(area, source, target);
  EXPECT_EQ(result.outcome, transfer::TransferOutcome::kRefused);
  EXPECT_EQ(result.upper.lines,
            std::vector<std::string>{messages::FileAccessProblem(messages::Location::CRDC1)});
  EXPECT_FALSE(area.Exists(target, "FILES.RDC"));
  EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
}

TEST(CopyRDC, CreatesTheTargetUnderTheUpperCaseNameOrAppendsToTheOneFound) {
  TestArea area;
  const std::string source = area.Dir("source");
  area.WriteFilesRdc(source, {RdcRecord("FILE.ZIP", 1)});
  const std::string fresh = area.Dir("fresh");
  ASSERT_TRUE(CopyWithRecord(area, source, fresh).ok());
  EXPECT_EQ(testing::SortedNames(area, fresh), (std::vector<std::string>{"FILE.ZIP", "FILES.RDC"}));
  EXPECT_EQ(*area.Read(fresh, "FILES.RDC"), RdcRecord("FILE.ZIP", 1));

  const std::string lower = area.Dir("lower");
  area.Write(lower, "files.rdc", RdcRecord("A", 0));
  ASSERT_TRUE(CopyWithRecord(area, source, lower).ok());
  EXPECT_EQ(testing::SortedNames(area, lower), (std::vector<std::string>{"FILE.ZIP", "files.rdc"}));
  EXPECT_EQ(*area.Read(lower, "files.rdc"), RdcRecord("A", 0) + RdcRecord("FILE.ZIP", 1));
}

TEST(CopyRDC, ReadOnlyTargetIsRefusedAndStaysAsItIs) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesRdc(source, {RdcRecord("FILE.ZIP", 1)});
  MakeReadOnly(area.WriteFilesRdc(target, {RdcRecord("A", 0)}));
  EXPECT_EQ(CopyWithRecord(area, source, target).outcome, transfer::TransferOutcome::kRefused);
  EXPECT_EQ(*area.Read(target, "FILES.RDC"), RdcRecord("A", 0));
  EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
}

TEST(CopyRDC, FailedWriteRaisesAndLeavesTheTargetAsItWas) {
  TestArea area;
  const std::string source = area.Dir("source");
  const std::string target = area.Dir("target");
  area.WriteFilesRdc(source, {RdcRecord("FILE.ZIP", 1)});
  area.WriteFilesRdc(target, {RdcRecord("A", 0)});
  area.Write(source, "FILE.ZIP", "data");
  area.fs.SetFaultHook(FailNth(1, EIO, FsOp::Write, "/FILES.RDC"));
  try {
    CopyWithRecord(area, source, target);
    ADD_FAILURE() << "no error raised";
  } catch (const IoError& error) {
    EXPECT_EQ(error.path(), platform::JoinPath(target, "FILES.RDC"));
    EXPECT_EQ(error.error_number(), EIO);
  }
  area.fs.SetFaultHook(nullptr);
  EXPECT_EQ(*area.Read(target, "FILES.RDC"), RdcRecord("A", 0));
  EXPECT_FALSE(area.Exists(target, "FILE.ZIP"));
}

// ---------------------------------------------------------------------------
// DelRDC

struct DelCase {
  const char* what;
  std::string list;
  std::string name;
  // A plain string, not an optional: the list file must still exist after its last record is gone,
  // with a length of 0.
  std::string expected;
};

class DelRdcTest : public ::testing::TestWithParam<DelCase> {};

// The list a removal of the records of `name` writes, from the list as it stands.
std::string WithoutRecords(TestArea& area, const std::string& dir, const std::string& name) {
  platform::OpenResult list = area.fs.OpenForReading(platform::JoinPath(dir, "FILES.RDC"));
  EXPECT_TRUE(list.ok());
  return testing::WrittenBy(area,
                            [&](platform::BufferedWriter& out) { DelRDC(list.file, {name}, out); });
}

TEST_P(DelRdcTest, RemovesEveryRecordOfTheFile) {
  const DelCase& c = GetParam();
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, "FILES.RDC", c.list);
  EXPECT_EQ(WithoutRecords(area, dir, c.name), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DelRdcTest,
    ::testing::Values(
        DelCase{"lower-case name",
                RdcRecord("A", 1) + RdcRecord("README.TXT", 2) + RdcRecord("B", 3), "readme.txt",
                RdcRecord("A", 1) + RdcRecord("B", 3)},
        DelCase{"every match goes, the rest keeps its order",
                RdcRecord("FILE.ZIP", 1) + RdcRecord("C", 2) + RdcRecord("FILE.ZIP", 3) +
                    RdcRecord("A", 4) + RdcRecord("FILE.ZIP", 5) + RdcRecord("B", 6),
                "FILE.ZIP", RdcRecord("C", 2) + RdcRecord("A", 4) + RdcRecord("B", 6)},
        DelCase{"the last record leaves an empty list", RdcRecord("FILE.ZIP", 1), "FILE.ZIP", ""},
        DelCase{"an empty list stays empty", "", "FILE.ZIP", ""},
        DelCase{"no record: the list stays the same", RdcRecord("A", 1) + RdcRecord("B", 2),
                "FILE.ZIP", RdcRecord("A", 1) + RdcRecord("B", 2)},
        DelCase{"13 characters: the list stays the same", RdcRecord("FILENAME.EXTX", 1),
                "FILENAME.EXTX", RdcRecord("FILENAME.EXTX", 1)},
        DelCase{"12 characters", RdcRecord("FILENAME.EXT", 1) + RdcRecord("A", 2), "filename.ext",
                RdcRecord("A", 2)},
        DelCase{"space-padded records stay", RdcRecord("FILE.ZIP", 1, ' '), "FILE.ZIP",
                RdcRecord("FILE.ZIP", 1, ' ')},
        DelCase{"the empty name removes nothing", RdcRecord("", 1), "", RdcRecord("", 1)},
        DelCase{"the fragment is written back at the end",
                RdcRecord("FILE.ZIP", 1) + RdcRecord("A", 2) + std::string("FILE.ZIP\0\0\0", 11),
                "FILE.ZIP", RdcRecord("A", 2) + std::string("FILE.ZIP\0\0\0", 11)},
        DelCase{"a fragment alone stays", "abc", "FILE.ZIP", "abc"}),
    testing::NamedBy(&DelCase::what));

TEST(DelRDC, KeepsEveryOtherRecordOfALargeList) {
  TestArea area;
  const std::string dir = area.Dir("area");
  std::string list, expected;
  for (int i = 0; i < 100000; ++i) {
    std::string record =
        RdcRecord(i % 3 == 0 ? "GONE.ZIP" : std::string("F").append(std::to_string(i)), i);
    list += record;
    if (i % 3 != 0) expected += record;
  }
  list += "tail";
  expected += "tail";
  area.Write(dir, "FILES.RDC", list);
  EXPECT_TRUE(WithoutRecords(area, dir, "gone.zip") == expected);
}

}  // namespace
}  // namespace dorventa::catalog

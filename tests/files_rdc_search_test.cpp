// The counter lookup and the record removal on lists of every length around the
// places where the search changes its pace: the groups of records it tests at
// once, and the end of its read buffer. Next to each record of the file stand
// near misses, names that agree in the first eight bytes or all but the last,
// so a test that looks at part of the name only shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "catalog/files_rdc.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::catalog {
namespace {

using testing::RdcRecord;
using testing::TestArea;

const std::string kName = "FILENAME.ZIP";  // twelve bytes: no NUL in the key
const std::vector<std::string> kNearMisses = {
    "FILENAME.ZIX",
    "FILENAMEXZIP",
    "FILENAME",
    "FILENAME.ZI",
    RdcRecord("FILENAME.ZI", 0, ' ').substr(0, 12),
    "filename.zip"};  // stored in lower case: no record of the file

// The list rewritten as a removal of the file writes it (DelRDC).
void RewriteWithoutTheFile(TestArea& area, const std::string& dir) {
  platform::OpenResult list = area.fs.OpenForReading(platform::JoinPath(dir, "FILES.RDC"));
  ASSERT_TRUE(list.ok());
  const std::string kept = testing::WrittenBy(
      area, [&](platform::BufferedWriter& out) { DelRDC(list.file, {kName}, out); });
  list.file.Close();
  area.Write(dir, "FILES.RDC", kept);
}

struct List {
  std::string bytes;
  std::vector<std::size_t> matches;  // record numbers of the file's records
};

// `count` records; the file's own at the given numbers, a near miss in front of
// and behind each of them, plain other names elsewhere.
List Build(std::size_t count, const std::vector<std::size_t>& at, const std::string& fragment) {
  List list;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = "OTHER" + std::to_string(i);
    for (std::size_t m : at) {
      if (i + 1 == m || i == m + 1) name = kNearMisses[i % kNearMisses.size()];
    }
    for (std::size_t m : at) {
      if (i == m) {
        name = kName;
        list.matches.push_back(i);
      }
    }
    list.bytes += RdcRecord(name, static_cast<std::int32_t>(1000 + i));
  }
  list.bytes += fragment;
  return list;
}

TEST(RecordSearch, FindsAndRemovesTheFilesRecordsWhereverTheyStand) {
  const std::size_t buffer_records = 128 * 1024 / kRecordSize;
  const std::vector<std::size_t> counts = {1,
                                           2,
                                           3,
                                           4,
                                           5,
                                           7,
                                           8,
                                           9,
                                           13,
                                           buffer_records - 1,
                                           buffer_records,
                                           buffer_records + 1,
                                           buffer_records + 6};
  for (std::size_t count : counts) {
    for (std::size_t first :
         {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{3}, count / 2, count - 1}) {
      if (first >= count) continue;
      std::vector<std::size_t> at = {first};
      if (first + 5 < count)
        at.push_back(first + 5);  // a second record, in another place of its group
      if (count > 8) at.push_back(count - 1);
      for (const std::string& fragment : {std::string(), std::string("frag")}) {
        const List list = Build(count, at, fragment);
        const std::string where = "count " + std::to_string(count) + ", first at " +
                                  std::to_string(first) + ", fragment " +
                                  std::to_string(fragment.size());
        TestArea area;
        const std::string dir = area.Dir("area");
        area.Write(dir, "FILES.RDC", list.bytes);

        CounterLookup found = FindRDC(area.fs, kName, dir);
        EXPECT_TRUE(found.found) << where;
        EXPECT_EQ(found.text, std::to_string(1000 + list.matches.front()))
            << where << ": the first record counts";

        std::string expected;
        for (std::size_t i = 0; i < count; ++i) {
          bool match = false;
          for (std::size_t m : list.matches) match = match || m == i;
          if (!match) expected += list.bytes.substr(i * kRecordSize, kRecordSize);
        }
        expected += fragment;
        RewriteWithoutTheFile(area, dir);
        EXPECT_TRUE(*area.Read(dir, "FILES.RDC") == expected)
            << where << ": every record of the file goes, no other";

        CounterLookup gone = FindRDC(area.fs, kName, dir);
        EXPECT_FALSE(gone.found) << where;
        EXPECT_EQ(gone.text, "n/f") << where;
      }
    }
  }
}

TEST(RecordSearch, NearMissesAloneAreNoRecordOfTheFile) {
  std::string bytes;
  for (std::size_t i = 0; i < 40; ++i) bytes += RdcRecord(kNearMisses[i % kNearMisses.size()], 7);
  TestArea area;
  const std::string dir = area.Dir("area");
  area.Write(dir, "FILES.RDC", bytes);
  EXPECT_EQ(FindRDC(area.fs, kName, dir).text, "n/f");
  RewriteWithoutTheFile(area, dir);
  EXPECT_TRUE(*area.Read(dir, "FILES.RDC") == bytes);
}

}  // namespace
}  // namespace dorventa::catalog

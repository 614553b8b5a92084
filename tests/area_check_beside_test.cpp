// Where the file layer allows it, the check reads FILES.BBS while another
// thread lists the directory. The report is the same as when the listing comes
// first, whichever thread is done first: the same findings in the same order,
// the same counts, the same failure.

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "check/area_check.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::testing {
namespace {

using namespace std::string_literals;

// Everything an area's report says, one line per finding.
void DumpArea(std::ostream& out, const check::AreaReport& r) {
  out << "area " << r.dir << ": files " << r.files << ", entries " << r.entries << ", records "
      << r.records << ", lines " << r.lines << ", lists " << r.has_bbs << r.has_rdc << "\ncounts";
  for (std::uint64_t count : r.counts) out << ' ' << count;
  out << '\n';
  for (const check::Finding& f : r.findings) {
    out << check::FindingKey(f.kind) << " | " << f.list << " | " << f.name << " | " << f.file
        << " | " << f.line << " | " << f.first_line << " | " << f.text << " | " << f.count << " | "
        << f.mendable;
    for (const std::string& sample : f.samples) out << " | sample " << sample;
    out << '\n';
  }
}

std::string Dump(const check::CheckReport& report) {
  std::ostringstream out;
  for (const check::AreaReport& area : report.areas) DumpArea(out, area);
  for (const check::Finding& f : report.across) {
    out << "across " << f.name << " | " << f.file << " | " << f.count;
    for (const check::Presence& p : f.areas)
      out << " | " << p.dir << ' ' << p.name << ' ' << p.size << ' ' << p.entry << p.record;
    out << '\n';
  }
  return out.str();
}

// A fault hook that may be asked from any thread: it fails the operations of
// the given kinds on the given paths, and counts the listings asked for off the
// thread that made it.
struct SideHook {
  std::vector<std::pair<platform::FsOp, std::string>> failing;
  std::thread::id main = std::this_thread::get_id();
  std::shared_ptr<std::atomic<int>> listed_beside = std::make_shared<std::atomic<int>>(0);

  int operator()(platform::FsOp op, const std::string& path) const {
    if (op == platform::FsOp::List && std::this_thread::get_id() != main) ++*listed_beside;
    for (const auto& [failing_op, failing_path] : failing) {
      if (op == failing_op && path == failing_path) return EIO;
    }
    return 0;
  }
};

// The report, or the failure that ended the check. One area is checked
// alone (CheckArea: no locks taken before), more together.
std::string Outcome(platform::FileSystem& fs, const std::vector<std::string>& dirs,
                    const check::CheckOptions& options) {
  try {
    if (dirs.size() == 1) {
      std::ostringstream out;
      DumpArea(out, check::CheckArea(fs, dirs.front(), options));
      return out.str();
    }
    return Dump(check::CheckAreas(fs, dirs, options));
  } catch (const platform::IoError& e) {
    return "failed: "s + e.what();
  }
}

struct BothWays {
  std::string listing_first;
  std::string beside;
  int listed_beside = 0;  // listings of the second run made on another thread
};

// Checks the areas with the listing first (a fault hook that watches the order
// of the calls keeps everything on one thread), then with the list read beside
// the listing, each on a file layer of its own of type Fs.
template <typename Fs = platform::RealFileSystem>
BothWays CheckBothWays(const std::vector<std::string>& dirs, const check::CheckOptions& options,
                       const SideHook& hook = {}) {
  Fs in_order;
  in_order.SetFaultHook(hook);
  EXPECT_FALSE(in_order.AllowsConcurrentQueries());
  Fs side;
  const SideHook watch{hook.failing};
  side.SetFaultHookForAnyThread(watch);
  EXPECT_TRUE(side.AllowsConcurrentQueries());
  BothWays both;
  both.listing_first = Outcome(in_order, dirs, options);
  both.beside = Outcome(side, dirs, options);
  both.listed_beside = *watch.listed_beside;
  return both;
}

// The disk, read one entry to a run: the names are taken in while the
// directory is still being read, whatever its size.
class OneByOneFileSystem : public platform::RealFileSystem {
 public:
  int ListEntriesInRuns(
      const std::string& dir, std::size_t run,
      const std::function<void(std::vector<platform::DirectoryEntry>&)>& take) override {
    (void)run;
    return RealFileSystem::ListEntriesInRuns(dir, 1, take);
  }
};

// The disk, where reading a directory fails after its first three entries
// (readdir answers EIO), the runs before handed over.
class FailingMidwayFileSystem : public platform::RealFileSystem {
 public:
  std::vector<platform::DirectoryEntry> ListEntries(const std::string& dir, int* error) override {
    (void)dir;
    if (error != nullptr) *error = EIO;
    return {};
  }
  int ListEntriesInRuns(
      const std::string& dir, std::size_t run,
      const std::function<void(std::vector<platform::DirectoryEntry>&)>& take) override {
    (void)run;
    int handed = 0;
    RealFileSystem::ListEntriesInRuns(dir, 1, [&](std::vector<platform::DirectoryEntry>& one) {
      if (++handed <= 3) take(one);
    });
    return EIO;
  }
};

check::CheckOptions Options(std::size_t waiting_bytes, std::size_t listed = 50) {
  check::CheckOptions options;
  options.prefix = "   +";
  options.waiting_entry_bytes = waiting_bytes;
  options.listed_per_kind = listed;
  return options;
}

// An area with something of every kind that the listing or the list shows, in
// entry lines all through the list, so that some come before and some after
// any bound of the lines that wait for the names. Its list is `list_name`.
std::string WriteEveryKind(TestArea& area, const std::string& area_name,
                           const std::string& list_name = "FILES.BBS") {
  const std::string dir = area.Dir(area_name);
  area.WriteFiles(dir, {"A.ZIP", "B.ZIP", "C.ZIP", "D.ZIP", "E.ZIP", "LONGER-THAN-12.ZIP",
                        "SPACE NAME.ZIP", "F\xC3\xBCR.ZIP", ".dorventa-FILES.BBS.Ab3xQz"});
  area.Dir(area_name + "/subdir");
  EXPECT_EQ(::symlink("A.ZIP", platform::JoinPath(dir, "LINK.ZIP").c_str()), 0);
  std::vector<std::string> lines = {
      "A.ZIP        One",
      "   +more of it",
      "      | another prefix",
      "GONE.ZIP     no file",
      "a.zip        the first again",
      "B.ZIP Short",
      "SPACE        the first word of a name with a blank",
      "C.ZIP        " + std::string(300, 'x'),
      "D.ZIP        Bell\x07",
      "--- a separator, no entry",
      "GONE.ZIP     again without a file",
      "E.ZIP        F\xC3\xBCr alle",
  };
  for (int i = 0; i < 30; ++i) {
    const std::string name = "F" + std::to_string(i) + ".ZIP";
    lines.push_back(name + std::string(13 - name.size(), ' ') + "late " + std::to_string(i));
    if (i % 3 == 0) area.Write(dir, name, "file " + name);
    if (i % 7 == 0)
      lines.push_back("C.ZIP        " + std::string(static_cast<std::size_t>(260 + i), 'y'));
  }
  lines.push_back("b.zip        at the end, once more");
  std::string bytes;
  for (const std::string& line : lines) bytes += CrLf({line});
  bytes +=
      "LINK.ZIP     ends in LF\nF1.ZIP       ends at the Ctrl-Z\x1A"
      "behind";
  area.Write(dir, list_name, bytes);
  area.WriteFilesRdc(dir, {RdcRecord("A.ZIP", 1), RdcRecord("GONE.ZIP", 2), RdcRecord("A.ZIP", 3)});
  area.Write(dir, "FILESNEW.BBS", CrLf({"A.ZIP        One", "NEW.ZIP      more"}));
  return dir;
}

struct Bound {
  const char* name;
  std::size_t waiting_bytes;
  std::size_t listed;
};

class CheckBesideListing : public ::testing::TestWithParam<Bound> {};

TEST_P(CheckBesideListing, TheReportIsTheSameAsWithTheListingFirst) {
  TestArea area;
  const std::string a = WriteEveryKind(area, "a");
  const std::string b = area.Dir("b");
  area.WriteFiles(b, {"A.ZIP", "F3.ZIP"});  // files in both areas
  area.WriteFilesBbs(b, CrLf({"A.ZIP        One", "B.ZIP        Two"}));

  const check::CheckOptions options = Options(GetParam().waiting_bytes, GetParam().listed);
  const BothWays both = CheckBothWays({a, b}, options);
  EXPECT_EQ(both.beside, both.listing_first);
  EXPECT_EQ(both.listed_beside, 2);  // each area's listing on the other thread
  const BothWays by_runs = CheckBothWays<OneByOneFileSystem>({a, b}, options);
  EXPECT_EQ(by_runs.beside, both.listing_first);
  EXPECT_EQ(by_runs.listing_first, both.listing_first);
  // The area shows what it is to show.
  for (const char* key :
       {"file-without-entry", "entry-without-file", "duplicate-entry", "record-without-file",
        "duplicate-record", "stale-temporary", "leftover-list", "prefix-mismatch",
        "description-before-column-14", "line-too-long", "line-without-crlf", "bytes-after-ctrl-z",
        "utf8-text", "control-characters", "link", "name-too-long-for-record"}) {
    EXPECT_NE(both.listing_first.find("\n"s + key + " |"), std::string::npos) << key;
  }
  EXPECT_NE(both.listing_first.find("across A.ZIP"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Bounds, CheckBesideListing,
                         ::testing::Values(Bound{"nothing_waits", 0, 50},
                                           Bound{"two_lines_wait", 2 * (24 + 8), 50},
                                           Bound{"half_the_lines_wait", 20 * (24 + 8), 50},
                                           Bound{"every_line_waits", std::size_t{8} << 20, 50},
                                           Bound{"few_listed_per_kind", 10 * (24 + 8), 2}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The disk as a file system that ignores case (FAT) shows it: a name that is
// not there opens the file whose name differs from it only in case.
class CaseBlindFileSystem : public platform::RealFileSystem {
 public:
  platform::OpenResult OpenForReading(const std::string& path) override {
    platform::OpenResult opened = RealFileSystem::OpenForReading(path);
    if (opened.error != ENOENT) return opened;
    const std::size_t slash = path.rfind('/');
    const std::string dir = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    for (const std::string& other : ListNames(dir)) {
      if (other.size() == name.size() &&
          std::equal(other.begin(), other.end(), name.begin(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) ==
                   std::toupper(static_cast<unsigned char>(y));
          })) {
        return RealFileSystem::OpenForReading(platform::JoinPath(dir, other));
      }
    }
    return opened;
  }
};

TEST(CheckBesideListingNames, AListOpenedInAnotherCaseIsNamedAsTheListingNamesIt) {
  TestArea area;
  const std::string dir = WriteEveryKind(area, "area", "files.bbs");
  for (const std::size_t bound : {std::size_t{0}, std::size_t{64}, std::size_t{8} << 20}) {
    const BothWays both = CheckBothWays<CaseBlindFileSystem>({dir}, Options(bound));
    EXPECT_EQ(both.beside, both.listing_first) << bound;
    EXPECT_EQ(both.listed_beside, 1);
    EXPECT_NE(both.beside.find("duplicate-entry | files.bbs | "), std::string::npos);
    EXPECT_EQ(both.beside.find("| FILES.BBS |"), std::string::npos) << both.beside;
  }
}

TEST(CheckBesideListingNames, TheExactNameIsTheListBesideAnotherCase) {
  TestArea area;
  const std::string dir = WriteEveryKind(area, "area");
  area.Write(dir, "Files.bbs", CrLf({"NOTHING.ZIP  from the other list"}));
  const BothWays both = CheckBothWays({dir}, Options(64));
  EXPECT_EQ(both.beside, both.listing_first);
  EXPECT_EQ(both.beside.find("NOTHING.ZIP"), std::string::npos);
}

// A failure of the listing, of the list or of both ends the check the same way:
// the listing's failure is the one told, as when it comes first.
struct Fault {
  const char* name;
  std::vector<std::pair<platform::FsOp, std::string>> failing;  // names in the area
  const char* told;                                             // the failed operation
  int listed_beside;  // listings on the other thread: none where the list cannot be opened
};

class CheckBesideListingFaults : public ::testing::TestWithParam<Fault> {};

TEST_P(CheckBesideListingFaults, EndTheCheckAsWithTheListingFirst) {
  TestArea area;
  const std::string dir = WriteEveryKind(area, "area");
  SideHook hook;
  for (const auto& [op, name] : GetParam().failing)
    hook.failing.emplace_back(op, name.empty() ? dir : platform::JoinPath(dir, name));
  for (const std::size_t bound : {std::size_t{0}, std::size_t{64}, std::size_t{8} << 20}) {
    const BothWays both = CheckBothWays({dir}, Options(bound), hook);
    EXPECT_EQ(both.beside, both.listing_first) << bound;
    EXPECT_TRUE(both.beside.starts_with("failed: "s + GetParam().told)) << both.beside;
    EXPECT_EQ(both.listed_beside, GetParam().listed_beside);
  }
}

TEST(CheckBesideListingFaults, AListingThatFailsMidwayEndsTheCheckAsWithTheListingFirst) {
  TestArea area;
  const std::string dir = WriteEveryKind(area, "area");
  for (const std::size_t bound : {std::size_t{0}, std::size_t{64}, std::size_t{8} << 20}) {
    const BothWays both = CheckBothWays<FailingMidwayFileSystem>({dir}, Options(bound));
    EXPECT_EQ(both.beside, both.listing_first) << bound;
    EXPECT_TRUE(both.beside.starts_with("failed: list '" + dir + "'")) << both.beside;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CheckBesideListingFaults,
    ::testing::Values(Fault{"listing", {{platform::FsOp::List, ""}}, "list", 1},
                      Fault{"reading_the_list", {{platform::FsOp::Read, "FILES.BBS"}}, "read", 1},
                      Fault{"opening_the_list", {{platform::FsOp::Open, "FILES.BBS"}}, "open", 0},
                      Fault{"listing_and_reading",
                            {{platform::FsOp::List, ""}, {platform::FsOp::Read, "FILES.BBS"}},
                            "list",
                            1}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(FaultHooks, OnlyAHookThatWatchesTheOrderKeepsQueriesOnOneThread) {
  platform::RealFileSystem fs;
  EXPECT_TRUE(fs.AllowsConcurrentQueries());
  fs.SetFaultHook([](platform::FsOp, const std::string&) { return 0; });
  EXPECT_FALSE(fs.AllowsConcurrentQueries());
  fs.SetFaultHookForAnyThread([](platform::FsOp, const std::string&) { return 0; });
  EXPECT_TRUE(fs.AllowsConcurrentQueries());
  fs.SetFaultHook([](platform::FsOp, const std::string&) { return 0; });
  EXPECT_FALSE(fs.AllowsConcurrentQueries());
  fs.SetFaultHook(nullptr);
  EXPECT_TRUE(fs.AllowsConcurrentQueries());
}

}  // namespace
}  // namespace dorventa::testing

// What a move's catalogue locks cost: the four lists a move between two areas
// changes (FILES.BBS and FILES.RDC of each), locked as the move locks them
// (transfer::LockLists: a board's locks on each list in path order, then the
// look whether the name still names the open list) and let go again; and one
// FileSystem::LockCatalogue call alone. bench/compare.sh sets the figure
// against the time of the whole move.
//
// The areas are those of $DORVENTA_LOCK_AREAS ("FROM:TO"), as compare.sh sets
// it to the areas of its move; without it, two small areas in a temporary
// folder under $TMPDIR or /tmp.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "transfer/list_checks.h"

namespace {

namespace fs = std::filesystem;
using namespace dorventa;

class Areas {
 public:
  static Areas& Get() {
    static Areas areas;
    return areas;
  }
  Areas(const Areas&) = delete;
  Areas& operator=(const Areas&) = delete;
  ~Areas() {
    std::error_code ignored;
    if (!scratch.empty()) fs::remove_all(scratch, ignored);
  }

  std::string from;
  std::string to;

 private:
  Areas() {
    if (const char* given = std::getenv("DORVENTA_LOCK_AREAS");
        given != nullptr && *given != '\0') {
      const std::string both = given;
      const std::size_t colon = both.find(':');
      if (colon == std::string::npos)
        throw std::runtime_error("DORVENTA_LOCK_AREAS is not FROM:TO");
      from = both.substr(0, colon);
      to = both.substr(colon + 1);
      return;
    }
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/dorventa-locks-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    scratch = pattern;
    from = (scratch / "from").string();
    to = (scratch / "to").string();
    for (const std::string& dir : {from, to}) {
      fs::create_directory(dir);
      std::ofstream(dir + "/FILES.BBS", std::ios::binary) << "SOME.ZIP     a file\r\n";
      std::ofstream(dir + "/FILES.RDC", std::ios::binary)
          << std::string("SOME.ZIP\0\0\0\0\1\0\0\0", 16);
    }
  }

  fs::path scratch;
};

// The lists as a move finds them before it locks: open for writing.
std::vector<transfer::ListState> OpenLists(platform::FileSystem& fs, benchmark::State& state) {
  std::vector<transfer::ListState> lists(4);
  std::size_t i = 0;
  for (const std::string& dir : {Areas::Get().from, Areas::Get().to}) {
    for (const char* name : {"FILES.BBS", "FILES.RDC"}) {
      if (auto refusal = transfer::CheckList(fs, dir, name, true, false, lists[i++])) {
        state.SkipWithError((refusal->path + ": " + refusal->line).c_str());
        return {};
      }
    }
  }
  return lists;
}

void MoveLocks(benchmark::State& state) {
  platform::FileSystem& fs = platform::DefaultFileSystem();
  std::vector<transfer::ListState> lists = OpenLists(fs, state);
  if (lists.empty()) return;
  std::vector<transfer::ListState*> pointers;
  for (transfer::ListState& list : lists) pointers.push_back(&list);
  for (auto _ : state) {
    transfer::ListLocks locks;  // let go at the end of the turn, as at the end of a move
    if (auto refusal = transfer::LockLists(fs, pointers, locks)) {
      state.SkipWithError((refusal->path + ": " + refusal->line).c_str());
      break;
    }
    benchmark::DoNotOptimize(locks.held.data());
  }
}
BENCHMARK(MoveLocks)->Unit(benchmark::kMicrosecond);

void LockCatalogue(benchmark::State& state) {
  platform::FileSystem& fs = platform::DefaultFileSystem();
  const std::string path = Areas::Get().from + "/FILES.BBS";
  for (auto _ : state) {
    platform::LockedCatalogue locked = fs.LockCatalogue(path, true);
    if (locked.error != 0 || !locked.lock.held()) {
      state.SkipWithError(("no lock on " + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(&locked);
  }
}
BENCHMARK(LockCatalogue)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

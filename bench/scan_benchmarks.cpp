// Micro-benchmarks of the scan loops: the line-break search, the description
// lookup, the record search and the rewrites. Each reports the bytes of the list
// it went through per second.
//
// The lists lie in $DORVENTA_BENCH_DIR, else in /dev/shm when it is there, else
// in $TMPDIR or /tmp. On a memory file system the flushes of the rewrites cost
// nothing, so the numbers show the loops, not the disk.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench_data.h"
#include "catalog/bbs_reader.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "platform/buffered.h"
#include "platform/file_system.h"

namespace {

namespace fs = std::filesystem;
using namespace dorventa;

constexpr std::uint64_t kBbsEntries = 224'000;  // about 32 MB, the shape of the 100 MB list
constexpr std::uint64_t kBbsBytes = 32ULL << 20;
constexpr std::uint64_t kRdcRecords = 1'000'000;  // 16 MB

fs::path BaseDirectory() {
  if (const char* dir = std::getenv("DORVENTA_BENCH_DIR"); dir != nullptr && *dir != '\0')
    return dir;
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  if (const char* dir = std::getenv("TMPDIR"); dir != nullptr && *dir != '\0') return dir;
  return "/tmp";
}

// The lists, written once per run into a fresh directory that goes with the program.
class Lists {
 public:
  static Lists& Get() {
    static Lists lists;
    return lists;
  }

  fs::path root;
  fs::path area;        // FILES.BBS and FILES.RDC, read by the lookups
  fs::path bbs_master;  // the pristine lists the rewrites start from
  fs::path rdc_master;
  fs::path target_area;  // the copy's target, without lists
  std::string bbs_name;
  std::string rdc_name;
  std::uint64_t bbs_size = 0;
  std::uint64_t rdc_size = 0;
  std::string prefix = bench::kPrefix;

  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;
  ~Lists() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

 private:
  Lists() {
    std::string pattern = (BaseDirectory() / "dorventa-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create " + pattern);
    root = pattern;
    area = root / "area";
    target_area = root / "target";
    fs::create_directories(area);
    fs::create_directories(target_area);
    bbs_master = root / "FILES.BBS.master";
    rdc_master = root / "FILES.RDC.master";
    bbs_name = bench::WriteBbsList(bbs_master.string(), kBbsEntries, kBbsBytes);
    rdc_name = bench::WriteRdcList(rdc_master.string(), kRdcRecords);
    fs::copy_file(bbs_master, area / "FILES.BBS");
    fs::copy_file(rdc_master, area / "FILES.RDC");
    bbs_size = fs::file_size(bbs_master);
    rdc_size = fs::file_size(rdc_master);
  }
};

// A directory of its own for one benchmark that writes a list's new content,
// as a command prepares it in a hidden file of its own.
struct Scratch {
  fs::path dir;

  explicit Scratch(const char* name) : dir(Lists::Get().root / name) {
    fs::create_directories(dir);
  }
  // Writes the new content from `list` into a fresh file of the scratch directory.
  template <typename Write>
  void Rewrite(const fs::path& list, Write write) const {
    platform::FileSystem& files = platform::DefaultFileSystem();
    platform::File source = files.OpenExistingOrThrow(list.string());
    const std::string path = (dir / "new").string();
    files.TryRemove(path);
    platform::OpenResult out = files.CreateExclusive(path);
    if (!out.ok()) throw std::runtime_error("cannot create " + path);
    platform::BufferedWriter writer(out.file);
    write(source, writer);
    writer.Flush();
  }
};

// Reports `bytes` gone through per iteration.
void SetBytes(benchmark::State& state, std::uint64_t bytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void BM_FindLineBreak(benchmark::State& state) {
  const std::string text = ReadAll(Lists::Get().bbs_master);
  std::size_t lines = 0;
  for (auto _ : state) {
    lines = 0;
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
      std::size_t n = catalog::FindLineBreak(p, left);
      if (n == left) break;
      p += n + 1;
      left -= n + 1;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  SetBytes(state, text.size());
}
BENCHMARK(BM_FindLineBreak)->Unit(benchmark::kMillisecond);

void BM_BbsReader(benchmark::State& state) {
  Lists& lists = Lists::Get();
  std::size_t lines = 0;
  for (auto _ : state) {
    platform::File file =
        platform::DefaultFileSystem().OpenExistingOrThrow((lists.area / "FILES.BBS").string());
    catalog::BbsReader reader(file);
    lines = 0;
    while (reader.NextLine()) {
      benchmark::DoNotOptimize(reader.head().data());
      ++lines;
    }
  }
  SetBytes(state, lists.bbs_size);
  benchmark::DoNotOptimize(lines);
}
BENCHMARK(BM_BbsReader)->Unit(benchmark::kMillisecond);

void BM_LookupFBBSDesc(benchmark::State& state) {
  Lists& lists = Lists::Get();
  std::size_t shown = 0;
  for (auto _ : state) {
    shown = 0;
    catalog::LookupStatus status = catalog::LookupFBBSDesc(
        platform::DefaultFileSystem(), lists.area.string(), lists.bbs_name, lists.prefix,
        [&shown](std::string_view line) { shown += line.size() + 1; });
    if (status != catalog::LookupStatus::kFound) state.SkipWithError("the entry was not found");
  }
  SetBytes(state, lists.bbs_size);
  benchmark::DoNotOptimize(shown);
}
BENCHMARK(BM_LookupFBBSDesc)->Unit(benchmark::kMillisecond);

void BM_FindRDC(benchmark::State& state) {
  Lists& lists = Lists::Get();
  for (auto _ : state) {
    catalog::CounterLookup found =
        catalog::FindRDC(platform::DefaultFileSystem(), lists.rdc_name, lists.area.string());
    if (!found.found) state.SkipWithError("the record was not found");
    benchmark::DoNotOptimize(found.text.data());
  }
  // The record stands at 99 % of the list: nearly all of it is searched.
  SetBytes(state, lists.rdc_size);
}
BENCHMARK(BM_FindRDC)->Unit(benchmark::kMillisecond);

void BM_DelFBBSDesc(benchmark::State& state) {
  Lists& lists = Lists::Get();
  Scratch scratch("remove");
  for (auto _ : state) {
    scratch.Rewrite(lists.bbs_master, [&](platform::File& list, platform::BufferedWriter& out) {
      catalog::DelFBBSDesc(list, {lists.bbs_name}, lists.prefix, out);
    });
  }
  SetBytes(state, lists.bbs_size);
}
BENCHMARK(BM_DelFBBSDesc)->Unit(benchmark::kMillisecond);

void BM_CopyFBBSDesc(benchmark::State& state) {
  Lists& lists = Lists::Get();
  Scratch scratch("copy");
  platform::File no_target;
  for (auto _ : state) {
    bool found = false;
    scratch.Rewrite(
        lists.area / "FILES.BBS", [&](platform::File& source, platform::BufferedWriter& out) {
          found = catalog::CopyFBBSDesc(source, no_target, {}, {lists.bbs_name}, lists.prefix, out);
        });
    if (!found) state.SkipWithError("the entry was not found");
  }
  // The whole source list is scanned: a file may have more than one entry.
  SetBytes(state, lists.bbs_size);
}
BENCHMARK(BM_CopyFBBSDesc)->Unit(benchmark::kMillisecond);

void BM_DelRDC(benchmark::State& state) {
  Lists& lists = Lists::Get();
  Scratch scratch("delrdc");
  for (auto _ : state) {
    scratch.Rewrite(lists.rdc_master, [&](platform::File& list, platform::BufferedWriter& out) {
      catalog::DelRDC(list, {lists.rdc_name}, out);
    });
  }
  SetBytes(state, lists.rdc_size);
}
BENCHMARK(BM_DelRDC)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

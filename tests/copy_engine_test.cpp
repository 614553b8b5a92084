// The copy methods, each byte for byte on the shapes of file that tell them
// apart: random data, data with holes, a hole at the end, nothing but a hole,
// an empty file, a size that is no whole number of chunks. Holes are shown on
// the disk the tests run on; shared blocks on an XFS image where the machine
// lets the test mount one.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/buffered.h"
#include "platform/file_copy_engine.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "support/memory_file_system.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::platform {
namespace {

using testing::TestArea;

constexpr std::uint64_t kMiB = 1024 * 1024;

// Bytes in no regular order, none of them a run of zeros that a file system
// could take for a hole.
std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed | 1u;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>((x & 0xFF) | 1u);
  }
  return bytes;
}

// A file's shape: its length and the data written into it; the rest are holes.
struct Shape {
  const char* name;
  std::uint64_t size;
  std::vector<std::pair<std::uint64_t, std::size_t>> data;  // offset, length
};

const Shape kShapes[] = {
    {"empty", 0, {}},
    {"one byte", 1, {{0, 1}}},
    {"random data, no whole number of chunks",
     2 * kCopyChunk + 12345,
     {{0, 2 * kCopyChunk + 12345}}},
    {"data and holes",
     48 * kMiB,
     {{0, 3 * kMiB + 7}, {20 * kMiB, 5}, {30 * kMiB + 4096, 9 * kMiB}}},
    {"a hole at the start", 16 * kMiB, {{12 * kMiB, 4 * kMiB}}},
    {"a hole at the end", 40 * kMiB, {{0, 2 * kMiB}, {8 * kMiB, 1}}},
    {"nothing but a hole", 64 * kMiB, {}},
};

// Writes the shape with pwrite and ftruncate, so that what is not written stays a hole.
void WriteShape(const std::string& path, const Shape& shape) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  std::uint32_t seed = 7;
  for (const auto& [offset, length] : shape.data) {
    const std::string bytes = RandomBytes(length, seed++);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
              static_cast<ssize_t>(bytes.size()));
  }
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(shape.size)), 0);
  ::fsync(fd);  // the blocks are allocated now, not only promised
  ::close(fd);
}

std::uint64_t DataBytes(const Shape& shape) {
  std::uint64_t sum = 0;
  for (const auto& part : shape.data) sum += part.second;
  return sum;
}

std::uint64_t AllocatedBytes(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

// Records what the copy reports; asks for a stop once `stop_after` bytes are done.
class RecordingProgress : public Progress {
 public:
  explicit RecordingProgress(std::optional<std::uint64_t> stop_after = {})
      : stop_after_(stop_after) {}
  void Advance(std::uint64_t bytes) override {
    done += bytes;
    steps.push_back(bytes);
  }
  bool StopRequested() const override {
    ++asked;
    return stop_after_ && done >= *stop_after_;
  }
  std::uint64_t done = 0;
  std::vector<std::uint64_t> steps;
  mutable int asked = 0;

 private:
  std::optional<std::uint64_t> stop_after_;
};

const CopyMethod kAllMethods[] = {CopyMethod::kShare, CopyMethod::kHolesKernel,
                                  CopyMethod::kHolesBuffer, CopyMethod::kKernel,
                                  CopyMethod::kBuffer};

// Copies `source` to the new file `target` by `method`; false when the method
// does not work for these files.
bool CopyWith(FileSystem& fs, CopyMethod method, const std::string& source,
              const std::string& target, Progress* progress) {
  OpenResult in = fs.OpenForReading(source);
  EXPECT_TRUE(in.ok()) << source;
  OpenResult out = fs.CreateExclusive(target);
  EXPECT_TRUE(out.ok()) << target;
  const bool done = CopyFileDataWith(method, fs, in.file, out.file, true, progress);
  out.file.Close();
  return done;
}

struct MethodShape {
  CopyMethod method;
  const Shape* shape;
};

std::vector<MethodShape> AllMethodShapes() {
  std::vector<MethodShape> all;
  for (CopyMethod method : kAllMethods) {
    if (method == CopyMethod::kShare) continue;  // needs a file system that shares blocks, below
    for (const Shape& shape : kShapes) all.push_back({method, &shape});
  }
  return all;
}

class CopyMethodTest : public ::testing::TestWithParam<MethodShape> {};

TEST_P(CopyMethodTest, CopiesByteForByteAndReportsEveryByte) {
  const auto [method, shape] = GetParam();
  TestArea area;
  const std::string source = area.Dir("a") + "/SOURCE.IMG";
  const std::string target = area.Dir("b") + "/TARGET.IMG";
  WriteShape(source, *shape);
  RecordingProgress progress;
  ASSERT_TRUE(CopyWith(area.fs, method, source, target, &progress)) << CopyMethodName(method);
  const std::optional<std::string> original = testing::ReadBytes(source);
  const std::optional<std::string> copy = testing::ReadBytes(target);
  ASSERT_TRUE(original && copy);
  ASSERT_EQ(copy->size(), shape->size);
  EXPECT_TRUE(*copy == *original) << "the copy differs from the source";
  EXPECT_EQ(progress.done, shape->size) << "a hole counts as copied";
  // Data moves in chunks small enough that a stop is answered in time.
  const bool holes = method == CopyMethod::kHolesKernel || method == CopyMethod::kHolesBuffer;
  if (!holes) {
    for (std::uint64_t step : progress.steps) EXPECT_LE(step, kCopyChunk);
  }
  if (shape->size > 0) {
    EXPECT_GE(progress.asked, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(MethodsAndShapes, CopyMethodTest, ::testing::ValuesIn(AllMethodShapes()),
                         testing::NamedBy([](const MethodShape& c) {
                           return std::string(CopyMethodName(c.method)) + " " + c.shape->name;
                         }));
std::vector<MethodShape> HoleMethodsAndShapes() {
  std::vector<MethodShape> all;
  for (CopyMethod method : {CopyMethod::kHolesKernel, CopyMethod::kHolesBuffer}) {
    for (const Shape& shape : kShapes) {
      if (DataBytes(shape) < shape.size) all.push_back({method, &shape});
    }
  }
  return all;
}

class HoleKeepingTest : public ::testing::TestWithParam<MethodShape> {};

// A copy of data segments leaves the holes as holes: the copy takes about the
// room of its data, not of its length.
TEST_P(HoleKeepingTest, TheCopyTakesTheRoomOfItsDataOnly) {
  const auto [method, shape] = GetParam();
  TestArea area;
  const std::string source = area.Dir("a") + "/SOURCE.IMG";
  if (AllocatedBytes(area.root()) == 0) GTEST_SKIP() << "no block counts here";
  WriteShape(source, *shape);
  if (AllocatedBytes(source) >= shape->size) {
    GTEST_SKIP() << "the file system under " << area.root() << " keeps no holes";
  }
  const std::string target = area.Dir("b") + "/TARGET.IMG";
  ASSERT_TRUE(CopyWith(area.fs, method, source, target, nullptr));
  ::sync();
  // The data, rounded up to whole blocks at each end, and a little room for the
  // file system's own bookkeeping.
  const std::uint64_t allowed = DataBytes(*shape) + shape->data.size() * 2 * 65536 + 65536;
  EXPECT_LE(AllocatedBytes(target), allowed) << "size " << shape->size;
  EXPECT_LE(AllocatedBytes(target), AllocatedBytes(source) + 65536);
}

INSTANTIATE_TEST_SUITE_P(SparseShapes, HoleKeepingTest, ::testing::ValuesIn(HoleMethodsAndShapes()),
                         testing::NamedBy([](const MethodShape& c) {
                           return std::string(CopyMethodName(c.method)) + " " + c.shape->name;
                         }));

// Without a method named, the copy picks the fastest that works: a source with
// holes keeps them, a full one goes by the kernel (or shares blocks where the
// file system can).
TEST(CopyFileData, PicksTheMethodByTheSource) {
  TestArea area;
  const Shape& sparse = kShapes[3];
  const Shape& full = kShapes[2];
  const std::string sparse_path = area.Dir("a") + "/SPARSE.IMG";
  const std::string full_path = area.Dir("a") + "/FULL.DAT";
  WriteShape(sparse_path, sparse);
  WriteShape(full_path, full);
  for (const auto& [path, shape] : {std::pair{sparse_path, &sparse}, std::pair{full_path, &full}}) {
    const std::string target =
        area.Dir("b") + "/" + std::filesystem::path(path).filename().string();
    OpenResult in = area.fs.OpenForReading(path);
    OpenResult out = area.fs.CreateExclusive(target);
    ASSERT_TRUE(in.ok() && out.ok());
    const CopyMethod used = CopyFileData(area.fs, in.file, out.file, false, nullptr);
    out.file.Close();
    EXPECT_TRUE(*testing::ReadBytes(target) == *testing::ReadBytes(path)) << path;
    if (used == CopyMethod::kShare) continue;
    if (shape == &sparse && AllocatedBytes(path) < shape->size) {
      EXPECT_EQ(used, CopyMethod::kHolesBuffer) << CopyMethodName(used);
    }
    if (shape == &full) {
      EXPECT_EQ(used, CopyMethod::kKernel) << CopyMethodName(used);
    }
  }
}

// A copy from the middle of a file (as a list is copied behind what was
// written) neither shares blocks nor walks holes: it copies what follows.
TEST(CopyFileData, CopiesFromTheCurrentPositions) {
  TestArea area;
  const std::string content = RandomBytes(3 * kMiB + 5, 11);
  const std::string source = area.Write(area.Dir("a"), "SOURCE", content);
  for (CopyMethod method : kAllMethods) {
    const std::string target = area.Dir("b") + "/" + CopyMethodName(method);
    OpenResult in = area.fs.OpenForReading(source);
    OpenResult out = area.fs.CreateExclusive(target);
    ASSERT_TRUE(in.ok() && out.ok());
    in.file.SeekTo(1000);
    out.file.Write("head", 4);
    const bool done = CopyFileDataWith(method, area.fs, in.file, out.file, false, nullptr);
    out.file.Close();
    const bool whole_file_only = method == CopyMethod::kShare ||
                                 method == CopyMethod::kHolesKernel ||
                                 method == CopyMethod::kHolesBuffer;
    EXPECT_EQ(done, !whole_file_only) << CopyMethodName(method);
    const std::string expected = done ? "head" + content.substr(1000) : "head";
    EXPECT_TRUE(*testing::ReadBytes(target) == expected) << CopyMethodName(method);
  }
}

// A stop requested midway ends every method between two chunks, long before
// the end, with the stop's own error.
TEST(CopyFileData, StopsBetweenChunks) {
  const Shape& shape = kShapes[3];
  for (CopyMethod method : kAllMethods) {
    if (method == CopyMethod::kShare) continue;
    TestArea area;
    const std::string source = area.Dir("a") + "/SOURCE.IMG";
    WriteShape(source, shape);
    RecordingProgress progress(kMiB);
    try {
      CopyWith(area.fs, method, source, area.Dir("b") + "/TARGET", &progress);
      ADD_FAILURE() << CopyMethodName(method) << " did not stop";
    } catch (const IoError& e) {
      EXPECT_EQ(e.error_number(), kErrorStopped) << CopyMethodName(method);
    }
    EXPECT_LE(progress.done, kMiB + kCopyChunk) << CopyMethodName(method);
    EXPECT_LT(progress.done, shape.size);
  }
}

// The fault hook sees the reads of the source and the writes of the target of
// every method: a failing write ends the copy with that error.
TEST(CopyFileData, FailuresOfTheFileLayerEndEveryMethod) {
  const Shape& shape = kShapes[3];
  struct Fault {
    FsOp op;
    int error;
  };
  for (const Fault fault : {Fault{FsOp::Read, EIO}, Fault{FsOp::Write, ENOSPC}}) {
    for (CopyMethod method : kAllMethods) {
      if (method == CopyMethod::kShare) continue;
      TestArea area;
      const std::string source = area.Dir("a") + "/SOURCE.IMG";
      WriteShape(source, shape);
      area.fs.SetFaultHook(testing::FailNth(2, fault.error, fault.op));
      try {
        CopyWith(area.fs, method, source, area.Dir("b") + "/TARGET", nullptr);
        ADD_FAILURE() << CopyMethodName(method) << " copied through the fault";
      } catch (const IoError& e) {
        EXPECT_EQ(e.error_number(), fault.error) << CopyMethodName(method);
      }
    }
  }
}

// On a file layer without descriptors (in memory) the buffer copies, reports
// and stops as on the disk.
TEST(CopyFileData, CopiesOnAFileLayerInMemory) {
  MemoryFileSystem fs;
  fs.MakeDirectories("/a");
  const std::string content = RandomBytes(3 * kMiB + 17, 5);
  {
    File file = fs.CreateOrTruncate("/a/SOURCE");
    file.Write(content.data(), content.size());
    file.Close();
  }
  for (const bool stop : {false, true}) {
    const std::string target = stop ? "/a/STOPPED" : "/a/TARGET";
    OpenResult in = fs.OpenForReading("/a/SOURCE");
    OpenResult out = fs.CreateExclusive(target);
    ASSERT_TRUE(in.ok() && out.ok());
    RecordingProgress progress(stop ? std::optional<std::uint64_t>(kMiB) : std::nullopt);
    if (stop) {
      EXPECT_THROW(CopyContents(fs, in.file, out.file, true, &progress), IoError);
      EXPECT_LT(progress.done, content.size());
      continue;
    }
    EXPECT_EQ(CopyFileData(fs, in.file, out.file, true, &progress), CopyMethod::kBuffer);
    EXPECT_EQ(progress.done, content.size());
    EXPECT_GT(progress.steps.size(), 1u) << "reported as it goes";
    const std::uint64_t size = out.file.Size();
    ASSERT_EQ(size, content.size());
    std::string copy(content.size(), '\0');
    out.file.SeekTo(0);
    std::size_t got = 0;
    while (got < copy.size()) {
      const std::size_t n = out.file.Read(copy.data() + got, copy.size() - got);
      ASSERT_GT(n, 0u);
      got += n;
    }
    EXPECT_TRUE(copy == content);
  }
}

// ---------------------------------------------------------------------------
// Shared blocks, on an XFS image with reflink mounted for the test.

int Run(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str());
}

// The bytes in use on the file system that holds `dir`.
std::uint64_t UsedBytes(const std::string& dir) {
  struct statvfs st {};
  if (::statvfs(dir.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.f_blocks - st.f_bfree) * st.f_frsize;
}

class XfsImage {
 public:
  // Empty reason when mounted; otherwise why not.
  std::string Mount(const std::string& dir) {
    if (::geteuid() != 0) return "mounting an image needs the superuser";
    if (Run("command -v mkfs.xfs") != 0) return "mkfs.xfs is not installed (xfsprogs)";
    image_ = dir + "/xfs.img";
    mount_point_ = dir + "/mnt";
    std::filesystem::create_directories(mount_point_);
    if (Run("truncate -s 320M " + image_) != 0) return "no room for the image";
    if (Run("mkfs.xfs -q -m reflink=1 " + image_) != 0) return "mkfs.xfs -m reflink=1 failed";
    if (Run("mount -o loop " + image_ + " " + mount_point_) != 0) {
      return "this machine does not allow loop mounts";
    }
    mounted_ = true;
    return {};
  }
  ~XfsImage() {
    if (mounted_) Run("umount " + mount_point_);
  }
  const std::string& mount_point() const { return mount_point_; }

 private:
  std::string image_;
  std::string mount_point_;
  bool mounted_ = false;
};

TEST(CopyFileData, SharesBlocksWhereTheFileSystemCan) {
  TestArea area;
  XfsImage xfs;
  const std::string reason = xfs.Mount(area.root());
  if (!reason.empty()) GTEST_SKIP() << "shared blocks not shown: " << reason;
  const std::string source = xfs.mount_point() + "/SOURCE.IMG";
  const Shape shape{"data", 64 * kMiB + 3, {{0, 64 * kMiB + 3}}};
  WriteShape(source, shape);
  ::sync();
  const std::uint64_t used_before = UsedBytes(xfs.mount_point());
  RealFileSystem fs;
  for (const bool automatic : {false, true}) {
    const std::string target = xfs.mount_point() + (automatic ? "/AUTO.IMG" : "/FORCED.IMG");
    RecordingProgress progress;
    OpenResult in = fs.OpenForReading(source);
    OpenResult out = fs.CreateExclusive(target);
    ASSERT_TRUE(in.ok() && out.ok());
    if (automatic) {
      EXPECT_EQ(CopyFileData(fs, in.file, out.file, true, &progress), CopyMethod::kShare);
    } else {
      EXPECT_TRUE(CopyFileDataWith(CopyMethod::kShare, fs, in.file, out.file, true, &progress));
    }
    out.file.Close();
    EXPECT_EQ(progress.done, shape.size);
    EXPECT_TRUE(*testing::ReadBytes(target) == *testing::ReadBytes(source));
  }
  // The copies took no blocks of their own.
  ::sync();
  EXPECT_LT(UsedBytes(xfs.mount_point()), used_before + 8 * kMiB)
      << "the copies took blocks of their own";
  // A shared block written in the copy stays the source's in the source.
  {
    const int fd = ::open((xfs.mount_point() + "/AUTO.IMG").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "changed", 7, 0), 7);
    ::close(fd);
  }
  EXPECT_EQ(testing::ReadBytes(source)->substr(0, 7), RandomBytes(7, 7));
}

}  // namespace
}  // namespace dorventa::platform

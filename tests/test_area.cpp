/*
 * Gives each test a real directory tree on disk, raw access to the bytes in it, and hooks that
 * make the file layer fail on cue. Before main runs, namespace-scope constants put the locale and
 * a scratch home into the environment, where programs started later inherit them. A TestArea then
 * makes its own root and writes a settings file there, and its writers all end in WriteBytes. The
 * fault hooks keep their count in a shared int, which outlives the function that made the hook.
 */
#include "test_area.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::testing {

namespace {

// The tests compare the messages in German, the programs' source language. A
// developer's English locale must not change their verdict: every test program
// (and every program it starts) runs with LC_ALL=C.UTF-8 unless a test sets a
// language on purpose.
[[maybe_unused]] const bool kGermanMessages = ::setenv("LC_ALL", "C.UTF-8", 1) == 0;

// The journal and the trash of the programs the tests run (and of the
// commands they run in-process) lie in a scratch folder of this test program,
// removed when it ends: never in the home of whoever runs the tests.
std::string scratch_home;

// Runs at exit, where an escaping exception would end in std::terminate, so the overload with an
// error code is used and a failed removal goes unreported.
void RemoveScratchHome() {
  std::error_code ignored;
  std::filesystem::remove_all(scratch_home, ignored);
}

bool UseScratchHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dorventa-home-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return false;
  scratch_home = pattern;
  // Registered while scratch_home already exists, so at exit the handler runs before that string
  // is destroyed.
  std::atexit(RemoveScratchHome);
  return ::setenv("XDG_STATE_HOME", (pattern + "/state").c_str(), 1) == 0 &&
         ::setenv("XDG_DATA_HOME", (pattern + "/data").c_str(), 1) == 0;
}
// Has to stay below scratch_home: variables of one source file are initialised in order of
// declaration, and this call assigns to that string.
[[maybe_unused]] const bool kScratchHome = UseScratchHome();

std::string MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dorventa-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

// Follows links, as stat and open do. The reported size just sets the first buffer; the loop goes
// on until read returns 0, so a file that has grown meanwhile is still read to its end.
std::optional<std::string> ReadBytes(const std::string& path) {
  // Checked before the open, which would wait on a FIFO.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // In large reads: the tests read images of tens of megabytes, many times
  // over, and a byte at a time that costs seconds under the sanitizers.
  std::string bytes;
  std::size_t used = 0;
  // One byte more than the size saves a doubling: a 10-byte file gets 11 bytes, the first read
  // takes 10, and the second has room for one and reports the end.
  bytes.resize(::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) + 1
                                                       : 4096);
  for (;;) {
    // A read into a full buffer would ask for 0 bytes and get 0, which the loop takes for the end
    // of the file.
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(used);
  return bytes;
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool EntryExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeReadOnly(const std::string& path) {
  struct stat st {};
  // Mode 0644 becomes 0444; the read and execute bits stay as they are.
  if (::stat(path.c_str(), &st) != 0 || ::chmod(path.c_str(), st.st_mode & ~mode_t{0222}) != 0) {
    throw std::runtime_error("cannot make read-only: " + path);
  }
}

void FakeList::Clear() {
  lines_.clear();
  log_.push_back(pane_ + " clear");
}

void FakeList::Append(std::string_view line) {
  lines_.emplace_back(line);
  log_.push_back(pane_ + ": " + std::string(line));
}

// Members are built in order of declaration, so root_, settings_path_ and fs are ready when
// settings takes them. The settings file itself is written last.
TestArea::TestArea()
    : root_(MakeTempDir()),
      settings_path_(platform::JoinPath(root_, "KALDURIN.INI")),
      settings(fs, {settings_path_, false}) {
  WriteSettings('+', 3);
}

TestArea::~TestArea() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TestArea::Dir(std::string_view name) {
  std::string path = platform::JoinPath(root_, name);
  std::filesystem::create_directories(path);
  return path;
}

std::string TestArea::Write(std::string_view dir, std::string_view name, std::string_view bytes) {
  std::string path = platform::JoinPath(dir, name);
  WriteBytes(path, bytes);
  return path;
}

void TestArea::WriteFiles(std::string_view dir, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) Write(dir, name, "content of " + std::string(name) + "\n");
}

std::string TestArea::WriteFilesBbs(std::string_view dir, std::string_view bytes) {
  return Write(dir, "FILES.BBS", bytes);
}

std::string TestArea::WriteFilesRdc(std::string_view dir,
                                    std::initializer_list<std::string> records) {
  std::string bytes;
  for (const std::string& record : records) bytes += record;
  return Write(dir, "FILES.RDC", bytes);
}

std::optional<std::string> TestArea::Read(std::string_view dir, std::string_view name) const {
  return ReadBytes(platform::JoinPath(dir, name));
}

bool TestArea::Exists(std::string_view dir, std::string_view name) const {
  return EntryExists(platform::JoinPath(dir, name));
}

void TestArea::WriteSettings(unsigned char long_desc_char, std::int16_t space_count) {
  settings::Settings record;
  record.LongDescChar = long_desc_char;
  record.SpaceCount = space_count;
  record.Drive1 = '/';
  record.Drive2 = '/';
  record.StartDir1 = std::string(1, '/');
  record.StartDir2 = record.StartDir1;
  settings::Record bytes = settings::EncodeSettings(record);
  WriteBytes(settings_path_, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

// The inner block ends before the file is read, so the writer goes first and the open file after
// it. Removing the file at the end frees the name for the next call's exclusive create.
std::string WrittenBy(TestArea& area, const std::function<void(platform::BufferedWriter&)>& write) {
  const std::string dir = area.Dir("written");
  const std::string path = platform::JoinPath(dir, "LIST");
  {
    platform::OpenResult out = area.fs.CreateExclusive(path);
    if (!out.ok()) throw platform::IoError("create", path, out.error);
    platform::BufferedWriter writer(out.file);
    write(writer);
    writer.Flush();
  }
  const std::string bytes = area.Read(dir, "LIST").value_or("");
  area.fs.Remove(path);
  return bytes;
}

std::vector<std::string> SortedNames(TestArea& area, const std::string& dir) {
  std::vector<std::string> names = area.fs.ListNames(dir);
  std::sort(names.begin(), names.end());
  return names;
}

platform::FileSystem::FaultHook CountOperations(std::shared_ptr<int> count) {
  return [count](platform::FsOp, const std::string&) {
    ++*count;
    return 0;
  };
}

// An operation counts once it has passed both filters. With n = 2 and op Read, the sequence Read,
// Rename, Read fails at the third operation, and later reads succeed again. Copies of the hook
// share one count.
platform::FileSystem::FaultHook FailNth(int n, int error, std::optional<platform::FsOp> op,
                                        std::string path_suffix) {
  auto seen = std::make_shared<int>(0);
  return [=](platform::FsOp actual, const std::string& path) {
    if (op && *op != actual) return 0;
    // The length is compared first, because the subtraction below would wrap around for a path
    // shorter than the suffix.
    if (!path_suffix.empty() &&
        (path.size() < path_suffix.size() ||
         path.compare(path.size() - path_suffix.size(), path_suffix.size(), path_suffix) != 0)) {
      return 0;
    }
    return ++*seen == n ? error : 0;
  };
}

}  // namespace dorventa::testing

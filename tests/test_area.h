#pragma once

// Helpers shared by the core tests: a temporary file area on the real disk, a
// description list that records what the operations do to it, and fault plans
// for the file layer. The catalogues' bytes (CrLf, RdcRecord) come from
// support/catalogue_bytes.h.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalog/description_list.h"
#include "platform/file_system.h"
#include "settings/settings_file.h"
// CrLf and RdcRecord, which the tests that include this one use too.
#include "support/catalogue_bytes.h"

namespace dorventa::platform {
class BufferedWriter;
}

namespace dorventa::testing {

/// The whole content of a file; nothing when it is missing, not a plain file or
/// cannot be read.
std::optional<std::string> ReadBytes(const std::string& path);
/// Writes the bytes to a new or emptied file.
void WriteBytes(const std::string& path, std::string_view bytes);
/// True when a directory entry of that name exists (a dangling link counts).
bool EntryExists(const std::string& path);
/// Clears every write bit: the file counts as read-only.
void MakeReadOnly(const std::string& path);

/// One pane's description list. Every call goes into a log shared by both
/// panes, as "<pane> clear" or "<pane>: <line>", so tests see the order too.
class FakeList : public catalog::DescriptionList {
 public:
  FakeList(std::string pane, std::vector<std::string>& log) : pane_(std::move(pane)), log_(log) {}

  void Clear() override;
  void Append(std::string_view line) override;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::string pane_;
  std::vector<std::string>& log_;
  std::vector<std::string> lines_;
};

/// A file area in a fresh temporary directory, removed again with everything in
/// it. The settings file lies in the root and starts with the LongDesc
/// character '+' and three spaces, so the continuation prefix is "   +".
class TestArea {
  // First, so that the members below can be built from them.
  std::string root_;
  std::string settings_path_;

 public:
  TestArea();
  ~TestArea();
  TestArea(const TestArea&) = delete;
  TestArea& operator=(const TestArea&) = delete;

  const std::string& root() const { return root_; }
  /// Creates a directory below the root (once) and returns its path.
  std::string Dir(std::string_view name);
  /// Writes a file into a directory and returns its path.
  std::string Write(std::string_view dir, std::string_view name, std::string_view bytes);
  /// Writes one file per name, each holding a line that names it.
  void WriteFiles(std::string_view dir, std::initializer_list<std::string_view> names);
  std::string WriteFilesBbs(std::string_view dir, std::string_view bytes);
  std::string WriteFilesRdc(std::string_view dir, std::initializer_list<std::string> records);
  /// The content of a file of a directory (nothing when it cannot be read).
  std::optional<std::string> Read(std::string_view dir, std::string_view name) const;
  bool Exists(std::string_view dir, std::string_view name) const;

  /// Writes a settings file with the given LongDesc character and space count.
  void WriteSettings(unsigned char long_desc_char, std::int16_t space_count);
  const std::string& settings_path() const { return settings_path_; }

  platform::RealFileSystem fs;
  settings::SettingsFile settings;
  std::vector<std::string> log;
  FakeList upper{"upper", log};
  FakeList lower{"lower", log};
};

/// The bytes `write` writes, as a command prepares a list's new content from
/// the lists it opened.
std::string WrittenBy(TestArea& area, const std::function<void(platform::BufferedWriter&)>& write);

/// The names of a directory, sorted.
std::vector<std::string> SortedNames(TestArea& area, const std::string& dir);

/// A fault hook that counts every operation of the file layer into `count`.
platform::FileSystem::FaultHook CountOperations(std::shared_ptr<int> count);
/// A fault hook that fails the n-th operation (from 1) with `error`. With `op`,
/// only operations of that kind count; with `path_suffix`, only those on paths
/// that end in it.
platform::FileSystem::FaultHook FailNth(int n, int error, std::optional<platform::FsOp> op = {},
                                        std::string path_suffix = {});

/// The disk, with one directory on a volume of its own as far as the commands
/// can tell (its device number is one more): a move into it then copies the
/// file. An empty directory moves nothing.
class OtherVolumeFileSystem : public platform::RealFileSystem {
 public:
  explicit OtherVolumeFileSystem(std::string dir) : dir_(std::move(dir)) {}
  std::optional<platform::FileStatus> Stat(const std::string& path, int* error) override {
    return Moved(path, RealFileSystem::Stat(path, error));
  }
  std::optional<platform::FileStatus> LinkStatus(const std::string& path, int* error) override {
    return Moved(path, RealFileSystem::LinkStatus(path, error));
  }
  int OpenFileStatus(platform::FileHandle& handle, const std::string& path,
                     platform::FileStatus& status) override {
    const int error = RealFileSystem::OpenFileStatus(handle, path, status);
    if (error == 0) status = *Moved(path, status);
    return error;
  }

 private:
  std::optional<platform::FileStatus> Moved(const std::string& path,
                                            std::optional<platform::FileStatus> status) {
    if (status && !dir_.empty() && (path == dir_ || path.starts_with(dir_ + "/")))
      status->device += 1;
    return status;
  }
  std::string dir_;
};

}  // namespace dorventa::testing

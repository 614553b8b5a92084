#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace dorventa::platform {

/// The file layer kept in memory: directories, files with their bytes and mode
/// bits, symbolic and hard links. It follows the rules of the disk layer (the
/// read-only rule, the guarded opens, no replacing where the disk would not) and
/// asks the fault hook at the same points, so tests and fuzz harnesses can run the
/// operations without a disk and without flushes. Sync and SyncDirectory do
/// nothing beyond asking the hook. Paths are absolute; a relative path counts from
/// "/". Not safe for use from several threads; its files must be closed before
/// it goes.
class MemoryFileSystem : public FileSystem {
 public:
  MemoryFileSystem();
  ~MemoryFileSystem() override;

  OpenResult OpenExisting(const std::string& path) override;
  OpenResult CreateTemporary(const std::string& path) override;
  OpenResult CreateExclusive(const std::string& path) override;
  OpenResult OpenForReading(const std::string& path) override;
  OpenResult OpenForReadingNoFollow(const std::string& path) override;
  File CreateOrTruncate(const std::string& path) override;
  void Remove(const std::string& path) override;
  void Rename(const std::string& from, const std::string& to) override;
  int RenameNoReplace(const std::string& from, const std::string& to) override;
  int Link(const std::string& from, const std::string& to) override;
  bool TryRemove(const std::string& path) noexcept override;
  void SyncDirectory(const std::string& dir) override;
  void MakeDirectories(const std::string& dir) override;
  bool Exists(const std::string& path) override;
  std::vector<std::string> ListNames(const std::string& dir, int* error = nullptr) override;
  std::optional<FileStatus> Stat(const std::string& path, int* error = nullptr) override;
  std::optional<FileStatus> LinkStatus(const std::string& path, int* error = nullptr) override;
  std::optional<std::string> RealPath(const std::string& path, int* error = nullptr) override;
  std::vector<DirectoryEntry> ListEntries(const std::string& dir, int* error = nullptr) override;
  bool MatchesAny(const std::string& pattern) override;
  /// A board's locks, kept in memory: exclusive against everything, shared
  /// against an exclusive one. A lock held elsewhere is waited for, telling
  /// the observer, as on the disk; the holder is the one given to HoldAs.
  LockedCatalogue LockCatalogueWithin(const std::string& path, bool exclusive,
                                      std::chrono::milliseconds wait) override;
  LockState ProbeLock(const std::string& path) override;

  // Setting up and inspecting, for tests; these never ask the fault hook.

  /// Removes everything but the root directory.
  void Clear();
  /// Writes a file with the bytes (replacing a file of that name) and the mode
  /// bits, making missing parent directories. Returns 0 or the error number.
  int WriteFile(const std::string& path, std::string_view bytes, std::uint32_t mode = 0644);
  /// Creates a symbolic link at `path` that points to `target`.
  int MakeSymlink(const std::string& target, const std::string& path);
  /// Sets the permission bits of what the path names (links followed).
  int SetMode(const std::string& path, std::uint32_t mode);
  /// The content of a file (links followed); nothing for anything else.
  std::optional<std::string> ReadFile(const std::string& path) const;
  /// At most this many bytes in all files together; a write beyond fails with
  /// ENOSPC after writing what fits, as on a full disk.
  void SetCapacity(std::uint64_t bytes) { capacity_ = bytes; }
  /// The bytes all files hold together.
  std::uint64_t used() const { return used_; }
  /// The process id that locks taken from now on are said to be held by (0:
  /// none said); a test plays a board in another process this way.
  void HoldAs(long holder) { holder_ = holder; }
  /// Appends to a file in place, as a board does in append mode; the file
  /// stays the same file. Returns 0 or the error number.
  int AppendToFile(const std::string& path, std::string_view bytes);

  struct Node;

 private:
  friend class MemoryHandle;
  static FileStatus StatusOf(const Node& node);
  struct Lookup;

  Lookup Find(const std::string& path, bool follow_last) const;
  int MakeDirectoriesUnchecked(const std::string& dir, std::string& failed_part);
  Node* OpenDirectory(const std::string& dir, int* error);
  std::shared_ptr<Node> SharedOf(const Lookup& found) const;
  int OpenFile(const std::string& path, bool create, bool exclusive, bool no_follow,
               std::shared_ptr<Node>& node);
  int Unlink(const std::string& path, bool read_only_rule);
  int DoRename(const std::string& from, const std::string& to, bool replace);
  std::optional<FileStatus> StatNode(const std::string& path, bool follow, int* error);
  OpenResult OpenReadOnly(const std::string& path, bool follow);
  File Wrap(std::shared_ptr<Node> node, const std::string& path);
  bool Resize(Node& node, std::uint64_t size);

  std::shared_ptr<Node> root_;
  mutable std::vector<std::pair<std::string, Node*>> stack_;  // Find's, kept for its capacity
  std::uint64_t next_inode_ = 2;
  std::uint64_t capacity_ = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t used_ = 0;
  // The locks held on each file: the number of shared ones, or -1 for an
  // exclusive one, with who holds it.
  struct Held {
    int count = 0;
    long holder = 0;
  };
  std::map<std::shared_ptr<Node>, Held> locks_;
  long holder_ = 0;
};

}  // namespace dorventa::platform

#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dorventa::platform {

class FileSystem;

/// The kinds of operation the file layer performs; a fault hook sees each one.
enum class FsOp {
  Open, Create, Read, Write, Truncate, Sync, Close, Remove, Stat, List, MakeDir, Rename, Link
};

const char* FsOpName(FsOp op);

/// An open file. Every failure raises IoError; a short write counts as a failure.
/// Closing on destruction ignores errors: call Close() where a failed close matters.
class File {
 public:
  File() = default;
  File(FileSystem* fs, int fd, std::string path);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return fd_ >= 0; }
  const std::string& path() const { return path_; }
  int fd() const { return fd_; }

  /// Reads up to `size` bytes at the current position; 0 means the end.
  std::size_t Read(void* buffer, std::size_t size);
  /// Reads up to `size` bytes at `offset` without moving the position.
  std::size_t ReadAt(void* buffer, std::size_t size, std::uint64_t offset);
  /// Writes all `size` bytes at the current position.
  void Write(const void* buffer, std::size_t size);
  /// Writes all `size` bytes at `offset` without moving the position.
  void WriteAt(const void* buffer, std::size_t size, std::uint64_t offset);
  std::uint64_t Size();
  void SeekTo(std::uint64_t offset);
  void SeekToEnd();
  void Truncate(std::uint64_t size);
  /// Flushes the file's data to the disk (fsync).
  void Sync();
  void Close();
  /// Sets the permission bits (chmod), as a copy that takes a file's place keeps them.
  void SetMode(std::uint32_t mode);
  /// Sets owner and group (chown); only the superuser may give a file away.
  void SetOwner(std::uint32_t uid, std::uint32_t gid);

 private:
  FileSystem* fs_ = nullptr;
  int fd_ = -1;
  std::string path_;
};

/// What stat or lstat says about an entry.
struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;
  bool is_link = false;     // only from LinkStatus
  bool read_only = false;   // owner-write bit clear
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;  // hard-link count
  std::uint32_t mode = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

/// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;
  bool is_directory = false;  // a link to a directory counts as one
};

/// Outcome of a guarded open: the file, or the error number that stopped it.
struct OpenResult {
  File file;
  int error = 0;
  bool ok() const { return error == 0; }
};

/// The file layer. Guarded opens return their error as a value; everything else
/// raises IoError. A file whose owner-write bit is clear counts as read-only: it
/// cannot be opened for writing, replaced or removed, also when running as root.
///
/// A fault hook, when set, is asked before every operation and may fail it with
/// an error number of its choosing; tests use it to reach the failure paths.
class FileSystem {
 public:
  /// Returns 0 to let the operation run, or the error number to fail it with.
  using FaultHook = std::function<int(FsOp op, const std::string& path)>;

  void SetFaultHook(FaultHook hook) { hook_ = std::move(hook); }

  // Guarded opens.

  /// Opens an existing file for reading and writing. Fails for a directory, a
  /// pipe or device, a read-only file and anything that does not exist.
  OpenResult OpenExisting(const std::string& path);
  /// Creates a temporary list, or takes over an empty one. A link (symbolic or
  /// hard) in its place, a read-only file, or a file that already holds content is
  /// refused (the last with kErrorStaleTemporary): an earlier rewrite may have left
  /// its only copy there.
  OpenResult CreateTemporary(const std::string& path);
  /// Creates a new file; fails when anything, a link included, exists under the path.
  OpenResult CreateExclusive(const std::string& path);
  /// Opens an existing file only to read it: a read-only file opens too. Fails
  /// for a directory (EISDIR), a pipe or device (EINVAL) and anything missing.
  OpenResult OpenForReading(const std::string& path);

  // Raising operations.

  /// Opens an existing file for reading and writing, as OpenExisting, but raises.
  File OpenExistingOrThrow(const std::string& path);
  /// Creates a file or empties an existing one. Refuses a read-only file.
  File CreateOrTruncate(const std::string& path);
  /// Removes a file. Refuses a read-only file and a directory.
  void Remove(const std::string& path);
  /// Renames `from` to `to`, replacing what `to` names. A read-only file is
  /// neither renamed nor replaced (EACCES). The fault hook sees `from`.
  void Rename(const std::string& from, const std::string& to);
  /// Renames `from` to `to` only when nothing exists under `to`; returns 0 or the
  /// error number: EEXIST when `to` exists, EINVAL, ENOSYS or ENOTSUP when the file
  /// system cannot rename without replacing (the caller then links and removes).
  /// A read-only file is not renamed (EACCES). The fault hook sees `from`.
  int RenameNoReplace(const std::string& from, const std::string& to);
  /// Makes `to` a second name of the file `from`; returns 0 or the error number
  /// (EEXIST when `to` exists). The fault hook sees `from`.
  int Link(const std::string& from, const std::string& to);
  /// Removes an entry for clean-up paths, where the command has already failed and
  /// a second error would only hide the first: no read-only check, no exception.
  /// False when nothing was removed.
  bool TryRemove(const std::string& path) noexcept;
  /// Flushes a directory's entries to the disk, so that creations and removals last.
  void SyncDirectory(const std::string& dir);
  /// Creates a directory and its missing parents.
  void MakeDirectories(const std::string& dir);

  // Queries; they never raise.

  /// True when something (file, directory, link target) exists under the path.
  bool Exists(const std::string& path);
  /// The names in a directory, without "." and "..", in no particular order.
  /// Empty when the directory cannot be read; `error`, when given, then gets the
  /// error number (0 when the directory was read).
  std::vector<std::string> ListNames(const std::string& dir, int* error = nullptr);

  /// stat: what the path names, links followed. Nothing when it cannot be
  /// reached; `error`, when given, gets the error number (0 on success).
  std::optional<FileStatus> Stat(const std::string& path, int* error = nullptr);
  /// lstat: as Stat, but a link is described itself (is_link).
  std::optional<FileStatus> LinkStatus(const std::string& path, int* error = nullptr);
  /// The entries of a directory, without "." and "..", in no particular order, in
  /// one pass. The type comes from the directory itself where the file system
  /// records it; only entries of unknown type and links are looked up (a link to
  /// a directory is a directory, a dangling link is not). Empty when the directory
  /// cannot be read; `error`, when given, gets the error number (0 on success).
  std::vector<DirectoryEntry> ListEntries(const std::string& dir, int* error = nullptr);

  /// True when the shell pattern (with * or ?) matches any existing entry.
  bool MatchesAny(const std::string& pattern);

  /// Asks the fault hook about an operation; returns the error number to fail with.
  int Check(FsOp op, const std::string& path) const;
  /// Raises IoError when the fault hook fails the operation.
  void CheckOrThrow(FsOp op, const char* operation, const std::string& path) const;

 private:
  FaultHook hook_;
};

/// The file layer every program uses when nothing else is asked for.
FileSystem& DefaultFileSystem();

}  // namespace dorventa::platform

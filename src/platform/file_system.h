#pragma once

#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unique_handles.h"

namespace dorventa::platform {

class IoError;

class FileSystem;

/// The kinds of operation the file layer performs; a fault hook sees each one.
enum class FsOp {
  Open,
  Create,
  Read,
  Write,
  Truncate,
  Sync,
  Close,
  Remove,
  Stat,
  List,
  MakeDir,
  Rename,
  Link
};

const char* FsOpName(FsOp op);

/// What stat or lstat says about an entry.
struct FileStatus {
  bool is_directory = false;
  bool is_regular = false;
  bool is_link = false;    // only from LinkStatus
  bool read_only = false;  // owner-write bit clear
  std::uint64_t size = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t links = 0;          // hard-link count
  std::int64_t change_time = 0;     // the last change of the entry (ctime), seconds since the epoch
  std::int64_t modify_time_ns = 0;  // the last change of the content (mtime), in nanoseconds
  std::uint32_t mode = 0;
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
};

/// What an implementation of the file layer does with an open file. Each call
/// returns 0 or the error number; File turns that into IoError and consults the
/// fault hook first.
class FileHandle {
 public:
  virtual ~FileHandle() = default;
  /// Reads up to `size` bytes at `offset`, or at the current position (which then
  /// moves) when there is none; `done` gets the count, 0 at the end.
  virtual int Read(void* buffer, std::size_t size, const std::uint64_t* offset,
                   std::size_t& done) = 0;
  /// Writes up to `size` bytes, as Read; `done` 0 with no error means no room.
  virtual int Write(const void* buffer, std::size_t size, const std::uint64_t* offset,
                    std::size_t& done) = 0;
  virtual int Size(std::uint64_t& size) = 0;
  /// Moves the position to `offset`, or to the end.
  virtual int Seek(std::uint64_t offset, bool to_end) = 0;
  virtual int Truncate(std::uint64_t size) = 0;
  virtual int Sync() = 0;
  /// Releases the file; called once at most, and never again after.
  virtual int Close() = 0;
  /// Sets the permission bits.
  virtual int SetMode(std::uint32_t mode) = 0;
  /// Sets owner and group.
  virtual int SetOwner(std::uint32_t uid, std::uint32_t gid) = 0;
  /// What the open file is (fstat): the file itself, whatever its name now names.
  virtual int Status(FileStatus& status) = 0;
  /// The system's descriptor for kernel-side copies; -1 where there is none.
  virtual int fd() const { return -1; }
  /// Takes an exclusive advisory lock (flock) on the file without waiting, held
  /// until the file is closed; 0 or the error number (ENOTSUP where the layer
  /// has no locks).
  virtual int Lock() { return ENOTSUP; }
  /// From now on every write lands at the file's end, wherever the position
  /// stands (O_APPEND).
  virtual int AppendOnly() = 0;
  /// The current position.
  virtual int Position(std::uint64_t& at) = 0;
};

/// An open file. Every failure raises IoError; a short write counts as a failure.
/// Closing on destruction ignores errors: call Close() where a failed close matters.
class File {
 public:
  File() = default;
  File(FileSystem* fs, std::unique_ptr<FileHandle> handle, std::string path);
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool is_open() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  /// The system's descriptor, for kernel-side copies; -1 when the file is not open
  /// or its file layer has no descriptors (copies then go through a buffer).
  int fd() const { return handle_ && !read_limit_ ? handle_->fd() : -1; }
  /// From now on the file reads as if it ended at `size` (Size says so too):
  /// what a writer appends behind it meanwhile is not read. Copies of it go
  /// through a buffer.
  void LimitReads(std::uint64_t size) { read_limit_ = size; }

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
  /// Every write from now on lands at the end, also beside another writer.
  void AppendOnly();
  std::uint64_t Position();
  void Truncate(std::uint64_t size);
  /// Flushes the file's data to the disk (fsync).
  void Sync();
  void Close();
  /// Sets the permission bits (chmod), as a copy that takes a file's place keeps them.
  /// On a file system that keeps none (it answers ENOSYS or EOPNOTSUPP) it does nothing.
  void SetMode(std::uint32_t mode);
  /// Sets owner and group (chown); only the superuser may give a file away.
  /// On a file system that keeps none it does nothing.
  void SetOwner(std::uint32_t uid, std::uint32_t gid);
  /// Makes this a new, read-only description of the same file, reached through
  /// the descriptor and never through the name: fusefat, for one, reads back
  /// zeros through the descriptor that wrote, and the right bytes through
  /// another. Stays as it is where there is nothing to reopen (no /proc, or a
  /// file that is not on the disk). A lock (Lock) is taken again on the new one.
  void ReopenForReading();
  /// Whether `error`, raised by a write at this open file's end, says that the
  /// file system will not make the file longer (FAT through FUSE answers EPERM
  /// at the first such write once the file was closed) and nothing was written:
  /// the file still has `old_size` bytes.
  bool RefusedToGrow(const IoError& error, std::uint64_t old_size);
  /// What the open file is (fstat), device and inode included: compared with
  /// what a name holds, it tells whether the name still names this file.
  FileStatus Status();
  /// Marks the file as in use for as long as it stays open: an exclusive lock
  /// that FileSystem::InUse sees from any other open of the file. False where
  /// no lock could be taken; nothing else depends on it.
  bool Lock() noexcept {
    locked_ = handle_ && handle_->Lock() == 0;
    return locked_;
  }

 private:
  std::size_t ReadFrom(void* buffer, std::size_t size, const std::uint64_t* offset);
  void WriteFrom(const void* buffer, std::size_t size, std::uint64_t* offset);

  FileSystem* fs_ = nullptr;
  std::unique_ptr<FileHandle> handle_;
  std::string path_;
  bool locked_ = false;                      // Lock() took its lock
  std::optional<std::uint64_t> read_limit_;  // LimitReads
};

/// A file-system identity: whose permissions a file operation is checked
/// against, and who owns what it creates.
struct FsIdentity {
  std::uint32_t uid = 0;
  std::uint32_t gid = 0;
  bool operator==(const FsIdentity&) const = default;
};

/// One entry of a directory listing.
struct DirectoryEntry {
  std::string name;
  bool is_directory = false;  // a link to a directory counts as one
  bool is_link = false;       // a symbolic link, whatever it points to
};

/// One entry of a directory as VisitEntries hands it on: the name is valid
/// during that call only.
struct DirectoryEntryView {
  std::string_view name;
  bool is_directory = false;
  bool is_link = false;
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
///
/// Abstract so that tests and fuzz harnesses can work in memory; RealFileSystem
/// is the disk; the tests' MemoryFileSystem (tests/support/memory_file_system.h)
/// keeps everything in memory.
/// A catalogue's lock as a board takes it (FileSystem::LockCatalogue): held
/// for as long as the object lives, on a descriptor of its own.
class CatalogueLock {
 public:
  CatalogueLock() = default;
  explicit CatalogueLock(UniqueFd fd) : fd_(std::move(fd)) {}
  /// A lock of a layer without descriptors, let go by calling `release`.
  explicit CatalogueLock(std::function<void()> release) : release_(std::move(release)) {}
  ~CatalogueLock();
  CatalogueLock(CatalogueLock&& other) noexcept
      : fd_(std::move(other.fd_)), release_(std::exchange(other.release_, nullptr)) {}
  CatalogueLock& operator=(CatalogueLock&& other) noexcept;
  CatalogueLock(const CatalogueLock&) = delete;
  CatalogueLock& operator=(const CatalogueLock&) = delete;
  bool held() const { return static_cast<bool>(fd_) || static_cast<bool>(release_); }

 private:
  void Let();
  UniqueFd fd_;
  std::function<void()> release_;
};

/// What LockCatalogue did: the lock (not held where the file system takes no
/// locks), or why none was taken: kErrorBusy when another program held it for
/// the whole wait (`holder` its process id where the kernel says, else 0),
/// ECANCELED when the wait was called off, any other error of the open.
struct LockedCatalogue {
  int error = 0;
  long holder = 0;
  CatalogueLock lock;
  FileStatus status;  ///< the file that is locked, which the path named then
};

/// Called while a command waits for a catalogue's lock, with the path; false
/// calls the wait off.
using LockWaitObserver = std::function<bool(const std::string& path)>;

/// Told when a busy file (platform/semaphores.h) named a process that no longer
/// runs and was removed: its path and that process's id.
using StaleSemaphoreObserver = std::function<void(const std::string& path, long pid)>;

class FileSystem {
 public:
  /// Returns 0 to let the operation run, or the error number to fail it with.
  using FaultHook = std::function<int(FsOp op, const std::string& path)>;

  FileSystem() = default;
  virtual ~FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;

  void SetFaultHook(FaultHook hook) {
    hook_ = std::move(hook);
    hook_any_thread_ = false;
  }
  /// A fault hook that may be asked from any thread, in any order, and is safe
  /// to call so: the queries that a layer runs on the side (listings, stat) keep
  /// running there while it watches.
  void SetFaultHookForAnyThread(FaultHook hook) {
    hook_ = std::move(hook);
    hook_any_thread_ = static_cast<bool>(hook_);
  }

  /// Whether, running as root, the work in an area that another user owns is
  /// done with that owner's file-system identity (platform::AreaIdentity): on
  /// unless turned off. A layer without owners ignores it.
  virtual void SetActAsAreaOwner(bool on) { (void)on; }

  /// Takes the lock a board takes before it changes a catalogue (`exclusive`)
  /// or reads it: an fcntl lock over the whole file, on the open file
  /// description, and an flock. Waits for another holder for up to lock_wait(),
  /// telling the observer; once locked, makes sure the path still names the
  /// locked file (a replacement makes a new one) and locks that otherwise. A
  /// layer without locks returns no lock and no error.
  LockedCatalogue LockCatalogue(const std::string& path, bool exclusive) {
    return LockCatalogueWithin(path, exclusive, lock_wait());
  }
  /// The same with a wait of its own: a read that must not keep the window
  /// waiting (showing a file) waits less than a change.
  virtual LockedCatalogue LockCatalogueWithin(const std::string& path, bool exclusive,
                                              std::chrono::milliseconds wait) {
    (void)path;
    (void)exclusive;
    (void)wait;
    return {};
  }
  void SetLockWait(std::chrono::milliseconds wait) { lock_wait_ = wait; }
  std::chrono::milliseconds lock_wait() const { return lock_wait_; }
  void SetLockWaitObserver(LockWaitObserver observer) { lock_wait_observer_ = std::move(observer); }
  /// Tells the observer that the command waits for `path`; false: called off.
  bool KeepWaiting(const std::string& path) const {
    return !lock_wait_observer_ || lock_wait_observer_(path);
  }

  /// The busy files a command that changes a catalogue waits for and holds
  /// (platform::TakeSemaphores); none unless set.
  void SetSemaphores(std::vector<std::string> paths) { semaphores_ = std::move(paths); }
  const std::vector<std::string>& semaphores() const { return semaphores_; }
  void SetStaleSemaphoreObserver(StaleSemaphoreObserver observer) {
    stale_observer_ = std::move(observer);
  }
  void TellStaleSemaphore(const std::string& path, long pid) const {
    if (stale_observer_) stale_observer_(path, pid);
  }
  /// How many commands hold the busy files now, after adding `delta`.
  int ChangeSemaphoreHolds(int delta) { return semaphore_holds_ += delta; }

  // Guarded opens.

  /// Opens an existing file for reading and writing. Fails for a directory, a
  /// pipe or device, a read-only file and anything that does not exist.
  virtual OpenResult OpenExisting(const std::string& path) = 0;
  /// Creates a temporary list, or takes over an empty one. A link (symbolic or
  /// hard) in its place, a read-only file, or a file that already holds content is
  /// refused (the last with kErrorStaleTemporary): an earlier rewrite may have left
  /// its only copy there.
  virtual OpenResult CreateTemporary(const std::string& path) = 0;
  /// Creates a new file; fails when anything, a link included, exists under the path.
  virtual OpenResult CreateExclusive(const std::string& path) = 0;
  /// Opens an existing file only to read it: a read-only file opens too. Fails
  /// for a directory (EISDIR), a pipe or device (EINVAL) and anything missing.
  virtual OpenResult OpenForReading(const std::string& path) = 0;
  /// As OpenForReading, but a symbolic link under the path is not followed: it
  /// fails with ELOOP. For a download, which must be the file itself.
  virtual OpenResult OpenForReadingNoFollow(const std::string& path) = 0;

  // Raising operations.

  /// Opens an existing file for reading and writing, as OpenExisting, but raises.
  File OpenExistingOrThrow(const std::string& path);
  /// Creates a file or empties an existing one. Refuses a read-only file.
  virtual File CreateOrTruncate(const std::string& path) = 0;
  /// Removes a file. Refuses a read-only file and a directory.
  virtual void Remove(const std::string& path) = 0;
  /// Renames `from` to `to`, replacing what `to` names. A read-only file is
  /// neither renamed nor replaced (EACCES). The fault hook sees `from`.
  virtual void Rename(const std::string& from, const std::string& to) = 0;
  /// Renames `from` to `to` only when nothing exists under `to`; returns 0 or the
  /// error number: EEXIST when `to` exists, EINVAL, ENOSYS or ENOTSUP when the file
  /// system cannot rename without replacing (the caller then links and removes).
  /// A read-only file is not renamed (EACCES). The fault hook sees `from`.
  virtual int RenameNoReplace(const std::string& from, const std::string& to) = 0;
  /// Makes `to` a second name of the file `from`; returns 0 or the error number
  /// (EEXIST when `to` exists). The fault hook sees `from`.
  virtual int Link(const std::string& from, const std::string& to) = 0;
  /// Removes an entry for clean-up paths, where the command has already failed and
  /// a second error would only hide the first: no read-only check, no exception.
  /// False when nothing was removed.
  virtual bool TryRemove(const std::string& path) noexcept = 0;
  /// Flushes a directory's entries to the disk, so that creations and removals last.
  virtual void SyncDirectory(const std::string& dir) = 0;
  /// Creates a directory and its missing parents.
  virtual void MakeDirectories(const std::string& dir) = 0;

  // Queries; they never raise.

  /// True when something (file, directory, link target) exists under the path.
  virtual bool Exists(const std::string& path) = 0;
  /// The names in a directory, without "." and "..", in no particular order.
  /// Empty when the directory cannot be read; `error`, when given, then gets the
  /// error number (0 when the directory was read).
  virtual std::vector<std::string> ListNames(const std::string& dir, int* error = nullptr) = 0;
  /// stat: what the path names, links followed. Nothing when it cannot be
  /// reached; `error`, when given, gets the error number (0 on success).
  virtual std::optional<FileStatus> Stat(const std::string& path, int* error = nullptr) = 0;
  /// lstat: as Stat, but a link is described itself (is_link).
  virtual std::optional<FileStatus> LinkStatus(const std::string& path, int* error = nullptr) = 0;
  /// The path with every symbolic link, "." and ".." resolved (realpath).
  /// Nothing when it cannot be resolved; `error`, when given, gets the error
  /// number (0 on success).
  virtual std::optional<std::string> RealPath(const std::string& path, int* error = nullptr) = 0;
  /// The entries of a directory, without "." and "..", in no particular order, in
  /// one pass. The type comes from the directory itself where the file system
  /// records it; only entries of unknown type and links are looked up (a link to
  /// a directory is a directory, a dangling link is not). Empty when the directory
  /// cannot be read; `error`, when given, gets the error number (0 on success).
  virtual std::vector<DirectoryEntry> ListEntries(const std::string& dir, int* error = nullptr) = 0;
  /// ListEntries, each entry handed to `visit` as it is read instead of kept:
  /// a directory of a million files costs no string a name. The error number
  /// (0 when the directory was read); where it is not 0, what was visited
  /// before the failure is not the directory's listing, and is to be dropped.
  /// This layer's own visits what ListEntries gives.
  virtual int VisitEntries(const std::string& dir,
                           const std::function<void(const DirectoryEntryView&)>& visit);

  /// The entries of ListEntries, handed to `take` in runs of up to `run` as
  /// VisitEntries reads them (on the calling thread), so that the work on a run
  /// can go on while the next is read. Returns 0 or the error number; the runs
  /// handed before a failure stay handed, the rest is not.
  virtual int ListEntriesInRuns(const std::string& dir, std::size_t run,
                                const std::function<void(std::vector<DirectoryEntry>&)>& take);

  /// ListNames, keeping only the names `keep` accepts: a directory of 100,000
  /// files costs its one pass, but not 100,000 strings.
  virtual std::vector<std::string> ListNamesWhere(const std::string& dir,
                                                  const std::function<bool(std::string_view)>& keep,
                                                  int* error = nullptr);

  /// True when the shell pattern (with * or ?) matches any existing entry.
  virtual bool MatchesAny(const std::string& pattern) = 0;

  /// What an open file of this layer is (File::Status asks here): the handle's
  /// own answer, which a layer that maps devices or inodes maps as it maps Stat's.
  virtual int OpenFileStatus(FileHandle& handle, const std::string& path, FileStatus& status) {
    (void)path;
    return handle.Status(status);
  }
  /// Whether another open of the file holds a lock on it (File::Lock), which
  /// a command that is still running does: kHeld; kFree when a lock was taken
  /// and nobody held one; kUnknown where the file system takes no locks.
  enum class LockState { kHeld, kFree, kUnknown };
  virtual LockState ProbeLock(const std::string& path) {
    (void)path;
    return LockState::kUnknown;
  }
  /// True when another open of the file holds a lock on it. False where that
  /// cannot be told.
  bool InUse(const std::string& path) { return ProbeLock(path) == LockState::kHeld; }

  /// Whether queries (stat, listing) may run on another thread while this one
  /// works: never while a fault hook watches whose order of calls is its
  /// contract (SetFaultHook), and never on a layer that is not safe to use from
  /// two threads at once (the default).
  virtual bool AllowsConcurrentQueries() const { return false; }

  /// The bytes that may still be written to the volume that holds `dir`;
  /// nothing when that cannot be told (then a caller must reckon with none).
  virtual std::optional<std::uint64_t> AvailableBytes(const std::string& dir) {
    (void)dir;
    return std::nullopt;
  }

  /// Asks the fault hook about an operation; returns the error number to fail with.
  int Check(FsOp op, const std::string& path) const;
  /// Raises IoError when the fault hook fails the operation.
  void CheckOrThrow(FsOp op, const char* operation, const std::string& path) const;

 protected:
  bool has_fault_hook() const { return static_cast<bool>(hook_); }
  /// A fault hook watches the order of the calls (SetFaultHook, not ...ForAnyThread).
  bool has_ordered_fault_hook() const { return has_fault_hook() && !hook_any_thread_; }

 private:
  FaultHook hook_;
  bool hook_any_thread_ = false;
  std::chrono::milliseconds lock_wait_{10'000};
  LockWaitObserver lock_wait_observer_;
  std::vector<std::string> semaphores_;
  StaleSemaphoreObserver stale_observer_;
  std::atomic<int> semaphore_holds_{0};
};

/// The file layer on the real disk.
class RealFileSystem : public FileSystem {
 public:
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
  std::vector<std::string> ListNamesWhere(const std::string& dir,
                                          const std::function<bool(std::string_view)>& keep,
                                          int* error = nullptr) override;
  std::optional<FileStatus> Stat(const std::string& path, int* error = nullptr) override;
  std::optional<FileStatus> LinkStatus(const std::string& path, int* error = nullptr) override;
  std::optional<std::string> RealPath(const std::string& path, int* error = nullptr) override;
  std::vector<DirectoryEntry> ListEntries(const std::string& dir, int* error = nullptr) override;
  int VisitEntries(const std::string& dir,
                   const std::function<void(const DirectoryEntryView&)>& visit) override;
  bool MatchesAny(const std::string& pattern) override;
  LockState ProbeLock(const std::string& path) override;
  LockedCatalogue LockCatalogueWithin(const std::string& path, bool exclusive,
                                      std::chrono::milliseconds wait) override;
  bool AllowsConcurrentQueries() const override { return !has_ordered_fault_hook(); }
  std::optional<std::uint64_t> AvailableBytes(const std::string& dir) override;
  void SetActAsAreaOwner(bool on) override { act_as_area_owner_ = on; }

 private:
  File Wrap(UniqueFd fd, const std::string& path);
  /// The identity to work with in directory `dir`: its owner's where root acts
  /// as the owner of an area there, else nothing (the program's own).
  std::optional<FsIdentity> IdentityIn(const std::string& dir) const;

  bool act_as_area_owner_ = true;
  OpenResult OpenReadOnly(const std::string& path, bool follow);
};

/// The file layer every program uses when nothing else is asked for: the disk.
FileSystem& DefaultFileSystem();

}  // namespace dorventa::platform

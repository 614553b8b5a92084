#include "platform/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <glob.h>
#include <linux/openat2.h>
#include <sched.h>
#include <stdio.h>  // renameat2
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/area_identity.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/unique_handles.h"

namespace dorventa::platform {

namespace {

constexpr mode_t kNewFileMode = 0666;  // the umask decides the rest

bool IsReadOnly(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

// Retries a system call that was interrupted by a signal.
template <typename Call>
auto Retry(Call call) {
  for (;;) {
    auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

// The directory that holds the entry `path` names.
std::string ParentDir(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A directory opened only as a place to resolve names from; -1 with errno set.
int OpenPlace(const std::string& dir) {
  return Retry([&] { return ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); });
}

// Within a command's DirectoryScope: the descriptor it keeps for the directory
// of `path`, and the name to look up beneath it, so that the directory's path
// is not walked again for each of its files. Nothing outside a scope, or for a
// path whose last part is no name.
struct KeptName {
  int dir = -1;
  const char* name = nullptr;  ///< within the path asked about
};
std::optional<KeptName> KeptBeneath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::string_view name = std::string_view(path).substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  const std::string_view dir =
      slash == 0 ? std::string_view("/") : std::string_view(path).substr(0, slash);
  const std::optional<int> kept =
      KeptDirectory(dir, [&dir] { return OpenPlace(std::string(dir)); });
  if (!kept || *kept < 0) return std::nullopt;
  return KeptName{*kept, path.c_str() + slash + 1};
}

// Opens the name of `path` beneath its directory with no symbolic link
// followed: the directory as given (an area, named by whoever runs the
// command), then the name resolved once, beneath it. openat2 where the kernel
// has it; else openat with O_NOFOLLOW, which guards the last component, the
// only one a file of an area has. Returns the descriptor, empty with errno set
// when the open failed.
UniqueFd OpenBeneath(const std::string& path, int flags, mode_t mode) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.empty() || name == "." || name == "..") {
    return UniqueFd(
        Retry([&] { return ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); }));
  }
  // Only a place to resolve the name from: its close, which keeps errno, has
  // nothing to report. A command's DirectoryScope keeps it for the next name.
  UniqueFd own_dir;
  const std::optional<int> kept = KeptDirectory(dir, [&dir] { return OpenPlace(dir); });
  if (!kept) own_dir.Reset(OpenPlace(dir));
  const int dir_fd = kept ? *kept : own_dir.get();
  if (dir_fd < 0) return UniqueFd();
  open_how how{};
  how.flags = static_cast<__u64>(static_cast<unsigned int>(flags | O_CLOEXEC));
  how.mode = (flags & O_CREAT) != 0 ? static_cast<__u64>(mode) : 0;
  how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
  long fd = Retry([&] { return ::syscall(SYS_openat2, dir_fd, name.c_str(), &how, sizeof how); });
  if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
    // No openat2 here (an older kernel, or a sandbox that forbids it).
    fd =
        Retry([&] { return ::openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode); });
  }
  return UniqueFd(static_cast<int>(fd));
}

// 0 when an opened descriptor is a writable regular file, else why it is not.
int CheckWritableRegular(const UniqueFd& fd) {
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  // A pipe or a device: reading it may never end, and it holds no list.
  if (!S_ISREG(st.st_mode)) return EINVAL;
  if (IsReadOnly(st)) return EACCES;
  return 0;
}

FileStatus ToStatus(const struct stat& st);

// An open descriptor on the disk.
class DiskHandle : public FileHandle {
 public:
  explicit DiskHandle(UniqueFd fd) : fd_(std::move(fd)) {}
  DiskHandle(const DiskHandle&) = delete;
  DiskHandle& operator=(const DiskHandle&) = delete;

  int Read(void* buffer, std::size_t size, const std::uint64_t* offset,
           std::size_t& done) override {
    ssize_t n = Retry([&] {
      return offset ? ::pread(fd_.get(), buffer, size, static_cast<off_t>(*offset))
                    : ::read(fd_.get(), buffer, size);
    });
    if (n < 0) return errno;
    done = static_cast<std::size_t>(n);
    return 0;
  }
  int Write(const void* buffer, std::size_t size, const std::uint64_t* offset,
            std::size_t& done) override {
    ssize_t n = Retry([&] {
      return offset ? ::pwrite(fd_.get(), buffer, size, static_cast<off_t>(*offset))
                    : ::write(fd_.get(), buffer, size);
    });
    if (n < 0) return errno;
    done = static_cast<std::size_t>(n);
    return 0;
  }
  int Size(std::uint64_t& size) override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return errno;
    size = static_cast<std::uint64_t>(st.st_size);
    return 0;
  }
  int Seek(std::uint64_t offset, bool to_end) override {
    off_t at = to_end ? ::lseek(fd_.get(), 0, SEEK_END)
                      : ::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET);
    return at < 0 ? errno : 0;
  }
  int AppendOnly() override {
    const int flags = ::fcntl(fd_.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd_.get(), F_SETFL, flags | O_APPEND) != 0) return errno;
    return 0;
  }
  int Position(std::uint64_t& at) override {
    const off_t where = ::lseek(fd_.get(), 0, SEEK_CUR);
    if (where < 0) return errno;
    at = static_cast<std::uint64_t>(where);
    return 0;
  }
  int Truncate(std::uint64_t size) override {
    return Retry([&] { return ::ftruncate(fd_.get(), static_cast<off_t>(size)); }) != 0 ? errno : 0;
  }
  int Sync() override {
    return Retry([&] { return ::fsync(fd_.get()); }) != 0 ? errno : 0;
  }
  int Close() override { return fd_.Close(); }
  int SetMode(std::uint32_t mode) override {
    return ::fchmod(fd_.get(), static_cast<mode_t>(mode)) == 0 ? 0 : errno;
  }
  int SetOwner(std::uint32_t uid, std::uint32_t gid) override {
    return ::fchown(fd_.get(), static_cast<uid_t>(uid), static_cast<gid_t>(gid)) == 0 ? 0 : errno;
  }
  int Status(FileStatus& status) override {
    struct stat st {};
    if (::fstat(fd_.get(), &st) != 0) return errno;
    status = ToStatus(st);
    return 0;
  }
  int fd() const override { return fd_.get(); }
  int Lock() override {
    // Refused only for as long as another command looks whether the file is in
    // use (FileSystem::ProbeLock), which holds its shared lock for a moment.
    // Anyone else holds it for good: a few tries only.
    for (int attempt = 0;; ++attempt) {
      if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return 0;
      if (errno != EWOULDBLOCK || attempt == 16) return errno;
      (void)::sched_yield();  // cannot fail on Linux
    }
  }

 private:
  UniqueFd fd_;
};

FileStatus ToStatus(const struct stat& st) {
  FileStatus status;
  status.is_directory = S_ISDIR(st.st_mode);
  status.is_regular = S_ISREG(st.st_mode);
  status.is_link = S_ISLNK(st.st_mode);
  status.read_only = !status.is_link && IsReadOnly(st);
  status.size = static_cast<std::uint64_t>(st.st_size);
  status.device = static_cast<std::uint64_t>(st.st_dev);
  status.inode = static_cast<std::uint64_t>(st.st_ino);
  status.links = static_cast<std::uint64_t>(st.st_nlink);
  status.mode = static_cast<std::uint32_t>(st.st_mode);
  status.change_time = static_cast<std::int64_t>(st.st_ctim.tv_sec);
  status.modify_time_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 +
                          static_cast<std::int64_t>(st.st_mtim.tv_nsec);
  status.uid = static_cast<std::uint32_t>(st.st_uid);
  status.gid = static_cast<std::uint32_t>(st.st_gid);
  return status;
}

// 0 when the entry may be renamed or replaced: missing, a link, a directory, or a
// file whose owner-write bit is set.
int CheckNotReadOnly(const std::string& path) {
  struct stat st {};
  const std::optional<KeptName> kept = KeptBeneath(path);
  const int rc = kept ? ::fstatat(kept->dir, kept->name, &st, AT_SYMLINK_NOFOLLOW)
                      : ::lstat(path.c_str(), &st);
  if (rc != 0) return 0;  // the rename itself reports it
  return S_ISREG(st.st_mode) && IsReadOnly(st) ? EACCES : 0;
}

}  // namespace

const char* FsOpName(FsOp op) {
  switch (op) {
    case FsOp::Open:
      return "open";
    case FsOp::Create:
      return "create";
    case FsOp::Read:
      return "read";
    case FsOp::Write:
      return "write";
    case FsOp::Truncate:
      return "truncate";
    case FsOp::Sync:
      return "sync";
    case FsOp::Close:
      return "close";
    case FsOp::Remove:
      return "remove";
    case FsOp::Stat:
      return "stat";
    case FsOp::List:
      return "list";
    case FsOp::MakeDir:
      return "make directory";
    case FsOp::Rename:
      return "rename";
    case FsOp::Link:
      return "link";
  }
  return "?";
}

// ---------------------------------------------------------------------------
// File

File::File(FileSystem* fs, std::unique_ptr<FileHandle> handle, std::string path)
    : fs_(fs), handle_(std::move(handle)), path_(std::move(path)) {}

File::~File() {
  // A close that matters was asked for with Close(), which reports it.
  if (handle_) (void)handle_->Close();
}

File::File(File&& other) noexcept
    : fs_(other.fs_),
      handle_(std::move(other.handle_)),
      path_(std::move(other.path_)),
      locked_(other.locked_),
      read_limit_(std::exchange(other.read_limit_, std::nullopt)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    // As in the destructor: Close() is the one that reports.
    if (handle_) (void)handle_->Close();
    fs_ = other.fs_;
    handle_ = std::move(other.handle_);
    path_ = std::move(other.path_);
    locked_ = other.locked_;
    read_limit_ = std::exchange(other.read_limit_, std::nullopt);
  }
  return *this;
}

std::size_t File::ReadFrom(void* buffer, std::size_t size, const std::uint64_t* offset) {
  fs_->CheckOrThrow(FsOp::Read, "read", path_);
  if (read_limit_) {
    const std::uint64_t at = offset != nullptr ? *offset : Position();
    if (at >= *read_limit_) return 0;
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, *read_limit_ - at));
  }
  std::size_t done = 0;
  if (int error = handle_->Read(buffer, size, offset, done)) throw IoError("read", path_, error);
  return done;
}

std::size_t File::Read(void* buffer, std::size_t size) {
  return ReadFrom(buffer, size, nullptr);
}

std::size_t File::ReadAt(void* buffer, std::size_t size, std::uint64_t offset) {
  return ReadFrom(buffer, size, &offset);
}

void File::WriteFrom(const void* buffer, std::size_t size, std::uint64_t* offset) {
  fs_->CheckOrThrow(FsOp::Write, "write", path_);
  const char* p = static_cast<const char*>(buffer);
  while (size > 0) {
    std::size_t done = 0;
    if (int error = handle_->Write(p, size, offset, done)) throw IoError("write", path_, error);
    if (done == 0) throw IoError("write", path_, ENOSPC);
    p += done;
    size -= done;
    if (offset != nullptr) *offset += done;
  }
}

void File::Write(const void* buffer, std::size_t size) {
  WriteFrom(buffer, size, nullptr);
}

void File::WriteAt(const void* buffer, std::size_t size, std::uint64_t offset) {
  WriteFrom(buffer, size, &offset);
}

std::uint64_t File::Size() {
  fs_->CheckOrThrow(FsOp::Stat, "stat", path_);
  std::uint64_t size = 0;
  if (int error = handle_->Size(size)) throw IoError("stat", path_, error);
  return read_limit_ ? std::min(size, *read_limit_) : size;
}

void File::SeekTo(std::uint64_t offset) {
  if (int error = handle_->Seek(offset, false)) throw IoError("seek", path_, error);
}

void File::SeekToEnd() {
  if (int error = handle_->Seek(0, true)) throw IoError("seek", path_, error);
}

void File::AppendOnly() {
  if (int error = handle_->AppendOnly()) throw IoError("open", path_, error);
}

std::uint64_t File::Position() {
  std::uint64_t at = 0;
  if (int error = handle_->Position(at)) throw IoError("seek", path_, error);
  return at;
}

void File::Truncate(std::uint64_t size) {
  fs_->CheckOrThrow(FsOp::Truncate, "truncate", path_);
  if (int error = handle_->Truncate(size)) throw IoError("truncate", path_, error);
}

void File::Sync() {
  fs_->CheckOrThrow(FsOp::Sync, "sync", path_);
  if (int error = handle_->Sync()) throw IoError("sync", path_, error);
}

void File::Close() {
  if (!handle_) return;
  std::unique_ptr<FileHandle> handle = std::move(handle_);
  if (int error = fs_->Check(FsOp::Close, path_)) {
    // The hook's failure is the one told; the file is let go all the same.
    (void)handle->Close();
    throw IoError("close", path_, error);
  }
  if (int error = handle->Close()) throw IoError("close", path_, error);
}

namespace {

// A file system that keeps no permission bits or owners of its own (FAT
// through FUSE, many network shares) gives every file the mount's: there is
// nothing to carry over, and every file there already has what the old one had.
bool KeepsNoModes(int error) {
  return error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

void File::SetMode(std::uint32_t mode) {
  fs_->CheckOrThrow(FsOp::Write, "chmod", path_);
  if (!handle_) throw IoError("chmod", path_, EBADF);
  if (int error = handle_->SetMode(mode); error != 0 && !KeepsNoModes(error)) {
    throw IoError("chmod", path_, error);
  }
}

bool File::RefusedToGrow(const IoError& error, std::uint64_t old_size) {
  return error.error_number() == EPERM && is_open() && Size() == old_size;
}

void File::ReopenForReading() {
  const int current = fd();
  if (current < 0) return;
  const std::string self = "/proc/self/fd/" + std::to_string(current);
  // Where the file cannot be reopened (no /proc), it is read as it is.
  UniqueFd reopened(::open(self.c_str(), O_RDONLY | O_CLOEXEC));
  if (!reopened) return;
  std::unique_ptr<FileHandle> writer =
      std::exchange(handle_, std::make_unique<DiskHandle>(std::move(reopened)));
  if (int error = writer->Close()) throw IoError("close", path_, error);
  if (locked_) Lock();
}

void File::SetOwner(std::uint32_t uid, std::uint32_t gid) {
  fs_->CheckOrThrow(FsOp::Write, "chown", path_);
  if (!handle_) throw IoError("chown", path_, EBADF);
  if (int error = handle_->SetOwner(uid, gid); error != 0 && !KeepsNoModes(error)) {
    throw IoError("chown", path_, error);
  }
}

FileStatus File::Status() {
  fs_->CheckOrThrow(FsOp::Stat, "stat", path_);
  if (!handle_) throw IoError("stat", path_, EBADF);
  FileStatus status;
  if (int error = fs_->OpenFileStatus(*handle_, path_, status)) throw IoError("stat", path_, error);
  return status;
}

// ---------------------------------------------------------------------------
// FileSystem

std::vector<std::string> FileSystem::ListNamesWhere(
    const std::string& dir, const std::function<bool(std::string_view)>& keep, int* error) {
  std::vector<std::string> names = ListNames(dir, error);
  std::erase_if(names, [&keep](const std::string& name) { return !keep(name); });
  return names;
}

int FileSystem::VisitEntries(const std::string& dir,
                             const std::function<void(const DirectoryEntryView&)>& visit) {
  int error = 0;
  for (const DirectoryEntry& entry : ListEntries(dir, &error)) {
    visit({entry.name, entry.is_directory, entry.is_link});
  }
  return error;
}

int FileSystem::ListEntriesInRuns(const std::string& dir, std::size_t run,
                                  const std::function<void(std::vector<DirectoryEntry>&)>& take) {
  std::vector<DirectoryEntry> entries;
  const int error = VisitEntries(dir, [&](const DirectoryEntryView& entry) {
    entries.push_back({std::string(entry.name), entry.is_directory, entry.is_link});
    if (entries.size() == run) {
      take(entries);
      entries.clear();
      entries.reserve(run);
    }
  });
  if (error == 0 && !entries.empty()) take(entries);
  return error;
}

int FileSystem::Check(FsOp op, const std::string& path) const {
  return hook_ ? hook_(op, path) : 0;
}

void FileSystem::CheckOrThrow(FsOp op, const char* operation, const std::string& path) const {
  const int error = Check(op, path);
  if (error == 0) return;
  if (op == FsOp::Create) throw IoError(ErrorKind::kCreate, operation, path, error);
  throw IoError(operation, path, error);
}

File FileSystem::OpenExistingOrThrow(const std::string& path) {
  OpenResult result = OpenExisting(path);
  if (!result.ok()) throw IoError("open", path, result.error);
  return std::move(result.file);
}

// ---------------------------------------------------------------------------
// RealFileSystem

OpenResult RealFileSystem::OpenForReading(const std::string& path) {
  return OpenReadOnly(path, true);
}

OpenResult RealFileSystem::OpenForReadingNoFollow(const std::string& path) {
  return OpenReadOnly(path, false);
}

OpenResult RealFileSystem::OpenReadOnly(const std::string& path, bool follow) {
  OpenResult result;
  if ((result.error = Check(FsOp::Open, path)) != 0) return result;
  ActingAs acting(IdentityIn(ParentDir(path)));
  // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below.
  const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  UniqueFd fd = follow ? UniqueFd(Retry([&] { return ::open(path.c_str(), flags); }))
                       : OpenBeneath(path, flags, 0);
  if (!fd) {
    result.error = errno;
    return result;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    result.error = errno;
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    return result;
  }
  // Reads wait for the disk as every read does. The descriptor's status flags
  // are the ones it was opened with: none is left once O_NONBLOCK goes.
  if (::fcntl(fd.get(), F_SETFL, 0) != 0) {
    result.error = errno;
    return result;
  }
  result.file = Wrap(std::move(fd), path);
  return result;
}

File RealFileSystem::Wrap(UniqueFd fd, const std::string& path) {
  return File(this, std::make_unique<DiskHandle>(std::move(fd)), path);
}

OpenResult RealFileSystem::OpenExisting(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Open, path)) != 0) return result;
  ActingAs acting(IdentityIn(ParentDir(path)));
  UniqueFd fd(Retry([&] { return ::open(path.c_str(), O_RDWR | O_CLOEXEC); }));
  if (!fd) {
    result.error = errno;
    return result;
  }
  if ((result.error = CheckWritableRegular(fd)) != 0) return result;
  result.file = Wrap(std::move(fd), path);
  return result;
}

OpenResult RealFileSystem::CreateTemporary(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Create, path)) != 0) return result;
  ActingAs acting(IdentityIn(ParentDir(path)));
  UniqueFd fd = OpenBeneath(path, O_RDWR | O_CREAT, kNewFileMode);
  if (!fd) {
    result.error = errno;
    return result;
  }
  if ((result.error = CheckWritableRegular(fd)) != 0) return result;
  // A file that cannot be looked at may hold content as well: it is left alone.
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != 0) {
    result.error = kErrorStaleTemporary;
    return result;
  }
  if (st.st_nlink != 1) {
    // A hard link: the list would be written into a file elsewhere as well.
    result.error = EMLINK;
    return result;
  }
  result.file = Wrap(std::move(fd), path);
  return result;
}

OpenResult RealFileSystem::CreateExclusive(const std::string& path) {
  OpenResult result;
  if ((result.error = Check(FsOp::Create, path)) != 0) return result;
  ActingAs acting(IdentityIn(ParentDir(path)));
  UniqueFd fd = OpenBeneath(path, O_RDWR | O_CREAT | O_EXCL, kNewFileMode);
  if (!fd) {
    result.error = errno;
    return result;
  }
  result.file = Wrap(std::move(fd), path);
  return result;
}

File RealFileSystem::CreateOrTruncate(const std::string& path) {
  CheckOrThrow(FsOp::Create, "create", path);
  ActingAs acting(IdentityIn(ParentDir(path)));
  // Opened without O_TRUNC first: the read-only test must come before anything is emptied.
  UniqueFd fd(
      Retry([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode); }));
  if (!fd) throw IoError(ErrorKind::kCreate, "create", path, errno);
  if (int error = CheckWritableRegular(fd))
    throw IoError(ErrorKind::kCreate, "create", path, error);
  File file = Wrap(std::move(fd), path);
  file.Truncate(0);
  return file;
}

void RealFileSystem::Remove(const std::string& path) {
  CheckOrThrow(FsOp::Remove, "remove", path);
  ActingAs acting(IdentityIn(ParentDir(path)));
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw IoError("remove", path, errno);
  if (S_ISDIR(st.st_mode)) throw IoError("remove", path, EISDIR);
  if (!S_ISLNK(st.st_mode) && IsReadOnly(st)) throw IoError("remove", path, EACCES);
  if (::unlink(path.c_str()) != 0) throw IoError("remove", path, errno);
}

void RealFileSystem::Rename(const std::string& from, const std::string& to) {
  CheckOrThrow(FsOp::Rename, "rename", from);
  ActingAs acting(IdentityIn(ParentDir(from)));
  if (int error = CheckNotReadOnly(from)) throw IoError("rename", from, error);
  if (int error = CheckNotReadOnly(to)) throw IoError("rename", to, error);
  if (::rename(from.c_str(), to.c_str()) != 0) throw IoError("rename", from, errno);
}

std::optional<std::uint64_t> RealFileSystem::AvailableBytes(const std::string& dir) {
  if (Check(FsOp::Stat, dir) != 0) return std::nullopt;
  struct statvfs volume {};
  if (::statvfs(dir.c_str(), &volume) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(volume.f_bavail) * volume.f_frsize;
}

int RealFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
  if (int error = Check(FsOp::Rename, from)) return error;
  // Between areas of two owners no one identity may change both: the caller copies.
  const std::optional<FsIdentity> identity = IdentityIn(ParentDir(from));
  if (identity != IdentityIn(ParentDir(to))) return EXDEV;
  ActingAs acting(identity);
  if (int error = CheckNotReadOnly(from)) return error;
  const std::optional<KeptName> source = KeptBeneath(from);
  const std::optional<KeptName> target = source ? KeptBeneath(to) : std::nullopt;
  const int rc =
      target ? ::renameat2(source->dir, source->name, target->dir, target->name, RENAME_NOREPLACE)
             : ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  return rc != 0 ? errno : 0;
}

int RealFileSystem::Link(const std::string& from, const std::string& to) {
  if (int error = Check(FsOp::Link, from)) return error;
  const std::optional<FsIdentity> identity = IdentityIn(ParentDir(from));
  if (identity != IdentityIn(ParentDir(to))) return EXDEV;
  ActingAs acting(identity);
  return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

bool RealFileSystem::TryRemove(const std::string& path) noexcept {
  try {
    if (Check(FsOp::Remove, path) != 0) return false;
    ActingAs acting(IdentityIn(ParentDir(path)));
    return ::unlink(path.c_str()) == 0;
  } catch (...) {
    return false;
  }
}

std::optional<FsIdentity> RealFileSystem::IdentityIn(const std::string& dir) const {
  if (!act_as_area_owner_) return std::nullopt;
  return IdentityInDirectory(dir);
}

void RealFileSystem::SyncDirectory(const std::string& dir) {
  CheckOrThrow(FsOp::Sync, "sync", dir);
  ActingAs acting(IdentityIn(dir));
  UniqueFd fd(Retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd) throw IoError("sync", dir, errno);
  const int rc = Retry([&] { return ::fsync(fd.get()); });
  const int error = errno;
  // Nothing is written through a directory's descriptor: the fsync told
  // whatever there was to tell, and the close has nothing to add.
  // Some file systems cannot sync a directory; their entries are as durable as they get.
  if (rc != 0 && error != EINVAL && error != ENOTSUP) throw IoError("sync", dir, error);
}

void RealFileSystem::MakeDirectories(const std::string& dir) {
  CheckOrThrow(FsOp::MakeDir, "make directory", dir);
  for (std::size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos != dir.size() && dir[pos] != '/') continue;
    std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
      throw IoError("make directory", part, errno);
    }
  }
}

bool RealFileSystem::Exists(const std::string& path) {
  if (Check(FsOp::Stat, path) != 0) return false;
  ActingAs acting(IdentityIn(ParentDir(path)));
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

std::vector<std::string> RealFileSystem::ListNames(const std::string& dir, int* error) {
  return ListNamesWhere(
      dir, [](std::string_view) { return true; }, error);
}

std::vector<std::string> RealFileSystem::ListNamesWhere(
    const std::string& dir, const std::function<bool(std::string_view)>& keep, int* error) {
  std::vector<std::string> names;
  int failed = Check(FsOp::List, dir);
  ActingAs acting(IdentityIn(dir));
  if (failed == 0) {
    // Only read: the stream's close has nothing to report.
    if (const UniqueDir d(::opendir(dir.c_str())); d) {
      for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(d.get());
        if (entry == nullptr) {
          failed = errno;
          break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !keep(name)) continue;
        names.emplace_back(name);
      }
    } else {
      failed = errno;
    }
  }
  if (failed != 0) names.clear();
  if (error != nullptr) *error = failed;
  return names;
}

namespace {

std::optional<FileStatus> StatWith(int (*call)(const char*, struct stat*), const std::string& path,
                                   int* error) {
  struct stat st {};
  const std::optional<KeptName> kept = KeptBeneath(path);
  const int flags = call == &::lstat ? AT_SYMLINK_NOFOLLOW : 0;
  const int rc = kept ? ::fstatat(kept->dir, kept->name, &st, flags) : call(path.c_str(), &st);
  const int failed = rc == 0 ? 0 : errno;
  if (error != nullptr) *error = failed;
  if (failed != 0) return std::nullopt;
  return ToStatus(st);
}

}  // namespace

std::optional<FileStatus> RealFileSystem::Stat(const std::string& path, int* error) {
  if (int failed = Check(FsOp::Stat, path)) {
    if (error != nullptr) *error = failed;
    return std::nullopt;
  }
  ActingAs acting(IdentityIn(ParentDir(path)));
  return StatWith(&::stat, path, error);
}

std::optional<FileStatus> RealFileSystem::LinkStatus(const std::string& path, int* error) {
  if (int failed = Check(FsOp::Stat, path)) {
    if (error != nullptr) *error = failed;
    return std::nullopt;
  }
  ActingAs acting(IdentityIn(ParentDir(path)));
  return StatWith(&::lstat, path, error);
}

std::optional<std::string> RealFileSystem::RealPath(const std::string& path, int* error) {
  int failed = Check(FsOp::Stat, path);
  std::optional<std::string> resolved;
  ActingAs acting(IdentityIn(ParentDir(path)));
  if (failed == 0) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (real) {
      resolved = real.get();
    } else {
      failed = errno;
    }
  }
  if (error != nullptr) *error = failed;
  return resolved;
}

std::vector<DirectoryEntry> RealFileSystem::ListEntries(const std::string& dir, int* error) {
  std::vector<DirectoryEntry> entries;
  const int failed = VisitEntries(dir, [&entries](const DirectoryEntryView& entry) {
    entries.push_back({std::string(entry.name), entry.is_directory, entry.is_link});
  });
  if (failed != 0) entries.clear();
  if (error != nullptr) *error = failed;
  return entries;
}

int RealFileSystem::VisitEntries(const std::string& dir,
                                 const std::function<void(const DirectoryEntryView&)>& visit) {
  int failed = Check(FsOp::List, dir);
  if (failed != 0) return failed;
  ActingAs acting(IdentityIn(dir));
  // Only read: the stream's close has nothing to report.
  const UniqueDir d(::opendir(dir.c_str()));
  if (!d) return errno;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(d.get());
    if (entry == nullptr) return errno;
    DirectoryEntryView out{entry->d_name};
    if (out.name == "." || out.name == "..") continue;
    if (entry->d_type == DT_DIR) {
      out.is_directory = true;
    } else if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      // The directory does not say, or the entry is a link: ask for its target.
      // What cannot be reached (a dangling link, a loop) is no directory.
      struct stat st {};
      const bool asked = Check(FsOp::Stat, JoinPath(dir, out.name)) == 0;
      out.is_link =
          entry->d_type == DT_LNK ||
          (asked && ::fstatat(::dirfd(d.get()), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(st.st_mode));
      out.is_directory =
          asked && ::fstatat(::dirfd(d.get()), entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
    }
    visit(out);
  }
}

bool RealFileSystem::MatchesAny(const std::string& pattern) {
  if (Check(FsOp::List, pattern) != 0) return false;
  glob_t matches{};
  int rc = ::glob(pattern.c_str(), GLOB_NOSORT, nullptr, &matches);
  bool any = rc == 0 && matches.gl_pathc > 0;
  ::globfree(&matches);
  return any;
}

FileSystem::LockState RealFileSystem::ProbeLock(const std::string& path) {
  if (Check(FsOp::Open, path) != 0) return LockState::kUnknown;
  const UniqueFd fd(
      ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) return LockState::kUnknown;
  // A shared lock is refused only while someone holds the exclusive one; ours
  // goes again with the descriptor, whose close has nothing else to report.
  if (::flock(fd.get(), LOCK_SH | LOCK_NB) == 0) return LockState::kFree;
  return errno == EWOULDBLOCK ? LockState::kHeld : LockState::kUnknown;
}

CatalogueLock::~CatalogueLock() {
  Let();
}

void CatalogueLock::Let() {
  // The locks go with the descriptor; nothing was written through it.
  fd_.Reset();
  if (release_) std::exchange(release_, nullptr)();
}

CatalogueLock& CatalogueLock::operator=(CatalogueLock&& other) noexcept {
  if (this != &other) {
    Let();
    fd_ = std::move(other.fd_);
    release_ = std::exchange(other.release_, nullptr);
  }
  return *this;
}

namespace {

constexpr decltype(statfs::f_type) kFuseMagic = 0x65735546;

// One attempt at both locks of a catalogue: 0, EWOULDBLOCK while another
// program holds one of them, or why the file system takes none.
int TryCatalogueLocks(int fd, bool exclusive) {
  struct flock range {};
  range.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  range.l_whence = SEEK_SET;  // l_start 0, l_len 0: the whole file, however it grows
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    if (errno == EAGAIN || errno == EACCES) return EWOULDBLOCK;
    if (errno != EINVAL) return errno;
    // A kernel without locks on the open file description: the flock alone.
  }
  if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
    const int error = errno;
    if (error == EWOULDBLOCK) {
      // Best effort: a record lock left behind goes with the descriptor, and
      // the next attempt on it takes it again.
      range.l_type = F_UNLCK;
      (void)::fcntl(fd, F_OFD_SETLK, &range);
    }
    return error;
  }
  return 0;
}

// The first holder of a lock on `device` ("08:01:1234") that /proc/locks
// names, other than this process; 0 where it names none.
long HolderInProcLocks(const char* device) {
  // Only read: its close has nothing to report. A read that fails ends the
  // search as the end does: the holder is told where the kernel says.
  const UniqueStdioFile locks(std::fopen("/proc/locks", "re"));
  if (!locks) return 0;
  long holder = 0;
  char line[512];
  while (holder == 0 && std::fgets(line, sizeof line, locks.get()) != nullptr) {
    // "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF"; a waiter's line has "->".
    if (std::strstr(line, "->") != nullptr) continue;
    char kind[16], advisory[16], access[16], where[64];
    long pid = 0;
    if (std::sscanf(line, "%*s %15s %15s %15s %ld %63s", kind, advisory, access, &pid, where) != 5)
      continue;
    if (pid > 0 && pid != ::getpid() && std::strcmp(where, device) == 0) holder = pid;
  }
  return holder;
}

// The process that holds a lock on the open file, where the kernel says: the
// owner of a record lock, else the first holder /proc/locks names.
long LockHolder(int fd, bool exclusive) {
  struct flock range {};
  range.l_type = static_cast<short>(exclusive ? F_WRLCK : F_RDLCK);
  range.l_whence = SEEK_SET;
  if (::fcntl(fd, F_GETLK, &range) == 0 && range.l_type != F_UNLCK && range.l_pid > 0)
    return range.l_pid;
  struct stat st {};
  if (::fstat(fd, &st) != 0) return 0;
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // The kernel writes /proc/locks a page at a time and lets go of its lock
  // list in between, so a lock let go meanwhile shifts the lines after it and
  // one of them can be missed: a look that finds no holder is made again.
  long holder = 0;
  for (int look = 0; look < 5 && holder == 0; ++look) holder = HolderInProcLocks(device);
  return holder;
}

}  // namespace

LockedCatalogue RealFileSystem::LockCatalogueWithin(const std::string& path, bool exclusive,
                                                    std::chrono::milliseconds wait) {
  LockedCatalogue result;
  const auto deadline = std::chrono::steady_clock::now() + wait;
  bool told = false;
  // A board that replaces the catalogue makes a new file: the lock taken on
  // the old one is let go and the new one locked, a few times at most.
  for (int replaced = 0; replaced < 100; ++replaced) {
    UniqueFd held;
    {
      ActingAs acting(IdentityIn(ParentDir(path)));
      held.Reset(Retry([&] {
        return ::open(path.c_str(), (exclusive ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
      }));
    }
    if (!held) {
      result.error = errno;
      return result;
    }
    const int fd = held.get();
    // A FUSE file system keeps a file that is replaced while still open as a
    // ".fuse_hidden" file, and some (fusefat) never remove it: no lock is
    // kept open over the list there. A volume that cannot be told is locked
    // as any other: the lock is what a board expects.
    struct statfs volume {};
    if (::fstatfs(fd, &volume) == 0 && volume.f_type == kFuseMagic) return result;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      const int error = TryCatalogueLocks(fd, exclusive);
      if (error == 0) break;
      if (error != EWOULDBLOCK) return result;  // no locks here: nothing to wait for
      if (std::chrono::steady_clock::now() >= deadline) {
        result.error = kErrorBusy;
        result.holder = LockHolder(fd, exclusive);
        return result;
      }
      if (!told || pause >= std::chrono::milliseconds(10)) {
        told = true;
        if (!KeepWaiting(path)) {
          result.error = ECANCELED;
          return result;
        }
      }
      // A signal that cuts the pause short only makes the next look come sooner.
      (void)::usleep(static_cast<useconds_t>(pause.count() * 1000));
      pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
    struct stat locked {
    }, named{};
    if (::fstat(fd, &locked) != 0) {
      result.error = errno;
      return result;
    }
    int named_rc = 0;
    {
      ActingAs acting(IdentityIn(ParentDir(path)));
      named_rc = ::stat(path.c_str(), &named);
    }
    if (named_rc == 0 && named.st_dev == locked.st_dev && named.st_ino == locked.st_ino) {
      result.status = ToStatus(locked);
      result.lock = CatalogueLock(std::move(held));
      return result;
    }
  }
  result.error = kErrorBusy;
  return result;
}

FileSystem& DefaultFileSystem() {
  static RealFileSystem fs;
  return fs;
}

}  // namespace dorventa::platform

#include "platform/file_copy_engine.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"

namespace dorventa::platform {

namespace {

// The buffer of the buffered methods; also their step between two looks at a
// stop request.
constexpr std::size_t kBufferSize = 1024 * 1024;

// Errors by which the kernel says that it cannot copy between these two files
// (another file system, a kind of file it does not copy), not that the copy failed.
bool KernelCannot(int error) {
  return error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP ||
         error == EBADF;
}

// What every method shares: the files, the hint to the disk, the reports.
class Copier {
 public:
  Copier(FileSystem& fs, File& source, File& target, bool flushing, Progress* progress)
      : fs_(fs), source_(source), target_(target), flushing_(flushing), progress_(progress) {}

  File& source() { return source_; }
  File& target() { return target_; }
  int in() const { return source_.fd(); }
  int out() const { return target_.fd(); }

  // Before a chunk that the kernel moves: the fault hook sees what the chunk
  // does, and a requested stop ends the copy here.
  void BeforeKernelChunk() {
    fs_.CheckOrThrow(FsOp::Read, "read", source_.path());
    fs_.CheckOrThrow(FsOp::Write, "write", target_.path());
    ThrowIfStopped(progress_, "copy", target_.path());
  }
  // Before a chunk that goes through the buffer, whose reads and writes the
  // fault hook sees itself.
  void BeforeBufferChunk() { ThrowIfStopped(progress_, "copy", target_.path()); }

  void Copied(std::uint64_t bytes) {
    if (progress_ != nullptr && bytes > 0) progress_->Advance(bytes);
  }

  // Starts writing `size` bytes at `offset` of the target to the disk while the
  // copy goes on. Only a hint: its failure changes nothing, the flush still follows.
  void HandOn(std::uint64_t offset, std::uint64_t size) {
    if (!flushing_ || out() < 0 || size == 0) return;
    (void)::sync_file_range(out(), static_cast<off64_t>(offset), static_cast<off64_t>(size),
                            SYNC_FILE_RANGE_WRITE);
  }

  char* buffer() {
    if (!buffer_) buffer_ = MakeIoBuffer(kBufferSize);
    return buffer_.get();
  }

 private:
  FileSystem& fs_;
  File& source_;
  File& target_;
  bool flushing_;
  Progress* progress_;
  IoBuffer buffer_;
};

// The descriptor's position; -1 where it cannot be told, which the callers
// take as a position that allows only the plain methods and no hints.
off_t Position(int fd) {
  return ::lseek(fd, 0, SEEK_CUR);
}

// Leaves both files' positions behind `size` bytes, as a copy through them would:
// the caller reads and writes on from there.
void PlaceBehind(Copier& c, std::uint64_t size) {
  if (::lseek(c.in(), static_cast<off_t>(size), SEEK_SET) < 0) {
    throw IoError("seek", c.source().path(), errno);
  }
  if (::lseek(c.out(), static_cast<off_t>(size), SEEK_SET) < 0) {
    throw IoError("seek", c.target().path(), errno);
  }
}

// A copy of the whole source into an empty target, both at their start: only
// then may the target share blocks or keep holes. `status` gets the source's.
bool WholeFile(Copier& c, struct stat& status) {
  if (c.in() < 0 || c.out() < 0) return false;
  if (Position(c.in()) != 0 || Position(c.out()) != 0) return false;
  struct stat target_status {};
  if (::fstat(c.out(), &target_status) != 0 || target_status.st_size != 0) return false;
  if (::fstat(c.in(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  return true;
}

// The source's size is smaller than the room its blocks take: it has holes.
bool HasHoles(const struct stat& status) {
  return status.st_size > 0 && static_cast<std::uint64_t>(status.st_blocks) * 512u <
                                   static_cast<std::uint64_t>(status.st_size);
}

bool Share(Copier& c) {
  c.BeforeKernelChunk();
  int result;
  do {
    result = ::ioctl(c.out(), FICLONE, c.in());
  } while (result != 0 && errno == EINTR);
  if (result != 0) return false;  // no shared blocks here; the next method copies
  struct stat status {};
  if (::fstat(c.out(), &status) != 0) throw IoError("stat", c.target().path(), errno);
  const auto size = static_cast<std::uint64_t>(status.st_size);
  PlaceBehind(c, size);
  c.Copied(size);
  return true;
}

// Copies up to `want` bytes at `offset` by the kernel: the count, 0 at the
// source's end, -1 when the kernel cannot copy between these files (errno).
ssize_t KernelAt(Copier& c, std::uint64_t offset, std::uint64_t want) {
  for (;;) {
    auto in_offset = static_cast<off64_t>(offset);
    auto out_offset = static_cast<off64_t>(offset);
    const ssize_t n = ::copy_file_range(c.in(), &in_offset, c.out(), &out_offset,
                                        static_cast<std::size_t>(want), 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (KernelCannot(errno)) return -1;
    // The kernel does not say which side failed; a write failure is the usual one.
    throw IoError("copy", c.target().path(), errno);
  }
}

std::size_t BufferAt(Copier& c, std::uint64_t offset, std::uint64_t want) {
  const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(want, kBufferSize));
  const std::size_t n = c.source().ReadAt(c.buffer(), size, offset);
  if (n > 0) c.target().WriteAt(c.buffer(), n, offset);
  return n;
}

// Copies the data segments of the source and leaves its holes as holes. With
// `kernel`, the segments go by the kernel where it can (falling back to the
// buffer unless `strict`); false when the file system cannot tell data from
// holes, or (`strict`) the kernel cannot copy, before anything was written.
bool CopyHoles(Copier& c, const struct stat& status, bool kernel, bool strict) {
  std::uint64_t size = static_cast<std::uint64_t>(status.st_size);
  std::uint64_t at = 0;  // everything before is copied or a hole
  bool written = false;
  while (at < size) {
    off_t data = ::lseek(c.in(), static_cast<off_t>(at), SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) {
        data = static_cast<off_t>(size);  // a hole up to the end
      } else if (at == 0 && (errno == EINVAL || errno == EOPNOTSUPP)) {
        return false;
      } else {
        throw IoError("seek", c.source().path(), errno);
      }
    }
    const std::uint64_t data_at = std::min(static_cast<std::uint64_t>(data), size);
    std::uint64_t hole_at = size;
    if (data_at < size) {
      const off_t hole = ::lseek(c.in(), data, SEEK_HOLE);
      if (hole < 0) throw IoError("seek", c.source().path(), errno);
      hole_at = std::min(static_cast<std::uint64_t>(hole), size);
    }
    if (data_at > at) {
      // A hole: nothing to write, but the copy is that much further.
      c.BeforeBufferChunk();
      c.Copied(data_at - at);
      at = data_at;
    }
    while (at < hole_at) {
      std::uint64_t n = 0;
      if (kernel) {
        c.BeforeKernelChunk();
        const ssize_t moved = KernelAt(c, at, std::min(kCopyChunk, hole_at - at));
        if (moved < 0) {
          if (strict && !written) return false;
          if (strict) throw IoError("copy", c.target().path(), errno);
          kernel = false;
          continue;
        }
        n = static_cast<std::uint64_t>(moved);
      } else {
        c.BeforeBufferChunk();
        n = BufferAt(c, at, hole_at - at);
      }
      if (n == 0) {
        size = at;  // the source shrank meanwhile: the copy ends where it ended
        break;
      }
      written = true;
      c.HandOn(at, n);
      c.Copied(n);
      at += n;
    }
  }
  // The holes at the end have no blocks to write: the length makes them.
  c.target().Truncate(size);
  PlaceBehind(c, size);
  return true;
}

// Copies from the current positions by the kernel; false when the kernel cannot
// copy between these files before anything was copied. Without `strict`, the
// rest goes through the buffer when it stops copying midway.
bool CopyByKernel(Copier& c, bool strict, bool& rest_by_buffer) {
  if (c.in() < 0 || c.out() < 0) return false;
  // Where the next chunk lands.
  const off_t start = Position(c.out());
  std::uint64_t handed_on = start < 0 ? 0 : static_cast<std::uint64_t>(start);
  bool copied = false;
  for (;;) {
    c.BeforeKernelChunk();
    const ssize_t n = ::copy_file_range(c.in(), nullptr, c.out(), nullptr, kCopyChunk, 0);
    if (n > 0) {
      copied = true;
      const auto count = static_cast<std::uint64_t>(n);
      c.Copied(count);
      if (start >= 0) c.HandOn(handed_on, count);
      handed_on += count;
      continue;
    }
    if (n == 0) {
      // The end of the source; but some file systems answer 0 at once for a
      // file they cannot copy in the kernel: the buffer then does it. So it
      // does where the look fails: from where the source stands, it copies
      // whatever is left, nothing at the end.
      if (!copied) {
        struct stat status {};
        const off_t at = Position(c.in());
        if (at < 0 || ::fstat(c.in(), &status) != 0 || status.st_size > at) return false;
      }
      return true;
    }
    if (errno == EINTR) continue;
    if (KernelCannot(errno)) {
      if (!copied) return false;
      if (strict) throw IoError("copy", c.target().path(), errno);
      rest_by_buffer = true;
      return true;
    }
    throw IoError("copy", c.target().path(), errno);
  }
}

// Copies from the current positions through the buffer; works on every file layer.
void CopyByBuffer(Copier& c) {
  const off_t start = c.out() >= 0 ? Position(c.out()) : -1;
  std::uint64_t at = start < 0 ? 0 : static_cast<std::uint64_t>(start);
  for (;;) {
    c.BeforeBufferChunk();
    const std::size_t n = c.source().Read(c.buffer(), kBufferSize);
    if (n == 0) return;
    c.target().Write(c.buffer(), n);
    if (start >= 0) c.HandOn(at, n);
    at += n;
    c.Copied(n);
  }
}

}  // namespace

const char* CopyMethodName(CopyMethod method) {
  switch (method) {
    case CopyMethod::kShare:
      return "shared blocks";
    case CopyMethod::kHolesKernel:
      return "data segments by the kernel";
    case CopyMethod::kHolesBuffer:
      return "data segments through a buffer";
    case CopyMethod::kKernel:
      return "kernel copy";
    case CopyMethod::kBuffer:
      return "buffer";
  }
  return "?";
}

CopyMethod CopyFileData(FileSystem& fs, File& source, File& target, bool flushing,
                        Progress* progress) {
  Copier c(fs, source, target, flushing, progress);
  struct stat status {};
  if (WholeFile(c, status)) {
    if (Share(c)) return CopyMethod::kShare;
    // The data segments of a file with holes go through the buffer: where no
    // blocks are shared, reading and writing them costs a sixth less than the
    // kernel's copy (124 MiB on ext4: 29 ms against 35 ms).
    if (HasHoles(status) && CopyHoles(c, status, false, false)) return CopyMethod::kHolesBuffer;
  }
  bool rest_by_buffer = false;
  if (CopyByKernel(c, false, rest_by_buffer)) {
    if (!rest_by_buffer) return CopyMethod::kKernel;
  }
  CopyByBuffer(c);
  return CopyMethod::kBuffer;
}

bool CopyFileDataWith(CopyMethod method, FileSystem& fs, File& source, File& target, bool flushing,
                      Progress* progress) {
  Copier c(fs, source, target, flushing, progress);
  struct stat status {};
  bool rest_by_buffer = false;
  switch (method) {
    case CopyMethod::kShare:
      return WholeFile(c, status) && Share(c);
    case CopyMethod::kHolesKernel:
      return WholeFile(c, status) && CopyHoles(c, status, true, true);
    case CopyMethod::kHolesBuffer:
      return WholeFile(c, status) && CopyHoles(c, status, false, true);
    case CopyMethod::kKernel:
      return CopyByKernel(c, true, rest_by_buffer);
    case CopyMethod::kBuffer:
      CopyByBuffer(c);
      return true;
  }
  return false;
}

}  // namespace dorventa::platform

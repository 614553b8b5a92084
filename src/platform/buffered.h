#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dorventa::platform {

class File;
class FileSystem;
class Progress;

/// Size of the buffers that stream catalogues: large enough that a scan makes a
/// system call per buffer, never one per line or record. The fuzz build makes it
/// small, so that its runs cross many buffer ends at little cost.
#ifdef DORVENTA_STREAM_BUFFER_SIZE
inline constexpr std::size_t kStreamBufferSize = DORVENTA_STREAM_BUFFER_SIZE;
#else
inline constexpr std::size_t kStreamBufferSize = 256 * 1024;
#endif
/// Size of the buffer through which counter lists are read: a whole number of
/// 16-byte records.
inline constexpr std::size_t kRecordBufferSize = kStreamBufferSize / 2;
static_assert(kRecordBufferSize % 16 == 0);

/// A buffer that the kernel reads into or writes out of. It starts on a page:
/// the kernel copies to and from such a buffer several times faster than to one
/// at the 16-byte offset that a large `new char[]` gets.
struct IoBufferDelete {
  void operator()(char* bytes) const noexcept;
};
using IoBuffer = std::unique_ptr<char[], IoBufferDelete>;
IoBuffer MakeIoBuffer(std::size_t size);

/// Reads a file through one buffer. The window [data(), data() + available())
/// holds the bytes not yet consumed.
class BufferedReader {
 public:
  explicit BufferedReader(File& file, std::size_t buffer_size = kStreamBufferSize);

  /// Makes sure bytes are available; false at the end of the file.
  bool Fill() { return begin_ != end_ || Refill(); }
  const char* data() const { return begin_; }
  std::size_t available() const { return static_cast<std::size_t>(end_ - begin_); }
  void Consume(std::size_t n) { begin_ += n; }
  /// Bytes consumed since the start of the file.
  std::uint64_t position() const {
    return consumed_before_ + static_cast<std::uint64_t>(begin_ - buffer_.get());
  }

 private:
  // Reads the next bufferful once everything before it was consumed.
  bool Refill();

  File& file_;
  std::size_t size_;
  IoBuffer buffer_;
  char* begin_;
  char* end_;
  std::uint64_t consumed_before_ = 0;
};

/// Writes a file through one buffer. Flush() before the file is synced or closed;
/// bytes still buffered when the writer is destroyed are dropped.
class BufferedWriter {
 public:
  explicit BufferedWriter(File& file, std::size_t buffer_size = kStreamBufferSize);

  void Write(std::string_view bytes);
  void Flush();
  std::uint64_t written() const { return written_; }

 private:
  File& file_;
  std::size_t size_;
  IoBuffer buffer_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
};

/// Up to `count` bytes of `file` from `offset` on, fewer where it ends first.
std::string ReadBytes(File& file, std::uint64_t offset, std::uint64_t count);
/// The same into `into`; the number of bytes read.
std::size_t ReadBytesInto(File& file, std::uint64_t offset, std::size_t count, char* into);

/// Copies everything from `source`'s current position to `target`'s.
void CopyRest(File& source, File& target);
/// As CopyRest, into a buffered writer.
void CopyRest(File& source, BufferedWriter& target);
/// Copies the first `size` bytes of `source` to `target`; a file that holds fewer
/// raises IoError (it shrank meanwhile).
void CopyPrefix(File& source, std::uint64_t size, BufferedWriter& target);

/// Copies a whole file's bytes from the current positions, letting the kernel
/// move them where it can (copy_file_range), else through a buffer. What the
/// kernel copied is already on its way to the disk when this returns, so that a
/// Sync() of the target behind it is quicker.
/// With `flushing`, each chunk is handed to the disk as soon as it is copied, so
/// that the flush that follows has less left to wait for.
/// With `progress`, the copied bytes are reported as they go, and a requested
/// stop raises IoError (kErrorStopped) between chunks; the target then holds a
/// part of the source, which the caller removes.
void CopyContents(FileSystem& fs, File& source, File& target, bool flushing = true,
                  Progress* progress = nullptr);

}  // namespace dorventa::platform

/*
 * Streams file bytes through page-aligned buffers. BufferedReader offers a window and reads again
 * only once it is used up; BufferedWriter gathers small writes and lets large ones bypass its
 * buffer. Both refer to a File that must outlive them. Copies into a BufferedWriter may leave
 * their last bytes in it, so the caller still has to call Flush.
 */
#include "platform/buffered.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_copy_engine.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"

namespace dorventa::platform {

namespace {
constexpr std::align_val_t kPageAlignment{4096};
}  // namespace

// The alignment has to match the one MakeIoBuffer allocates with; a plain delete[] would be
// undefined.
void IoBufferDelete::operator()(char* bytes) const noexcept {
  ::operator delete[](bytes, kPageAlignment);
}

IoBuffer MakeIoBuffer(std::size_t size) {
  return IoBuffer(static_cast<char*>(::operator new[](size, kPageAlignment)));
}

BufferedReader::BufferedReader(File& file, std::size_t buffer_size)
    : file_(file),
      size_(buffer_size),
      buffer_(MakeIoBuffer(buffer_size)),
      begin_(buffer_.get()),
      end_(buffer_.get()) {}

bool BufferedReader::Refill() {
  // Fill calls this only with an empty window, so the whole last bufferful counts as consumed. It
  // is added before end_ is overwritten, or position() would fall back.
  consumed_before_ += static_cast<std::uint64_t>(end_ - buffer_.get());
  std::size_t n = file_.Read(buffer_.get(), size_);
  begin_ = buffer_.get();
  end_ = begin_ + n;
  return n > 0;
}

BufferedWriter::BufferedWriter(File& file, std::size_t buffer_size)
    : file_(file), size_(buffer_size), buffer_(MakeIoBuffer(buffer_size)) {}

void BufferedWriter::Write(std::string_view bytes) {
  written_ += bytes.size();
  if (bytes.size() > size_ - used_) {
    // Older bytes go out first to keep the order. With size 10 and 7 used, 5 new bytes exceed the
    // 3 free: the 7 are written and the 5 buffered, while 12 would go straight to the file.
    Flush();
    if (bytes.size() >= size_) {
      file_.Write(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buffer_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void BufferedWriter::Flush() {
  if (used_ == 0) return;
  std::size_t n = used_;
  // Reset before the write, so that a write that throws leaves nothing for a later Flush to send
  // twice.
  used_ = 0;
  file_.Write(buffer_.get(), n);
}

std::size_t ReadBytesInto(File& file, std::uint64_t offset, std::size_t count, char* into) {
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = file.ReadAt(into + got, count - got, offset + got);
    // A short read goes on from where it stopped; only 0 ends the loop.
    if (n == 0) break;
    got += n;
  }
  return got;
}

std::string ReadBytes(File& file, std::uint64_t offset, std::uint64_t count) {
  std::string bytes(static_cast<std::size_t>(count), '\0');
  bytes.resize(ReadBytesInto(file, offset, bytes.size(), bytes.data()));
  return bytes;
}

void CopyRest(File& source, File& target) {
  IoBuffer buffer = MakeIoBuffer(kStreamBufferSize);
  for (;;) {
    std::size_t n = source.Read(buffer.get(), kStreamBufferSize);
    if (n == 0) break;
    target.Write(buffer.get(), n);
  }
}

void CopyPrefix(File& source, std::uint64_t size, BufferedWriter& target) {
  source.SeekTo(0);
  IoBuffer buffer = MakeIoBuffer(kStreamBufferSize);
  while (size > 0) {
    // Caps the read so that bytes past the prefix stay out of the target.
    const std::size_t want =
        size < kStreamBufferSize ? static_cast<std::size_t>(size) : kStreamBufferSize;
    const std::size_t n = source.Read(buffer.get(), want);
    if (n == 0) throw IoError("read", source.path(), EIO);
    target.Write({buffer.get(), n});
    size -= n;
  }
}

void CopyRest(File& source, BufferedWriter& target) {
  IoBuffer buffer = MakeIoBuffer(kStreamBufferSize);
  for (;;) {
    std::size_t n = source.Read(buffer.get(), kStreamBufferSize);
    if (n == 0) break;
    target.Write({buffer.get(), n});
  }
}

void CopyContents(FileSystem& fs, File& source, File& target, bool flushing, Progress* progress) {
  CopyFileData(fs, source, target, flushing, progress);
}

}  // namespace dorventa::platform

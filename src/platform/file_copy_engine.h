#pragma once

#include <cstdint>

namespace dorventa::platform {

class File;
class FileSystem;
class Progress;

/// How a copy moves a file's bytes, fastest first. A whole-file copy (both
/// files at their start, the target empty) may share blocks or keep holes; a
/// copy from the middle of a file takes the kernel copy or the buffer.
enum class CopyMethod {
  kShare,        ///< the target shares the source's blocks (FICLONE)
  kHolesKernel,  ///< only the data segments, each by the kernel (copy_file_range)
  kHolesBuffer,  ///< only the data segments, each through a buffer (pread/pwrite)
  kKernel,       ///< everything by the kernel (copy_file_range)
  kBuffer,       ///< everything through a buffer (read/write)
};

const char* CopyMethodName(CopyMethod method);

/// The most bytes moved between two looks at a stop request: at 1 GB/s a stop
/// is answered within about 10 ms.
inline constexpr std::uint64_t kCopyChunk = 8 * 1024 * 1024;

/// Copies a file's bytes from the current positions, by the first method that
/// works for this pair of files: shared blocks; for a source with holes, its
/// data segments only (the holes stay holes); the kernel copy; a buffer. The
/// copy is byte for byte the source in every case; both positions end behind
/// the copied bytes. Returns the method that did it.
///
/// With `flushing`, each copied chunk is handed to the disk at once, so that a
/// flush behind the copy has less left to wait for. With `progress`, copied
/// bytes (a hole counts as copied) are reported as they go, and a requested
/// stop raises IoError (kErrorStopped) between chunks; the target then holds a
/// part of the source, which the caller removes. The fault hook sees a Read of
/// the source and a Write of the target for every chunk.
CopyMethod CopyFileData(FileSystem& fs, File& source, File& target, bool flushing,
                        Progress* progress);

/// Copies by `method` only, as CopyFileData would with it: false, with nothing
/// written, when the files do not allow it (no descriptors, not a whole-file
/// copy, a file system that cannot share blocks, ...). For the tests that show
/// each method byte for byte.
bool CopyFileDataWith(CopyMethod method, FileSystem& fs, File& source, File& target, bool flushing,
                      Progress* progress);

}  // namespace dorventa::platform

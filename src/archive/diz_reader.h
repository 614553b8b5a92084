#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "check/repair.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::archive {

/// An archive is untrusted input: these bound what reading one may cost.
struct DizLimits {
  /// Bytes of FILE_ID.DIZ read at most; the rest is ignored.
  std::size_t max_diz_bytes = 64 * 1024;
  /// Entries looked at before the search gives up.
  std::size_t max_entries = 65536;
  /// Time one archive may take; an archive that takes longer counts as broken.
  std::chrono::milliseconds max_time{5000};
};

/// Lines of a description taken from FILE_ID.DIZ.
inline constexpr std::size_t kDizMaxLines = 10;
/// Bytes per description line: an entry line's text starts in column 14 and
/// a line shows 255 columns.
inline constexpr std::size_t kDizMaxLineLength = 242;

/// Turns the bytes of a FILE_ID.DIZ into description lines in code page 850:
/// the text ends at a Ctrl-Z; UTF-8 text is converted (a character the code
/// page lacks becomes '?'), other text is taken as the DOS code page it almost
/// always is; control characters and tabs become blanks; trailing blanks, and
/// empty lines before the first and after the last line of text, are dropped;
/// the first line loses its leading blanks; at most kDizMaxLines lines of at
/// most kDizMaxLineLength bytes.
std::vector<std::string> DizLines(std::string_view bytes);

/// Reads the description of an archive held in memory (for the fuzz harness and
/// the tests). Never unpacks anything to disk. Looks at entries whose names have
/// no path separator only, and takes the first FILE_ID.DIZ (any letter case).
check::FileDescription DescribeArchiveBytes(std::string_view bytes, const DizLimits& limits = {});

/// The same for a file, read through the file layer. A file that is no archive
/// of a known kind gives Status::kNone, unless its name ends in the extension
/// of an archive kind that nothing here reads (Status::kNoReader).
check::FileDescription DescribeArchiveFile(platform::FileSystem& fs, const std::string& path,
                                           const DizLimits& limits = {});

}  // namespace dorventa::archive

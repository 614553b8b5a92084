#pragma once

#include <string_view>

#include "catalog/context.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::transfer {

/// Copies a file byte for byte from one directory into another under a new name
/// that must not exist yet. Reports CFD-1 when the source cannot be opened and
/// CFD-2 when the target cannot be created (it exists, also as a link). A copy
/// that fails midway removes the partial target before the error is raised.
///
/// With Durability::kFlushed the copy is on the disk before this returns, as a
/// move needs before it removes the source; kCached leaves the flushing to the
/// system, as a plain copy can, since its source stays whole.
enum class Durability { kFlushed, kCached };
catalog::Result CopyFDatei(const catalog::Context& context, std::string_view source_name,
                           std::string_view source_dir, std::string_view target_name,
                           std::string_view target_dir,
                           Durability durability = Durability::kFlushed);

/// Whether a path names an existing entry, a directory or a plain file. One
/// trailing '/' is ignored; the empty path is false; a path with * or ? is
/// answered by a pattern search.
bool IsDir(platform::FileSystem& fs, std::string_view path);

}  // namespace dorventa::transfer

#pragma once

#include <string_view>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::transfer {

/// Whether a path names an existing entry, a directory or a plain file. One
/// trailing '/' is ignored; the empty path is false; a path with * or ? is
/// answered by a pattern search.
bool IsDir(platform::FileSystem& fs, std::string_view path);

}  // namespace dorventa::transfer

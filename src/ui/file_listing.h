#pragma once

#include <string>

#include "ui/name_list.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::ui {

/// The files of a directory: every entry that is not a directory (a link to a
/// file counts as a file), in the order people read names (NameOrder). Empty
/// when the directory cannot be read.
NameList ListFiles(platform::FileSystem& fs, const std::string& dir);
/// The same on the default file layer.
NameList ListFiles(const std::string& dir);

/// Strips trailing '/' but keeps the root.
std::string WithoutTrailingSlash(std::string dir);

}  // namespace dorventa::ui

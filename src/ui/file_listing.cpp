#include "ui/file_listing.h"

#include <vector>

#include "platform/file_system.h"
#include "ui/name_order.h"

namespace dorventa::ui {

NameList ListFiles(platform::FileSystem& fs, const std::string& dir) {
  NameList names;
  {
    std::vector<platform::DirectoryEntry> entries = fs.ListEntries(dir);
    std::size_t files = 0;
    std::size_t bytes = 0;
    // A link counts as what it points to; a dangling link still shows as a file.
    for (const platform::DirectoryEntry& entry : entries) {
      if (entry.is_directory) continue;
      ++files;
      bytes += entry.name.size();
    }
    names.Reserve(files, bytes);
    for (const platform::DirectoryEntry& entry : entries) {
      if (!entry.is_directory) names.Append(entry.name);
    }
  }
  SortNames(names);
  return names;
}

NameList ListFiles(const std::string& dir) {
  return ListFiles(platform::DefaultFileSystem(), dir);
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.empty() ? std::string("/") : dir;
}

}  // namespace dorventa::ui

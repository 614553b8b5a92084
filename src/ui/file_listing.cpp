#include "ui/file_listing.h"

#include <utility>

#include "platform/file_system.h"
#include "ui/name_order.h"

namespace dorventa::ui {

std::vector<std::string> ListFiles(platform::FileSystem& fs, const std::string& dir) {
  std::vector<std::string> names;
  // A link counts as what it points to; a dangling link still shows as a file.
  for (platform::DirectoryEntry& entry : fs.ListEntries(dir)) {
    if (!entry.is_directory) names.push_back(std::move(entry.name));
  }
  SortNames(names);
  return names;
}

std::vector<std::string> ListFiles(const std::string& dir) {
  return ListFiles(platform::DefaultFileSystem(), dir);
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir.empty() ? std::string("/") : dir;
}

}  // namespace dorventa::ui

#include "ui/file_listing.h"

#include "platform/file_system.h"
#include "ui/name_order.h"

namespace dorventa::ui {

NameList ListFiles(platform::FileSystem& fs, const std::string& dir) {
  // The names go into the list as the directory gives them, no string a name.
  NameList names;
  const int error = fs.VisitEntries(dir, [&names](const platform::DirectoryEntryView& entry) {
    // A link counts as what it points to; a dangling link still shows as a file.
    if (!entry.is_directory) names.Append(entry.name);
  });
  if (error != 0) return {};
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

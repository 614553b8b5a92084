/*
 * Combines the description lookup and the counter lookup for one file into a single
 * FileDescription, once with output to a list and once without.
 */
#include "catalog/file_selection.h"

#include "catalog/description_list.h"
#include "catalog/files_bbs.h"
#include "catalog/messages.h"

namespace dorventa::catalog {

FileDescription ShowFileDescription(platform::FileSystem& fs, std::string_view dir,
                                    std::string_view name, std::string_view prefix,
                                    DescriptionList& list) {
  FileDescription result;
  // Cleared before the lookup, because the sink appends lines while the list is still being read.
  // An IoError from the lookup passes through, leaving no message and no counter lookup.
  list.Clear();
  switch (LookupFBBSDesc(fs, dir, name, prefix,
                         [&list](std::string_view line) { list.Append(line); })) {
    case LookupStatus::kNoList:
      list.Append(messages::kNoFilesBbs);
      break;
    case LookupStatus::kNotFound:
      list.Append(messages::kNoDescription);
      break;
    case LookupStatus::kFound:
      result.FBBSDescFound = true;
      break;
  }
  // Runs for every status, so a file without a description still gets its counter.
  result.counter = FindRDC(fs, name, dir);
  return result;
}

FileDescription LookUpFile(platform::FileSystem& fs, std::string_view dir, std::string_view name,
                           std::string_view prefix) {
  FileDescription result;
  // The empty sink drops the lines; only the status counts.
  result.FBBSDescFound =
      LookupFBBSDesc(fs, dir, name, prefix, [](std::string_view) {}) == LookupStatus::kFound;
  result.counter = FindRDC(fs, name, dir);
  return result;
}

}  // namespace dorventa::catalog

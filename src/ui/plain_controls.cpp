/*
 * Keeps a file list and a drive choice in plain members. SetDirectory reads the directory into
 * names_, sorted by bytes, and Select and SelectedName then work on that copy without going back
 * to the disk.
 */
#include "ui/plain_controls.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/paths.h"
#include "platform/volumes.h"

namespace dorventa::ui {

std::vector<std::string> ListFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // readdir gives bare names, which stat would look up in the working directory.
    std::string path = platform::JoinPath(dir, name);
    // A link counts as what it points to; a dangling link still shows as a file.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> PlainFileList::SelectedName() const {
  if (!selected_) return std::nullopt;
  return names_[*selected_];
}

void PlainFileList::SetDirectory(const std::string& dir) {
  dir_ = WithoutTrailingSlash(dir);
  names_ = ListFiles(dir_);
  // The selection is an index into names_, so it would point at some other file once the names are
  // replaced.
  selected_.reset();
  ++reads_;
}

bool PlainFileList::Select(const std::string& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  // An unknown name leaves the earlier selection in place.
  if (it == names_.end()) return false;
  selected_ = static_cast<std::size_t>(it - names_.begin());
  return true;
}

std::string WithoutTrailingSlash(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  // "/pub//" becomes "/pub", "///" stops at "/", and an empty path becomes "/".
  return dir.empty() ? std::string("/") : dir;
}

void PlainDriveSelector::SelectVolumeOf(const std::string& path) {
  volume_ = platform::VolumeOf(platform::MountedVolumes(), path);
}

}  // namespace dorventa::ui

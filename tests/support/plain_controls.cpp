/*
 * Keeps a file list's names, selection and current file, plus a chosen volume, in plain members.
 * Reading a directory fills names_; the selection calls then mark entries by index. selected_ is
 * either empty or exactly as long as names_, so one index serves both.
 */
#include "support/plain_controls.h"

#include <algorithm>

#include "platform/volumes.h"
#include "ui/file_listing.h"

namespace dorventa::ui {

std::optional<std::string> PlainFileList::SelectedName() const {
  // The current file wins if selected, otherwise the first selected one: with 1 and 3 marked and 3
  // current, names_[3]. The bounds check matters after ClearSelection, which empties the marks but
  // keeps current_.
  if (current_ && *current_ < selected_.size() && selected_[*current_]) return names_[*current_];
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i]) return names_[i];
  }
  return std::nullopt;
}

std::vector<std::string> PlainFileList::SelectedNames() const {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < selected_.size(); ++i) {
    if (selected_[i]) names.push_back(names_[i]);
  }
  return names;
}

void PlainFileList::SetDirectory(const std::string& dir) {
  dir_ = WithoutTrailingSlash(dir);
  names_ = ListFiles(dir_).Strings();
  selected_.clear();
  current_.reset();
  ++reads_;
}

void PlainFileList::Refresh() {
  // Saved by name because indexes shift: in {a, b}, b moves from 1 to 0 once a is gone.
  std::vector<std::string> selected = SelectedNames();
  std::optional<std::string> current;
  if (current_ && *current_ < names_.size()) current = names_[*current_];
  names_ = ListFiles(dir_).Strings();
  selected_.clear();
  current_.reset();
  for (std::size_t i = 0; i < names_.size(); ++i) {
    // Needs ListFiles to return ascending names, since selected keeps list order.
    if (std::binary_search(selected.begin(), selected.end(), names_[i])) {
      selected_.resize(names_.size(), false);
      selected_[i] = true;
    }
    if (current && names_[i] == *current) current_ = i;
  }
  ++reads_;
}

bool PlainFileList::Select(const std::string& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return false;
  selected_.assign(names_.size(), false);
  current_ = static_cast<std::size_t>(it - names_.begin());
  selected_[*current_] = true;
  return true;
}

bool PlainFileList::AddToSelection(const std::string& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) return false;
  // Unlike assign in Select, this keeps earlier marks.
  selected_.resize(names_.size(), false);
  current_ = static_cast<std::size_t>(it - names_.begin());
  selected_[*current_] = true;
  return true;
}

void PlainFileList::SelectAll() {
  selected_.assign(names_.size(), true);
}

void PlainDriveSelector::SelectVolumeOf(const std::string& path) {
  volume_ = platform::VolumeOf(platform::MountedVolumes(), path);
}

}  // namespace dorventa::ui

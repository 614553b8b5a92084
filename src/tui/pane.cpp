#include "tui/pane.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/volumes.h"

namespace dorventa::tui {

namespace {

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithFolded(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(name[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string ParentOf(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

PaneModel::PaneModel(platform::FileSystem& fs, VolumeList volumes)
    : fs_(fs), volumes_(std::move(volumes)) {}

ui::PaneControls PaneModel::controls() {
  return {drive_, directories_, files_, descriptions_, counter_field_, del_};
}

void PaneModel::SetDirectory(const std::string& dir) {
  dir_ = ui::WithoutTrailingSlash(dir);
}

void PaneModel::Drive::SelectVolumeOf(const std::string& path) {
  pane_.volume_ =
      platform::VolumeOf(pane_.volumes_ ? pane_.volumes_() : std::vector<std::string>{}, path);
}

void PaneModel::Files::SetDirectory(const std::string& dir) {
  pane_.to_read_ = ui::WithoutTrailingSlash(dir);
}

void PaneModel::Read() {
  if (!to_read_) return;
  const std::string dir = std::move(*to_read_);
  to_read_.reset();
  // On the same directory the cursor stays on its entry, or at its place.
  std::optional<std::string> keep;
  if (dir == listed_ && cursor_ < entries_.size()) keep = entries_[cursor_].name;
  if (dir != listed_) top_ = 0;

  int error = 0;
  std::vector<platform::DirectoryEntry> listed = fs_.ListEntries(dir, &error);
  ++reads_;
  readable_ = error == 0;
  std::sort(listed.begin(), listed.end(),
            [](const platform::DirectoryEntry& a, const platform::DirectoryEntry& b) {
              if (a.is_directory != b.is_directory) return a.is_directory;
              return a.name < b.name;
            });
  entries_.clear();
  entries_.reserve(listed.size() + 1);
  if (dir != "/") entries_.push_back({"..", true});
  for (platform::DirectoryEntry& entry : listed) {
    entries_.push_back({std::move(entry.name), entry.is_directory});
  }
  marks_.assign(entries_.size(), 0);
  marked_ = 0;
  const bool same = dir == listed_;
  listed_ = dir;
  if (!same) {
    cursor_ = 0;
  } else if (!keep || !Focus(*keep)) {
    cursor_ = std::min(cursor_, entries_.empty() ? 0 : entries_.size() - 1);
  }
}

const std::vector<PaneEntry>& PaneModel::entries() {
  Read();
  return entries_;
}

bool PaneModel::readable() {
  Read();
  return readable_;
}

std::size_t PaneModel::cursor() {
  Read();
  return cursor_;
}

const PaneEntry* PaneModel::CursorEntry() {
  Read();
  return cursor_ < entries_.size() ? &entries_[cursor_] : nullptr;
}

void PaneModel::MoveTo(std::size_t index) {
  Read();
  if (entries_.empty()) {
    cursor_ = 0;
    return;
  }
  cursor_ = std::min(index, entries_.size() - 1);
}

void PaneModel::MoveBy(long delta) {
  Read();
  if (delta < 0) {
    const auto back = static_cast<std::size_t>(-delta);
    MoveTo(cursor_ > back ? cursor_ - back : 0);
  } else {
    MoveTo(cursor_ + static_cast<std::size_t>(delta));
  }
}

bool PaneModel::Focus(std::string_view name) {
  Read();
  const std::size_t parent = !entries_.empty() && listed_ != "/" ? 1 : 0;
  if (name == ".." && parent == 1) {
    cursor_ = 0;
    return true;
  }
  // Each group is sorted: a binary search in each.
  const auto begin = entries_.begin() + static_cast<std::ptrdiff_t>(parent);
  const auto files =
      std::partition_point(begin, entries_.end(), [](const PaneEntry& e) { return e.directory; });
  auto by_name = [](const PaneEntry& e, std::string_view n) { return e.name < n; };
  for (auto [first, last] : {std::pair{begin, files}, std::pair{files, entries_.end()}}) {
    auto it = std::lower_bound(first, last, name, by_name);
    if (it != last && it->name == name) {
      cursor_ = static_cast<std::size_t>(it - entries_.begin());
      return true;
    }
  }
  return false;
}

std::size_t PaneModel::TopFor(std::size_t rows) {
  Read();
  if (rows == 0) return top_;
  if (cursor_ < top_) top_ = cursor_;
  if (cursor_ >= top_ + rows) top_ = cursor_ - rows + 1;
  // No empty lines below the end while there is more above.
  if (entries_.size() >= rows && top_ + rows > entries_.size()) top_ = entries_.size() - rows;
  if (entries_.size() < rows) top_ = 0;
  return top_;
}

bool PaneModel::marked(std::size_t index) {
  Read();
  return index < marks_.size() && marks_[index] != 0;
}

std::size_t PaneModel::marked_count() {
  Read();
  return marked_;
}

void PaneModel::ToggleMark() {
  Read();
  if (cursor_ >= entries_.size() || entries_[cursor_].directory) return;
  char& mark = marks_[cursor_];
  mark = mark != 0 ? 0 : 1;
  if (mark != 0) {
    ++marked_;
  } else {
    --marked_;
  }
}

void PaneModel::InvertMarks() {
  Read();
  marked_ = 0;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].directory) continue;
    marks_[i] = marks_[i] != 0 ? 0 : 1;
    if (marks_[i] != 0) ++marked_;
  }
}

bool PaneModel::FindPrefix(std::string_view prefix) {
  Read();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].name == "..") continue;
    if (StartsWithFolded(entries_[i].name, prefix)) {
      cursor_ = i;
      return true;
    }
  }
  return false;
}

const PaneEntry* PaneModel::FileAt(std::size_t index) const {
  if (index >= entries_.size() || entries_[index].directory) return nullptr;
  return &entries_[index];
}

std::optional<std::string> PaneModel::Files::SelectedName() const {
  pane_.Read();
  const PaneEntry* at_cursor = pane_.FileAt(pane_.cursor_);
  if (pane_.cursor_only_ || pane_.marked_ == 0) {
    if (at_cursor == nullptr) return std::nullopt;
    return at_cursor->name;
  }
  if (at_cursor != nullptr && pane_.marks_[pane_.cursor_] != 0) return at_cursor->name;
  for (std::size_t i = 0; i < pane_.entries_.size(); ++i) {
    if (pane_.marks_[i] != 0) return pane_.entries_[i].name;
  }
  return std::nullopt;
}

std::vector<std::string> PaneModel::Files::SelectedNames() const {
  pane_.Read();
  std::vector<std::string> names;
  if (pane_.cursor_only_ || pane_.marked_ == 0) {
    if (const PaneEntry* file = pane_.FileAt(pane_.cursor_)) names.push_back(file->name);
    return names;
  }
  for (std::size_t i = 0; i < pane_.entries_.size(); ++i) {
    if (pane_.marks_[i] != 0) names.push_back(pane_.entries_[i].name);
  }
  return names;
}

}  // namespace dorventa::tui

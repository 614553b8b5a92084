#include "tui/pane.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/volumes.h"
#include "ui/file_listing.h"
#include "ui/name_order.h"

namespace dorventa::tui {

namespace {

// Folds the ASCII letters alone, whatever the locale; the bytes of other UTF-8 characters pass
// unchanged, so those must match exactly.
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

// Cuts at the last slash: "/a/b" gives "/a", and "/a" gives "/" because its slash is at position
// 0. The path must come without a trailing slash, as "/a/" would give "/a".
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

// The volumes are asked for anew at each call; a pane made without a volume function works with an
// empty list.
void PaneModel::Drive::SelectVolumeOf(const std::string& path) {
  pane_.volume_ =
      platform::VolumeOf(pane_.volumes_ ? pane_.volumes_() : std::vector<std::string>{}, path);
}

// Nothing is read here. A second call before the next look replaces the first, and naming the
// directory already listed makes the pane read it again.
void PaneModel::Files::SetDirectory(const std::string& dir) {
  pane_.to_read_ = ui::WithoutTrailingSlash(dir);
}

void PaneModel::Read() {
  if (!to_read_) return;
  const std::string dir = std::move(*to_read_);
  // Emptied before the work begins: Focus() below calls Read() again, and that call must return at
  // once.
  to_read_.reset();
  // On the same directory the cursor stays on its entry, or at its place.
  std::optional<std::string> keep;
  // The name is copied while the old listing still stands, since At() refers into listed_, which
  // is replaced below.
  if (dir == listed_dir_ && cursor_ < Size()) keep = std::string(At(cursor_).name);
  const bool same = dir == listed_dir_;
  if (!same) top_ = 0;

  int error = 0;
  order_.clear();
  listed_ = fs_.ListEntries(dir, &error);
  ++reads_;
  readable_ = error == 0;
  // The directories first, then the files, each group in the order people
  // read names (sorted by their keys); the names stay where the listing put
  // them.
  sort_keys_.clear();
  std::size_t names_size = 0;
  for (const PaneEntry& entry : listed_) names_size += entry.name.size();
  sort_keys_.reserve(2 * names_size + 4 * listed_.size() + 64);
  // The end of each key is noted as an offset, because appending may move the string's buffer.
  // Pointers into sort_keys_ are taken only in the loop below, when the last key has been
  // appended.
  std::vector<std::size_t> ends;
  ends.reserve(listed_.size());
  for (const PaneEntry& entry : listed_) {
    ui::AppendNameKey(entry.name, sort_keys_);
    ends.push_back(sort_keys_.size());
  }
  order_.reserve(listed_.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    order_.push_back({0, sort_keys_.data() + start, static_cast<std::uint32_t>(ends[i] - start),
                      static_cast<std::uint32_t>(i)});
    start = ends[i];
  }
  // The partition need not keep any order within the groups, as both are sorted right after.
  // Focus() relies on this split to find where the files begin.
  const auto files = std::partition(order_.begin(), order_.end(), [this](const SortKey& key) {
    return listed_[key.index].is_directory;
  });
  const auto directories = static_cast<std::size_t>(files - order_.begin());
  ui::SortNameKeys(order_.data(), directories);
  ui::SortNameKeys(order_.data() + directories, order_.size() - directories);
  // Does not depend on the reading's success, so a directory that cannot be read still offers ".."
  // as a way out. It is set before the marks, whose number comes from Size().
  parent_ = dir != "/";
  marks_.assign(Size(), 0);
  marked_ = 0;
  listed_dir_ = dir;
  if (!same) {
    cursor_ = 0;
  } else if (!keep || !Focus(*keep)) {
    cursor_ = std::min(cursor_, Size() == 0 ? 0 : Size() - 1);
  }
}

std::size_t PaneModel::Size() const {
  return order_.size() + (parent_ ? 1 : 0);
}

const PaneEntry& PaneModel::At(std::size_t index) const {
  static const PaneEntry kParent{"..", true, false};
  if (parent_) {
    if (index == 0) return kParent;
    --index;
  }
  return listed_[order_[index].index];
}

std::size_t PaneModel::size() {
  Read();
  return Size();
}

const PaneEntry& PaneModel::entry(std::size_t index) {
  Read();
  return At(index);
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
  return cursor_ < Size() ? &At(cursor_) : nullptr;
}

void PaneModel::MoveTo(std::size_t index) {
  Read();
  cursor_ = Size() == 0 ? 0 : std::min(index, Size() - 1);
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
  const std::size_t first = parent_ ? 1 : 0;
  if (name == ".." && parent_) {
    cursor_ = 0;
    return true;
  }
  // Each group is sorted: a binary search in each.
  const auto files = std::partition_point(order_.begin(), order_.end(), [this](const SortKey& key) {
    return listed_[key.index].is_directory;
  });
  // The search holds only as long as NameBefore() orders names exactly as the sort keys do; a
  // change to one needs the same change to the other.
  auto by_name = [this](const SortKey& key, std::string_view n) {
    return ui::NameBefore(listed_[key.index].name, n);
  };
  for (auto [begin, end] : {std::pair{order_.begin(), files}, std::pair{files, order_.end()}}) {
    auto it = std::lower_bound(begin, end, name, by_name);
    if (it != end && listed_[it->index].name == name) {
      cursor_ = first + static_cast<std::size_t>(it - order_.begin());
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
  if (Size() >= rows && top_ + rows > Size()) top_ = Size() - rows;
  if (Size() < rows) top_ = 0;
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

// FileAt() gives null for directories, ".." and an empty listing, so a mark can only be on a file
// and marked_ counts files.
void PaneModel::ToggleMark() {
  Read();
  if (FileAt(cursor_) == nullptr) return;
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
  for (std::size_t i = 0; i < Size(); ++i) {
    if (At(i).is_directory) continue;
    marks_[i] = marks_[i] != 0 ? 0 : 1;
    if (marks_[i] != 0) ++marked_;
  }
}

// Goes through the lines from the top, so a directory wins over a file that matches too. The line
// ".." is passed over, and an empty prefix finds the first entry after it.
bool PaneModel::FindPrefix(std::string_view prefix) {
  Read();
  for (std::size_t i = parent_ ? 1 : 0; i < Size(); ++i) {
    if (StartsWithFolded(At(i).name, prefix)) {
      cursor_ = i;
      return true;
    }
  }
  return false;
}

const PaneEntry* PaneModel::FileAt(std::size_t index) const {
  if (index >= Size() || At(index).is_directory) return nullptr;
  return &At(index);
}

std::optional<std::string> PaneModel::Files::SelectedName() const {
  pane_.Read();
  const PaneEntry* at_cursor = pane_.FileAt(pane_.cursor_);
  if (pane_.cursor_only_ || pane_.marked_ == 0) {
    if (at_cursor == nullptr) return std::nullopt;
    return at_cursor->name;
  }
  // Among several marked files the one under the cursor comes first; if the cursor is elsewhere,
  // the topmost marked file is taken.
  if (at_cursor != nullptr && pane_.marks_[pane_.cursor_] != 0) return at_cursor->name;
  for (std::size_t i = 0; i < pane_.Size(); ++i) {
    if (pane_.marks_[i] != 0) return pane_.At(i).name;
  }
  return std::nullopt;
}

// The names come in the order of the lines, not in the order they were marked; the result is empty
// when nothing is marked and the cursor is on a directory.
std::vector<std::string> PaneModel::Files::SelectedNames() const {
  pane_.Read();
  std::vector<std::string> names;
  if (pane_.cursor_only_ || pane_.marked_ == 0) {
    if (const PaneEntry* file = pane_.FileAt(pane_.cursor_)) names.push_back(file->name);
    return names;
  }
  for (std::size_t i = 0; i < pane_.Size(); ++i) {
    if (pane_.marks_[i] != 0) names.push_back(pane_.At(i).name);
  }
  return names;
}

}  // namespace dorventa::tui

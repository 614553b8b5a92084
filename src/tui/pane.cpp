#include "tui/pane.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/volumes.h"
#include "ui/file_listing.h"
#include "ui/name_order.h"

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

// The eight bytes of `key` from `depth` on, as a number that orders as they
// do; bytes past its end count as zero.
std::uint64_t WordAt(const SortKey& key, std::size_t depth) {
  std::uint64_t word = 0;
  if (depth + 8 <= key.size) {
    std::memcpy(&word, key.key + depth, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
  }
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t at = depth + i;
    const auto byte = at < key.size ? static_cast<unsigned char>(key.key[at]) : 0u;
    word = word << 8 | byte;
  }
  return word;
}

std::string_view TailOf(const SortKey& key, std::size_t depth) {
  return depth < key.size ? std::string_view(key.key + depth, key.size - depth)
                          : std::string_view();
}

/// Sorts `keys` in byte order of their sort keys, which agree in their first
/// `depth` bytes and hold their next eight in `word`: a three-way radix
/// quicksort on eight bytes at a time, which looks at the bytes that tell two
/// keys apart about once, where a comparison sort compares the common
/// beginnings of names again and again (BBS areas are full of names like
/// "GAME0001.ZIP"); the words sit in the array it sorts, so that partitioning
/// reads the keys' bytes only where it goes deeper. Bytes past a key's end read
/// as zeros: no key ends in a zero byte or holds two (each ends with its name),
/// so two different keys still differ there, in the order of their bytes.
void RadixQuicksort(SortKey* keys, std::size_t count, std::size_t depth) {
  while (count > 1) {
    if (count < 12) {
      for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = i; j > 0 && TailOf(keys[j], depth) < TailOf(keys[j - 1], depth); --j) {
          std::swap(keys[j], keys[j - 1]);
        }
      }
      return;
    }
    const std::uint64_t pivot = keys[count / 2].word;
    // keys[0, less) < pivot, keys[less, at) == pivot, keys[greater, count) > pivot.
    std::size_t less = 0;
    std::size_t at = 0;
    std::size_t greater = count;
    while (at < greater) {
      const std::uint64_t word = keys[at].word;
      if (word < pivot) {
        std::swap(keys[less++], keys[at++]);
      } else if (word > pivot) {
        std::swap(keys[at], keys[--greater]);
      } else {
        ++at;
      }
    }
    RadixQuicksort(keys, less, depth);
    RadixQuicksort(keys + greater, count - greater, depth);
    keys += less;
    count = greater - less;
    depth += 8;
    // Keys that agree up to where each of them ends are the same.
    std::uint32_t longest = 0;
    for (std::size_t i = 0; i < count; ++i) {
      keys[i].word = WordAt(keys[i], depth);
      longest = std::max(longest, keys[i].size);
    }
    if (longest <= depth) return;
  }
}

/// Sorts `keys` by their words alone, stably: a radix sort on sixteen bits at
/// a time from the lowest, each a counting pass and a move, which leaves out
/// the sixteen bits that all words share (the common beginnings of names).
void SortByWords(SortKey* keys, std::size_t count) {
  constexpr std::size_t kDigits = 1 << 16;
  std::vector<std::uint32_t> counts(4 * kDigits);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t pass = 0; pass < 4; ++pass) {
      ++counts[pass * kDigits + (keys[i].word >> (16 * pass) & 0xffff)];
    }
  }
  std::vector<SortKey> scratch(count);
  SortKey* from = keys;
  SortKey* to = scratch.data();
  for (std::size_t pass = 0; pass < 4; ++pass) {
    std::uint32_t* digit_counts = counts.data() + pass * kDigits;
    const unsigned shift = 16 * static_cast<unsigned>(pass);
    if (digit_counts[from[0].word >> shift & 0xffff] == count) continue;
    std::uint32_t next = 0;
    for (std::size_t digit = 0; digit < kDigits; ++digit) {
      next += std::exchange(digit_counts[digit], next);
    }
    for (std::size_t i = 0; i < count; ++i)
      to[digit_counts[from[i].word >> shift & 0xffff]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + count, keys);
}

void SortByKeys(SortKey* keys, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) keys[i].word = WordAt(keys[i], 0);
  // Many keys: by their first eight bytes at once, then each run of keys that
  // share them on from there; few: the radix quicksort alone.
  if (count < 4096) {
    RadixQuicksort(keys, count, 0);
    return;
  }
  SortByWords(keys, count);
  std::size_t run = 0;
  while (run < count) {
    std::size_t end = run + 1;
    while (end < count && keys[end].word == keys[run].word) ++end;
    if (end - run > 1) {
      std::uint32_t longest = 0;
      for (std::size_t i = run; i < end; ++i) {
        keys[i].word = WordAt(keys[i], 8);
        longest = std::max(longest, keys[i].size);
      }
      if (longest > 8) RadixQuicksort(keys + run, end - run, 8);
    }
    run = end;
  }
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
  const auto files = std::partition(order_.begin(), order_.end(), [this](const SortKey& key) {
    return listed_[key.index].is_directory;
  });
  const auto directories = static_cast<std::size_t>(files - order_.begin());
  SortByKeys(order_.data(), directories);
  SortByKeys(order_.data() + directories, order_.size() - directories);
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
  if (at_cursor != nullptr && pane_.marks_[pane_.cursor_] != 0) return at_cursor->name;
  for (std::size_t i = 0; i < pane_.Size(); ++i) {
    if (pane_.marks_[i] != 0) return pane_.At(i).name;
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
  for (std::size_t i = 0; i < pane_.Size(); ++i) {
    if (pane_.marks_[i] != 0) names.push_back(pane_.At(i).name);
  }
  return names;
}

}  // namespace dorventa::tui

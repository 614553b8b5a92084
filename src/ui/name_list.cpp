/*
 * Edits the packed list of names. Row i's bytes run from ends_[i - 1], or 0 for the first row, up
 * to ends_[i], so a change has to touch bytes_ and ends_ together and shift the ends of later
 * rows. Growth passes through EndAt, which keeps offsets within 32 bits. Rows and counts are not
 * range-checked; the caller has to keep them inside the list.
 */
#include "ui/name_list.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace dorventa::ui {

namespace {

std::uint32_t EndAt(std::size_t offset) {
  if (offset > std::numeric_limits<std::uint32_t>::max()) {
    throw std::length_error("a list of names beyond 4 GiB");
  }
  return static_cast<std::uint32_t>(offset);
}

}  // namespace

NameList::NameList(std::initializer_list<std::string_view> names) {
  std::size_t bytes = 0;
  for (std::string_view name : names) bytes += name.size();
  Reserve(names.size(), bytes);
  for (std::string_view name : names) Append(name);
}

NameList::NameList(const std::vector<std::string>& names) {
  std::size_t bytes = 0;
  for (const std::string& name : names) bytes += name.size();
  Reserve(names.size(), bytes);
  for (const std::string& name : names) Append(name);
}

// Both arguments count what is to be added, while reserve takes a total, hence the sums.
void NameList::Reserve(std::size_t names, std::size_t bytes) {
  ends_.reserve(ends_.size() + names);
  bytes_.reserve(bytes_.size() + bytes);
}

void NameList::Append(std::string_view name) {
  // Checked before either member changes, so a name that would not fit throws and leaves the list
  // as it was.
  const std::uint32_t end = EndAt(bytes_.size() + name.size());
  ends_.push_back(end);
  bytes_.append(name);
}

// With "a", "bcd", "ef" the ends are 1, 4, 6. Erase(1, 1) finds start 1 and length 3, leaves the
// bytes "aef", and moves the last end from 6 to 3.
void NameList::Erase(std::size_t row, std::size_t count) {
  if (count == 0) return;
  const std::uint32_t start = row == 0 ? 0 : ends_[row - 1];
  const std::uint32_t length = ends_[row + count - 1] - start;
  bytes_.erase(start, length);
  const auto at = ends_.begin() + static_cast<std::ptrdiff_t>(row);
  ends_.erase(at, at + static_cast<std::ptrdiff_t>(count));
  for (auto it = ends_.begin() + static_cast<std::ptrdiff_t>(row); it != ends_.end(); ++it) {
    *it -= length;
  }
}

void NameList::Insert(std::size_t row, const NameList& from, std::size_t from_row,
                      std::size_t count) {
  if (count == 0) return;
  const std::uint32_t from_start = from_row == 0 ? 0 : from.ends_[from_row - 1];
  const std::uint32_t length = from.ends_[from_row + count - 1] - from_start;
  const std::uint32_t start = row == 0 ? 0 : ends_[row - 1];
  static_cast<void>(EndAt(bytes_.size() + length));  // room for them
  bytes_.insert(start, from.bytes_, from_start, length);
  const auto at = ends_.begin() + static_cast<std::ptrdiff_t>(row);
  // Where the names put in end, here; and the names behind them move on.
  const auto first = from.ends_.begin() + static_cast<std::ptrdiff_t>(from_row);
  // The insertion may reallocate ends_, so the loops below start from the iterator it returns and
  // not from `at`.
  const auto inserted = ends_.insert(at, first, first + static_cast<std::ptrdiff_t>(count));
  // An end of 5 copied from a range starting at 2 and put in at byte 10 becomes 5 - 2 + 10 = 13.
  // Subtracting first cannot wrap, as no copied end lies before from_start.
  for (auto it = inserted; it != inserted + static_cast<std::ptrdiff_t>(count); ++it) {
    *it = *it - from_start + start;
  }
  for (auto it = inserted + static_cast<std::ptrdiff_t>(count); it != ends_.end(); ++it) {
    *it += length;
  }
}

void NameList::ShrinkToFit() {
  bytes_.shrink_to_fit();
  ends_.shrink_to_fit();
}

std::vector<std::string> NameList::Strings() const {
  return std::vector<std::string>(begin(), end());
}

bool operator==(const NameList& a, const std::vector<std::string>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

}  // namespace dorventa::ui

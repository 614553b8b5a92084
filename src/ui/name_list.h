#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace dorventa::ui {

/// A list of names held once: their bytes one after another in one buffer,
/// and for each where it ends. A pane of a million files holds its names in
/// two blocks, about the names' bytes and four bytes a name, where a string a
/// name costs 32 bytes and a block of its own for a name over 15 bytes.
///
/// Names are byte strings of any bytes (the file system's). The buffer holds
/// at most 4 GiB of them; Append beyond that raises std::length_error.
class NameList {
 public:
  /// Walks the names as std::string_view, in order; random access, so that a
  /// sorted list can be searched (std::lower_bound).
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    const_iterator() = default;
    const_iterator(const NameList* list, std::size_t row) : list_(list), row_(row) {}
    std::string_view operator*() const { return (*list_)[row_]; }
    std::string_view operator[](difference_type n) const { return *(*this + n); }
    const_iterator& operator++() { return *this += 1; }
    const_iterator operator++(int) {
      const_iterator was = *this;
      ++*this;
      return was;
    }
    const_iterator& operator--() { return *this -= 1; }
    const_iterator operator--(int) {
      const_iterator was = *this;
      --*this;
      return was;
    }
    const_iterator& operator+=(difference_type n) {
      row_ = static_cast<std::size_t>(static_cast<difference_type>(row_) + n);
      return *this;
    }
    const_iterator& operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
      return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
    }
    friend bool operator==(const const_iterator& a, const const_iterator& b) {
      return a.row_ == b.row_;
    }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
      return a.row_ <=> b.row_;
    }

   private:
    const NameList* list_ = nullptr;
    std::size_t row_ = 0;
  };
  using value_type = std::string_view;
  using iterator = const_iterator;

  NameList() = default;
  NameList(std::initializer_list<std::string_view> names);
  explicit NameList(const std::vector<std::string>& names);

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  /// The bytes of all names together.
  std::size_t bytes() const { return bytes_.size(); }
  std::string_view operator[](std::size_t row) const {
    const std::uint32_t start = row == 0 ? 0 : ends_[row - 1];
    return std::string_view(bytes_.data() + start, ends_[row] - start);
  }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

  /// Makes room for `names` more names of `bytes` bytes together.
  void Reserve(std::size_t names, std::size_t bytes);
  void Append(std::string_view name);
  /// Takes out the `count` names from `row` on.
  void Erase(std::size_t row, std::size_t count);
  /// Puts the `count` names of another list `from`, from `from_row` on, in at `row`.
  void Insert(std::size_t row, const NameList& from, std::size_t from_row, std::size_t count);
  /// Gives back the room the names do not use.
  void ShrinkToFit();
  /// The names as strings, for who wants them so (a few, or a test).
  std::vector<std::string> Strings() const;

  friend bool operator==(const NameList& a, const NameList& b) {
    return a.ends_ == b.ends_ && a.bytes_ == b.bytes_;
  }
  friend bool operator==(const NameList& a, const std::vector<std::string>& b);

 private:
  std::string bytes_;
  std::vector<std::uint32_t> ends_;  // ends_[i]: where name i ends in bytes_
};

}  // namespace dorventa::ui

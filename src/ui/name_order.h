#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ui/name_list.h"

// The order the panes show names in: as people read them. Letters compare
// without regard to case, a run of digits by its number ("FILE2" before
// "FILE10"); names that differ only there keep an order (by their bytes), so
// that no two names are ever the same place.
namespace dorventa::ui {

/// True when `a` stands before `b`.
bool NameBefore(std::string_view a, std::string_view b);

/// Appends to `key` the bytes of `name`'s sort key: keys compared as bytes
/// stand in the order NameBefore gives their names, so that many names can be
/// sorted by their keys (a radix sort) instead of by comparisons. Letters are
/// folded; a run of digits becomes '0', the length of its number without
/// leading zeros (one byte) and that number's digits; then a zero byte and the
/// name itself, which orders the names that are otherwise the same.
void AppendNameKey(std::string_view name, std::string& key);

/// A name's sort key (AppendNameKey) and its place in a listing, for sorting
/// the listing by its keys.
struct NameKey {
  std::uint64_t word;  // the key's eight bytes that the sort looks at now
  const char* key;
  std::uint32_t size;
  std::uint32_t index;
};

/// Sorts `keys` in byte order of their sort keys, so their names in the order
/// NameBefore gives (`word` need not be set): many keys by their first eight
/// bytes at once (a radix sort on sixteen bits at a time), then each run of
/// keys that share them by a three-way radix quicksort on eight bytes at a
/// time, which looks at each byte that tells two keys apart about once, where
/// a comparison sort compares the common beginnings of names again and again
/// (BBS areas are full of names like "GAME0001.ZIP").
void SortNameKeys(NameKey* keys, std::size_t count);

/// Sorts names as NameBefore orders them (by their keys, SortNameKeys).
void SortNames(NameList& names);

/// NameBefore as a function object, for std::sort and the like.
struct NameOrder {
  bool operator()(std::string_view a, std::string_view b) const { return NameBefore(a, b); }
};

}  // namespace dorventa::ui

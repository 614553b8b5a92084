#include "ui/name_order.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

namespace dorventa::ui {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

unsigned char Folded(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// -1, 0 or 1 as `a` stands before, with or after `b`, byte ties left open.
int Compare(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // Two numbers: without their leading zeros, the longer is the larger,
      // else the first digit that differs decides.
      std::size_t i_end = i;
      std::size_t j_end = j;
      while (i_end < a.size() && IsDigit(a[i_end])) ++i_end;
      while (j_end < b.size() && IsDigit(b[j_end])) ++j_end;
      std::size_t i_start = i;
      std::size_t j_start = j;
      while (i_start + 1 < i_end && a[i_start] == '0') ++i_start;
      while (j_start + 1 < j_end && b[j_start] == '0') ++j_start;
      const std::size_t i_len = i_end - i_start;
      const std::size_t j_len = j_end - j_start;
      if (i_len != j_len) return i_len < j_len ? -1 : 1;
      for (std::size_t k = 0; k < i_len; ++k) {
        if (a[i_start + k] != b[j_start + k]) return a[i_start + k] < b[j_start + k] ? -1 : 1;
      }
      i = i_end;
      j = j_end;
      continue;
    }
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// The eight bytes of `key` from `depth` on, as a number that orders as they
// do; bytes past its end count as zero.
std::uint64_t WordAt(const NameKey& key, std::size_t depth) {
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

std::string_view TailOf(const NameKey& key, std::size_t depth) {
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
void RadixQuicksort(NameKey* keys, std::size_t count, std::size_t depth) {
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
void SortByWords(NameKey* keys, std::size_t count) {
  constexpr std::size_t kDigits = 1 << 16;
  std::vector<std::uint32_t> counts(4 * kDigits);
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t pass = 0; pass < 4; ++pass) {
      ++counts[pass * kDigits + (keys[i].word >> (16 * pass) & 0xffff)];
    }
  }
  std::vector<NameKey> scratch(count);
  NameKey* from = keys;
  NameKey* to = scratch.data();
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

void SortByKeys(NameKey* keys, std::size_t count) {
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

bool NameBefore(std::string_view a, std::string_view b) {
  const int order = Compare(a, b);
  if (order != 0) return order < 0;
  return a < b;  // "file" and "FILE", "7" and "07": by their bytes
}

void AppendNameKey(std::string_view name, std::string& key) {
  // At most three key bytes a byte of the name (a lone digit becomes '0', its
  // length and itself), then the zero byte and the name: written into the
  // string's own room at once, since a pane sorts 100,000 names and more.
  const std::size_t start = key.size();
  key.resize(start + 4 * name.size() + 1);
  char* out = key.data() + start;
  const char* in = name.data();
  const char* const end = in + name.size();
  while (in != end) {
    if (!IsDigit(*in)) {
      *out++ = static_cast<char>(Folded(*in++));
      continue;
    }
    const char* run_end = in;
    while (run_end != end && IsDigit(*run_end)) ++run_end;
    while (in + 1 < run_end && *in == '0') ++in;
    // A name has at most 255 bytes on the file systems we know; a longer run
    // still orders by its length as far as one byte counts.
    const auto length = static_cast<std::size_t>(run_end - in);
    *out++ = '0';
    *out++ = static_cast<char>(static_cast<unsigned char>(length < 255 ? length : 255));
    while (in != run_end) *out++ = *in++;
  }
  *out++ = '\0';
  for (const char c : name) *out++ = c;
  key.resize(static_cast<std::size_t>(out - key.data()));
}

void SortNameKeys(NameKey* keys, std::size_t count) {
  SortByKeys(keys, count);
}

void SortNames(NameList& names) {
  // Room for keys about twice as long as their names (a key holds its name
  // once folded and once as it is); each key's place is kept in its word
  // until the last is written, since a longer key may move them.
  std::string key_bytes;
  key_bytes.reserve(2 * names.bytes() + 4 * names.size() + 64);
  std::vector<NameKey> keys;
  keys.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t start = key_bytes.size();
    AppendNameKey(names[i], key_bytes);
    keys.push_back({start, nullptr, static_cast<std::uint32_t>(key_bytes.size() - start),
                    static_cast<std::uint32_t>(i)});
  }
  for (NameKey& key : keys) key.key = key_bytes.data() + key.word;
  SortNameKeys(keys.data(), keys.size());
  key_bytes = std::string();
  NameList sorted;
  sorted.Reserve(names.size(), names.bytes());
  for (const NameKey& key : keys) sorted.Append(names[key.index]);
  names = std::move(sorted);
}

}  // namespace dorventa::ui

#include "ui/name_order.h"

#include <algorithm>
#include <cstddef>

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

int ByteAt(std::string_view key, std::size_t depth) {
  return depth < key.size() ? static_cast<unsigned char>(key[depth]) : -1;
}

// Sorts keys that agree in their first `depth` bytes. No two keys are the same
// (each ends with its name).
void RadixQuicksort(NameKey* keys, std::size_t count, std::size_t depth) {
  while (count > 1) {
    if (count < 12) {
      for (std::size_t i = 1; i < count; ++i) {
        for (std::size_t j = i; j > 0 && keys[j].key.substr(depth) < keys[j - 1].key.substr(depth);
             --j) {
          std::swap(keys[j], keys[j - 1]);
        }
      }
      return;
    }
    const int pivot = ByteAt(keys[count / 2].key, depth);
    // keys[0, less) < pivot, keys[less, at) == pivot, keys[greater, count) > pivot.
    std::size_t less = 0;
    std::size_t at = 0;
    std::size_t greater = count;
    while (at < greater) {
      const int byte = ByteAt(keys[at].key, depth);
      if (byte < pivot) {
        std::swap(keys[less++], keys[at++]);
      } else if (byte > pivot) {
        std::swap(keys[at], keys[--greater]);
      } else {
        ++at;
      }
    }
    RadixQuicksort(keys, less, depth);
    RadixQuicksort(keys + greater, count - greater, depth);
    if (pivot < 0) return;  // the keys that end here are equal
    keys += less;
    count = greater - less;
    ++depth;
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
  RadixQuicksort(keys, count, 0);
}

void SortNames(std::vector<std::string>& names) {
  std::string key_bytes;
  std::vector<std::size_t> ends;
  ends.reserve(names.size());
  for (const std::string& name : names) {
    AppendNameKey(name, key_bytes);
    ends.push_back(key_bytes.size());
  }
  std::vector<NameKey> keys;
  keys.reserve(names.size());
  std::size_t start = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    keys.push_back({names[i], std::string_view(key_bytes).substr(start, ends[i] - start),
                    static_cast<std::uint32_t>(i)});
    start = ends[i];
  }
  SortNameKeys(keys.data(), keys.size());
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  for (const NameKey& key : keys) sorted.push_back(std::move(names[key.index]));
  names = std::move(sorted);
}

}  // namespace dorventa::ui

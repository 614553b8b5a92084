/*
 * Finds what two lists have in common by reading the catalogue first into a count per unit hash,
 * then letting the units of the leftover use those counts up. A unit that finds no count left is
 * only in the leftover; counts still standing at the end are only in the catalogue. The order of
 * units plays no part in this, so a second pass over the raw bytes, made only when the counts
 * differ, tells whether the catalogue is a beginning of the leftover.
 */
#include "check/list_compare.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <unordered_map>

#include "catalog/files_rdc.h"
#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

namespace dorventa::check {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;
constexpr std::size_t kSampleBytes = 255;

// Hands each unit of the file to `visit` as a 64-bit hash of its bytes and its
// first bytes. A missing file has no units.
void ForEachUnit(platform::FileSystem& fs, const std::string& path, ListUnit unit,
                 const std::function<void(std::uint64_t, const std::string&)>& visit) {
  platform::OpenResult opened = fs.OpenForReading(path);
  if (!opened.ok()) {
    if (opened.error == ENOENT) return;
    throw platform::IoError("open", path, opened.error);
  }
  platform::BufferedReader reader(opened.file);
  std::uint64_t hash = kFnvOffset;
  std::uint64_t size = 0;
  std::string head;
  bool after_cr = false;
  auto finish = [&] {
    visit(hash, head);
    hash = kFnvOffset;
    size = 0;
    head.clear();
  };
  while (reader.Fill()) {
    const char* data = reader.data();
    const std::size_t n = reader.available();
    for (std::size_t i = 0; i < n; ++i) {
      const char c = data[i];
      // A CR ends its line only once the next byte is known: in "a\r\nb" the LF joins the unit and
      // closes it, in "a\rb" the line is closed before b is hashed. The flag lives outside the
      // read loop, so a CR LF split between two buffers still counts as one line end.
      if (unit == ListUnit::kLines && after_cr && c != '\n') finish();
      after_cr = false;
      // Line ends are hashed too, so the same text ended by LF and by CR LF makes two different
      // units.
      hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
      ++size;
      if (unit == ListUnit::kLines) {
        if (c != '\r' && c != '\n' && head.size() < kSampleBytes) head += c;
        if (c == '\n') {
          finish();
        } else if (c == '\r') {
          after_cr = true;
        }
      } else {
        if (head.size() < catalog::kKeySize) head += c;
        if (size == catalog::kRecordSize) finish();
      }
    }
    reader.Consume(n);
  }
  // Closes the last line without an LF, one ending in a lone CR included, or a record fragment: 40
  // bytes of records give units of 16, 16 and 8 bytes.
  if (size > 0) finish();
  opened.file.Close();
}

// Whether the catalogue's bytes are the first bytes of the leftover, and the
// leftover is longer. A missing catalogue counts as empty.
bool IsCutCopy(platform::FileSystem& fs, const std::string& catalogue_path,
               const std::string& leftover_path) {
  platform::OpenResult leftover = fs.OpenForReading(leftover_path);
  if (!leftover.ok()) throw platform::IoError("open", leftover_path, leftover.error);
  platform::OpenResult catalogue = fs.OpenForReading(catalogue_path);
  if (!catalogue.ok() && catalogue.error != ENOENT) {
    throw platform::IoError("open", catalogue_path, catalogue.error);
  }
  platform::BufferedReader from_leftover(leftover.file);
  if (catalogue.ok()) {
    platform::BufferedReader from_catalogue(catalogue.file);
    while (from_catalogue.Fill()) {
      if (!from_leftover.Fill()) return false;
      // The two buffers may hold different amounts, so only the part both have is compared and
      // consumed.
      const std::size_t n = std::min(from_catalogue.available(), from_leftover.available());
      if (std::memcmp(from_catalogue.data(), from_leftover.data(), n) != 0) return false;
      from_catalogue.Consume(n);
      from_leftover.Consume(n);
    }
    catalogue.file.Close();
  }
  const bool longer = from_leftover.Fill();
  leftover.file.Close();
  return longer;
}

}  // namespace

LeftoverComparison CompareLeftover(platform::FileSystem& fs, const std::string& leftover_path,
                                   const std::string& catalogue_path, ListUnit unit,
                                   std::size_t max_samples) {
  LeftoverComparison result;
  std::unordered_map<std::uint64_t, std::uint64_t> catalogue;
  ForEachUnit(fs, catalogue_path, unit, [&](std::uint64_t hash, const std::string&) {
    ++catalogue[hash];
    ++result.catalogue_units;
  });
  ForEachUnit(fs, leftover_path, unit, [&](std::uint64_t hash, const std::string& head) {
    ++result.leftover_units;
    auto it = catalogue.find(hash);
    // Each match uses up one count: with A A B in the catalogue and A B B in the leftover, the
    // second B is only in the leftover and one A stays over.
    if (it != catalogue.end() && it->second > 0) {
      --it->second;
      return;
    }
    ++result.only_in_leftover;
    if (result.samples.size() < max_samples) {
      result.samples.push_back(unit == ListUnit::kRecords ? head.substr(0, head.find('\0')) : head);
    }
  });
  for (const auto& [hash, left] : catalogue) result.only_in_catalogue += left;
  // A cut inside a line leaves a unit the leftover lacks: "a\nb" against "a\nbc\n" counts "b" as
  // only in the catalogue, and the byte comparison still finds the cut.
  if (result.only_in_leftover > 0 || result.only_in_catalogue > 0) {
    result.catalogue_is_cut_copy = IsCutCopy(fs, catalogue_path, leftover_path);
  }
  return result;
}

}  // namespace dorventa::check

// The counter list: the record key, FindRDC, and the new content that a copy
// (FindFirstRecords and CopyRDC) and a removal (DelRDC) write, against the
// record rules written out the plain way. A trailing fragment of fewer than 16
// bytes is ignored by the lookup and the copy, written back unchanged at the end
// by the removal, and kept behind a record that a copy adds.
//
// Input: 2 header bytes, then the fields name, source list, target list,
// content of a stale temporary list.
//   byte 0: bits 0-1 the spelling of FILES.RDC and FILESNEW.RDC (3: with a decoy
//           FILES.RDC in small letters beside the source list); bit 2 no source
//           list; bit 3 no target list; bits 4-5 a stale FILESNEW.RDC in the
//           source directory (1 empty, 2 with content); bit 6 filler records in
//           front of the source list, bit 7 in front of the target list
//   byte 1: with filler, the list starts this many records before the end of
//           the reader's first buffer

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/files_rdc.h"
#include "fuzz_support.h"
#include "platform/buffered.h"
#include "platform/codepage.h"

namespace dorventa::fuzz {
namespace {

constexpr std::size_t kRecord = 16;

// The record key: the name folded, NUL bytes appended to 12; none for a name
// that matches no record.
std::optional<std::string> Key(std::string_view name) {
  std::optional<std::string> converted = platform::CatalogueName(name);
  if (!converted || converted->empty() || converted->size() > 12) return std::nullopt;
  std::string key = Fold(*converted);
  key.resize(12, '\0');
  return key;
}

std::int32_t Counter(std::string_view record) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[12 + i])) << (8 * i);
  }
  return static_cast<std::int32_t>(value);
}

std::size_t WholeRecords(std::string_view list) {
  return list.size() / kRecord * kRecord;
}

std::optional<std::string> FirstMatch(std::string_view list,
                                      const std::optional<std::string>& key) {
  if (!key) return std::nullopt;
  for (std::size_t at = 0; at + kRecord <= list.size(); at += kRecord) {
    std::string_view record = list.substr(at, kRecord);
    if (record.substr(0, 12) == *key) return std::string(record);
  }
  return std::nullopt;
}

// The list reader's buffer holds this many records.
constexpr std::size_t kBufferRecords = platform::kRecordBufferSize / kRecord;
static_assert(kBufferRecords >= 256, "the filler moves the list up to 255 records back");

// Filler records in front of the fuzzed list move it across the end of the
// reader's first buffer: `back` (0 to 255) says how many records before it.
std::string_view FillerRecords(std::uint8_t back) {
  static const std::string filler = [] {
    std::string records;
    records.reserve(kBufferRecords * kRecord);
    for (std::size_t i = 0; i < kBufferRecords; ++i) {
      char record[kRecord] = "#FILLER#";
      for (std::size_t b = 0; b < 4; ++b) record[12 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
      records.append(record, kRecord);
    }
    return records;
  }();
  return std::string_view(filler).substr(0, (kBufferRecords - back) * kRecord);
}

void Run(const Input& input) {
  const std::string name(input.Field(0).substr(0, 255));
  const unsigned spelling = input.Byte(0) & 3;
  const bool has_source = (input.Byte(0) & 4) == 0;
  const bool has_target = (input.Byte(0) & 8) == 0;
  const unsigned stale = (input.Byte(0) >> 4) & 3;  // 1 empty, 2 with content

  std::string source;
  if ((input.Byte(0) & 64) != 0) source = FillerRecords(input.Byte(1));
  source += input.Field(1);
  std::string target;
  if ((input.Byte(0) & 128) != 0) target = FillerRecords(input.Byte(1));
  target += input.Field(2);
  std::string stale_content(input.Field(3));
  if (stale_content.empty()) stale_content = "x";

  Scratch& scratch = Scratch::Get();
  const std::string root = scratch.Reset();
  const std::string source_dir = scratch.Dir("source");
  const std::string target_dir = scratch.Dir("target");
  const std::string list_name = CatalogueSpelling("FILES.RDC", spelling);
  const std::string temp_name = CatalogueSpelling("FILESNEW.RDC", spelling);
  if (has_source) WriteFile(source_dir + "/" + list_name, source);
  if (has_target) WriteFile(target_dir + "/" + list_name, target);
  if (stale == 1) WriteFile(source_dir + "/" + temp_name, "");
  if (stale == 2) WriteFile(source_dir + "/" + temp_name, stale_content);
  std::set<std::string> source_names;
  if (has_source) source_names.insert(list_name);
  if (stale == 1 || stale == 2) source_names.insert(temp_name);
  std::set<std::string> target_names;
  if (has_target) target_names.insert(list_name);
  // The decoy holds a record of the name with a counter no fuzzed list has.
  const bool decoy = has_source && spelling == kSpellingWithDecoy;
  std::string decoy_list = name.substr(0, 12);
  decoy_list.resize(12, '\0');
  decoy_list += "\xDE\xC0\xDE\x7F";
  if (decoy) {
    WriteFile(source_dir + "/files.rdc", decoy_list);
    source_names.insert("files.rdc");
  }
  auto check_decoy = [&](std::string_view what) {
    if (decoy)
      CheckBytes(decoy_list, ReadFile(source_dir + "/files.rdc"),
                 std::string(what) + ": the decoy list");
  };

  const std::optional<std::string> key = Key(name);
  // The key as the operations form it agrees with the rule.
  std::optional<std::array<char, catalog::kKeySize>> formed = catalog::RecordKey(name);
  Check(formed.has_value() == key.has_value(), "whether the name has a record key");
  if (formed) CheckBytes(*key, std::string_view(formed->data(), formed->size()), "record key");

  WriteFile(root + "/KALDURIN.INI", std::string("\x02+\x03\x00", 4) + std::string(514, '\0'));
  Area area(root + "/KALDURIN.INI");

  // The lookup.
  catalog::CounterLookup found = catalog::FindRDC(area.fs, name, source_dir);
  const std::optional<std::string> match = has_source ? FirstMatch(source, key) : std::nullopt;
  if (!has_source) {
    CheckBytes("n/a", found.text, "counter text without a list");
    Check(!found.found, "found without a list");
  } else if (!match) {
    CheckBytes("n/f", found.text, "counter text without a record");
    Check(!found.found, "found without a record");
  } else {
    CheckBytes(std::to_string(Counter(*match)), found.text, "counter text");
    Check(found.found, "record not found");
  }
  Check(Names(source_dir) == source_names, "files after the lookup");
  check_decoy("lookup");

  if (!has_source) return;  // a copy or removal without a source list is refused before it writes

  // The copy: the source's first record of the name, appended to the target,
  // or behind the target's last whole record where it ends in a fragment.
  const std::string list_path = source_dir + "/" + list_name;
  platform::File from = area.fs.OpenExistingOrThrow(list_path);
  const std::optional<catalog::RDCRecord> first = catalog::FindFirstRecords(from, {name}).front();
  Check(first.has_value() == match.has_value(), "whether the copy finds a record");
  if (first) {
    const std::array<char, catalog::kRecordSize> bytes = first->Encode();
    CheckBytes(*match, std::string_view(bytes.data(), bytes.size()), "the record found");
    platform::File to;
    if (has_target) to = area.fs.OpenExistingOrThrow(target_dir + "/" + list_name);
    const std::string before = has_target ? target : std::string();
    const bool whole_list = before.size() % kRecord != 0;
    const std::string written = WrittenBy(target_dir + ".new", [&](platform::BufferedWriter& out) {
      catalog::CopyRDC({*first}, to, whole_list, out);
    });
    const std::size_t whole = WholeRecords(before);
    const std::string expected_target = before.substr(0, whole) + *match + before.substr(whole);
    CheckBytes(expected_target, whole_list ? written : before + written, "target after the copy");
  }
  Check(Names(target_dir) == target_names, "files of the target after the copy");
  CheckBytes(source, ReadFile(list_path), "source after the copy");
  check_decoy("copy");

  // The removal: every record of the name goes, the fragment stays at the end.
  from.SeekTo(0);
  const std::string after = WrittenBy(source_dir + ".new", [&](platform::BufferedWriter& out) {
    catalog::DelRDC(from, {name}, out);
  });
  std::string expected;
  std::size_t whole = WholeRecords(source);
  for (std::size_t at = 0; at < whole; at += kRecord) {
    std::string_view record = std::string_view(source).substr(at, kRecord);
    if (!key || record.substr(0, 12) != *key) expected += record;
  }
  expected += source.substr(whole);
  CheckBytes(expected, after, "list after the removal");
  Check(Names(source_dir) == source_names, "files after the removal");
  check_decoy("removal");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 2));
  return 0;
}

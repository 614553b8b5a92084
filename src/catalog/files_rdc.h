#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/context.h"

namespace dorventa::platform {
class BufferedWriter;
class File;
class FileSystem;
}

namespace dorventa::catalog {

inline constexpr std::string_view kFilesRdc = "FILES.RDC";
inline constexpr std::string_view kFilesNewRdc = "FILESNEW.RDC";

/// One record of FILES.RDC: a 12-byte NUL-padded upper-case name and a signed
/// 32-bit little-endian download counter.
inline constexpr std::size_t kRecordSize = 16;
inline constexpr std::size_t kKeySize = 12;

struct RDCRecord {
  std::array<char, kKeySize> FileName{};
  std::int32_t ReqDLCnt = 0;

  static RDCRecord Decode(const char* bytes);
  std::array<char, kRecordSize> Encode() const;
};

/// The record key of a file name: a to z folded to capitals, NUL bytes appended
/// to 12. Nothing for a name that matches no record: the empty name, one longer
/// than 12 characters, or one that code page 850 cannot write.
std::optional<std::array<char, kKeySize>> RecordKey(std::string_view name);

/// The counter text and the found flag of a lookup.
struct CounterLookup {
  std::string text;  ///< "n/a", "n/f" or the counter in decimal
  bool found = false;
};

/// The first record of `name` in an open list, read from its start.
std::optional<RDCRecord> FindFirstRecord(platform::File& list, std::string_view name);

/// Writes an open list, read from its start, without any record of `name`: the
/// content a removal leaves, fragment included.
void WriteWithoutRecords(platform::File& list, std::string_view name, platform::BufferedWriter& out);

/// Writes an open list, read from its start, with every record of `old_name`
/// keyed `new_name` instead, counters and fragment kept. Returns whether a
/// record was re-keyed; `new_name` must have a key.
bool WriteWithRecordsRenamed(platform::File& list, std::string_view old_name,
                             std::string_view new_name, platform::BufferedWriter& out);
/// The first record of each of `names` in an open list, read from its start, in
/// one pass: element i belongs to names[i], empty where the list has none.
std::vector<std::optional<RDCRecord>> FindFirstRecords(platform::File& list,
                                                       const std::vector<std::string>& names);
/// The numbers (from 1) of the records of each of `names` in an open list,
/// read from its start, in one pass: element i belongs to names[i]. More than
/// one means the file has more than one counter.
std::vector<std::vector<std::uint64_t>> FindRecordNumbers(platform::File& list,
                                                          const std::vector<std::string>& names);
/// Writes an open list, read from its start, without any record of any of
/// `names`, in one pass: what removing them one after the other would leave.
void WriteWithoutRecords(platform::File& list, const std::vector<std::string>& names,
                         platform::BufferedWriter& out);

/// Looks up the counter of `name` in the directory's FILES.RDC: the first
/// matching record counts. Reports nothing.
CounterLookup FindRDC(platform::FileSystem& fs, std::string_view name, std::string_view dir);

/// Appends the first record of `name` in the source's FILES.RDC to the target's,
/// creating the target list when it is missing. Reports CRDC-1 in the upper list,
/// without clearing it, when the source list cannot be opened.
Result CopyRDC(const Context& context, std::string_view name, std::string_view source_dir,
               std::string_view target_dir);

/// Removes every record of `name` from the directory's FILES.RDC through
/// FILESNEW.RDC. Reports DRDC-1 when the list cannot be opened and DRDC-2 when
/// the temporary list cannot be created.
Result DelRDC(const Context& context, std::string_view name, std::string_view dir);

}  // namespace dorventa::catalog

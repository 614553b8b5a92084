#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dorventa::platform {
class BufferedWriter;
class File;
class FileSystem;
}  // namespace dorventa::platform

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
/// DelRDC: writes an open list, read from its start, without any record of
/// any of `names`, in one pass, counters and fragment of the others kept: what
/// removing them one after the other would leave.
void DelRDC(platform::File& list, const std::vector<std::string>& names,
            platform::BufferedWriter& out);

/// CopyRDC: what the target's FILES.RDC gets for `records` (the first record
/// of each file in the source list, catalog::FindFirstRecords): the records
/// alone, to be appended; or, when `whole` (the target ends in a fragment of a
/// record), the whole target list, read from its start, with the records
/// behind its last whole record and the fragment behind them.
void CopyRDC(const std::vector<RDCRecord>& records, platform::File& target, bool whole,
             platform::BufferedWriter& out);

/// Looks up the counter of `name` in the directory's FILES.RDC: the first
/// matching record counts. Reports nothing.
CounterLookup FindRDC(platform::FileSystem& fs, std::string_view name, std::string_view dir);

}  // namespace dorventa::catalog

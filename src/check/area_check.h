#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::check {

/// What the check of an area can find. The order is the order of the report.
enum class FindingKind {
  kFileWithoutEntry,      ///< a file of the area that FILES.BBS has no entry for
  kEntryWithoutFile,      ///< an entry of FILES.BBS whose file is not there
  kDuplicateEntry,        ///< a name entered a second time
  kRecordWithoutFile,     ///< a FILES.RDC record whose file is not there
  kDuplicateRecord,       ///< the same record key a second time
  kRecordFragment,        ///< bytes behind the last whole record
  kNameTooLongForRecord,  ///< a file whose name cannot have a record
  kStaleTemporary,        ///< a hidden temporary file of ours left behind
  kLeftoverList,          ///< FILESNEW.BBS or FILESNEW.RDC left behind
  kPrefixMismatch,        ///< indented lines after entries that miss the prefix
  kDescriptionBeforeColumn14,
  kLineTooLong,
  kLineWithoutCrLf,
  kBytesAfterCtrlZ,
  kUtf8Text,
  kControlCharacters,
  kSameFileInAreas,  ///< the same file (name and size) in more than one area
  kBrokenArchive,    ///< an archive whose FILE_ID.DIZ could not be read
  kNoArchiveReader,  ///< an archive of a kind that nothing here reads
  kLink,             ///< a download that is a symbolic link (copy and move refuse it), or a
                     ///< list that is one no command writes through
};
inline constexpr std::size_t kFindingKindCount = 20;

/// The repair that mends a kind of finding.
enum class Repair { kNone, kAddMissing, kRemoveOrphans, kRecoverTemp };

/// A stable key for the machine-readable report, e.g. "file-without-entry".
const char* FindingKey(FindingKind kind);
/// The heading of a group in the report.
const char* FindingTitle(FindingKind kind);
Repair RepairFor(FindingKind kind);
/// The option that asks for a repair, e.g. "--add-missing"; empty for none.
const char* RepairOption(Repair repair);

/// One area's part in a file found in more than one area.
struct Presence {
  std::string dir;
  std::string name;  ///< the file's name there
  std::uint64_t size = 0;
  bool entry = false;   ///< FILES.BBS there has an entry for it
  bool record = false;  ///< FILES.RDC there has a record for it
};

/// One finding. Every text is UTF-8 for display: catalogue text converted from
/// code page 850, control characters made visible, so that showing a report
/// never sends a catalogue's bytes to a terminal.
struct Finding {
  FindingKind kind{};
  std::string list;  ///< the list it was found in (FILES.BBS, FILESNEW.RDC, ...)
  std::string name;  ///< file name, entry name or record key
  /// The file's own name in the directory (its bytes, not for display), where
  /// the finding is about a file.
  std::string file;
  /// Line (or record) number from 1; 0 when the finding has none.
  std::uint64_t line = 0;
  /// The earlier line or record of a name found twice.
  std::uint64_t first_line = 0;
  /// The line as it would appear, or what the finding is about in words.
  std::string text;
  /// A number the kind explains: lines only a leftover holds, lines that the
  /// prefix orphans, bytes behind the Ctrl-Z or the last record.
  std::uint64_t count = 0;
  /// Example lines (a leftover's lines that the catalogue lacks).
  std::vector<std::string> samples;
  /// Whether the kind's repair can mend this one.
  bool mendable = false;
  std::vector<Presence> areas;  ///< kSameFileInAreas only
};

/// The check of one area.
struct AreaReport {
  std::string dir;
  /// Findings in kind order; of the kinds that grow with the lists' size (text
  /// faults, record keys found again) at most CheckOptions::listed_per_kind are
  /// listed, all are counted.
  std::vector<Finding> findings;
  std::array<std::uint64_t, kFindingKindCount> counts{};
  std::uint64_t files = 0;
  std::uint64_t entries = 0;
  std::uint64_t records = 0;
  std::uint64_t lines = 0;
  bool has_bbs = false;
  bool has_rdc = false;

  std::uint64_t total() const;
  /// Findings that the given repair can mend.
  std::uint64_t Mendable(Repair repair) const;
};

/// The check of one or more areas.
struct CheckReport {
  std::vector<AreaReport> areas;
  /// Findings across areas (kSameFileInAreas), in name order.
  std::vector<Finding> across;

  std::uint64_t total() const;
};

struct CheckOptions {
  /// The configured continuation prefix (code page 850).
  std::string prefix;
  /// Text faults and record keys found again listed per kind and area; the
  /// rest are only counted.
  std::size_t listed_per_kind = 50;
  /// Where the file layer allows it, FILES.BBS is read while another thread
  /// lists the directory; the entry lines met before the names are in wait,
  /// up to about this many bytes (then the reading waits for the names).
  std::size_t waiting_entry_bytes = std::size_t{8} << 20;
};

/// Checks one area: one pass over its listing and over each list, no stat per
/// file. Raises platform::IoError when the directory or a list cannot be read.
AreaReport CheckArea(platform::FileSystem& fs, const std::string& dir, const CheckOptions& options);

/// Checks each area, then looks for files in more than one of them (stat only
/// for names that stand in more than one area).
CheckReport CheckAreas(platform::FileSystem& fs, const std::vector<std::string>& dirs,
                       const CheckOptions& options);

// The names an area keeps for itself; none of them is a download file.

/// FILES.BBS, FILES.RDC, FILESNEW.BBS or FILESNEW.RDC in any letter case.
bool IsOwnList(std::string_view name);
/// A hidden temporary file of ours: ".dorventa-" and anything.
bool IsOwnTemporary(std::string_view name);
/// A backup beside a list: one of the own lists' names, a dot and anything.
bool IsListBackup(std::string_view name);
/// Any of the above or a name that begins with a dot.
bool IsAreaOwnName(std::string_view name);

/// Whether a line (that is no continuation line) is an entry line: it begins
/// with a character other than blank, tab, ';', '-', '=', '*', '#', '|' (and the
/// Ctrl-Z that ends a text).
bool IsEntryStart(std::string_view head);
/// The name an entry line gives: its bytes up to the first blank or tab.
std::string_view EntryName(std::string_view head);
/// The download files of an area by their folded code page 850 names, as the
/// entries and record keys name them (files whose names code page 850 lacks are
/// left out). Raises platform::IoError when the directory cannot be read.
std::unordered_set<std::string> FoldedFileNames(platform::FileSystem& fs, const std::string& dir);

/// The first words of the folded names that hold a blank or a tab: an entry
/// line that names one of them may be the entry of such a file, which the list
/// cannot tell apart, so it is never taken for an entry without a file to remove.
std::unordered_set<std::string> SpacedNameStarts(
    const std::unordered_set<std::string>& folded_names);

/// Display text: code page 850 converted to UTF-8, control characters made
/// visible as the symbols that stand for them.
std::string ShownText(std::string_view cp850);
/// Display form of a file name: UTF-8 as it is, anything else read as code
/// page 850; control characters made visible.
std::string ShownName(std::string_view file_name);

}  // namespace dorventa::check

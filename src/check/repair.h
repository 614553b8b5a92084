#pragma once

#include <functional>
#include <string>
#include <vector>

#include "check/area_check.h"

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::check {

/// What an archive's FILE_ID.DIZ gave for a file without an entry.
struct FileDescription {
  enum class Status {
    kNone,      ///< not an archive, or one without FILE_ID.DIZ: the placeholder
    kFound,     ///< `lines` hold the description
    kBroken,    ///< an archive that could not be read
    kNoReader,  ///< an archive of a kind nothing here reads
  };
  Status status = Status::kNone;
  /// Code page 850 lines, at most as long as an entry can show, without line ends.
  std::vector<std::string> lines;
  /// Why the archive could not be read (UTF-8).
  std::string detail;
};

/// Tells the description of a file from its path; the programs read archives,
/// the core does not.
using DescribeFile = std::function<FileDescription(const std::string& path)>;

/// Which repairs to run and with what.
struct RepairRequest {
  bool add_missing = false;
  bool remove_orphans = false;
  bool recover_temp = false;
  /// Description of an added entry when no FILE_ID.DIZ gives one (code page 850).
  std::string placeholder;
  /// The configured continuation prefix (code page 850).
  std::string prefix;
  /// Date and time for the names of backups, as YYYYMMDD-HHMMSS.
  std::string stamp;
  /// Reads a file's description; when empty, every file gets the placeholder.
  DescribeFile describe;
};

/// What the repairs of one area did and what they could not do.
struct RepairOutcome {
  std::string dir;
  /// One line per thing done (UTF-8).
  std::vector<std::string> done;
  /// One line per asked-for repair left undone, and why (UTF-8).
  std::vector<std::string> refused;
  /// Findings made on the way: archives that could not be read.
  std::vector<Finding> findings;
};

/// Mends what is asked for in one area, in this order: leftovers (so that the
/// lists are whole), entries and records without a file, files without an entry.
/// Before a list is changed it is checked that it can be (a read-only list or
/// one that is no regular file is refused and reported in `refused`), and that
/// no leftover FILESNEW.* with content lies beside it (which only the recovery,
/// asked for in the same call, may take away first); every list
/// is replaced atomically and every removed byte is kept in a dated backup beside
/// the list. Raises platform::IoError when a step fails; what was removed up to
/// then stands in a backup (and in the journal, to be taken back), and no list
/// is left half written.
RepairOutcome RepairArea(platform::FileSystem& fs, const std::string& dir,
                         const RepairRequest& request);

/// Adds the findings that repairs made on the way (archives that could not be
/// read) to the areas' reports, so that they count as remaining.
void AddRepairFindings(CheckReport& report, const std::vector<RepairOutcome>& outcomes);

/// The name field of an entry line: the name padded with blanks to 12
/// characters and one blank, so that the description starts in column 14.
std::string EntryLine(std::string_view name, std::string_view description);

/// The current local date and time as YYYYMMDD-HHMMSS.
std::string CurrentStamp();

}  // namespace dorventa::check

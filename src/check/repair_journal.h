#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace dorventa::check {

/// The journal record of a repair: what the area's lists and their backups
/// were before it, and after it what changed. A repair commits each of its
/// rewrites on its own, so its record is written once it is through, as far as
/// the journal can be written then; an undo puts the lists back and takes the
/// backups it made away.
///
/// No list is held in memory: before a repair first changes a list, it tells
/// the journal (Changing), which keeps the list as it is in a hidden file of
/// ours beside it; the record takes from that file and the list only the
/// stretch where the two differ. A list the repair leaves alone is not read.
class RepairJournal {
 public:
  /// Looks at the area before the repair, when commands are journaled.
  RepairJournal(platform::FileSystem& fs, std::string dir);
  /// Takes the kept lists away.
  ~RepairJournal();
  RepairJournal(const RepairJournal&) = delete;
  RepairJournal& operator=(const RepairJournal&) = delete;

  /// The repair is about to change the list `canonical` (FILES.BBS or
  /// FILES.RDC) at `path`, missing or not; called before anything of its
  /// change is done, so that a failure here leaves the area as it was.
  /// `appends`: the change only adds bytes behind the list's end, in place, so
  /// the list's own first bytes stay what it held. Raises platform::IoError.
  void Changing(std::string_view canonical, const std::string& path, bool appends = false);
  /// The repair is through: its record goes into the journal.
  void Commit() noexcept;

 private:
  /// A list as it was before the repair changed it: the first `size` bytes
  /// of `file`, a hidden copy of ours (or the list itself, where the repair
  /// only appends to it).
  struct Before {
    bool noted = false;
    bool found = false;
    platform::File file;
    std::uint64_t size = 0;
    std::string copy;  ///< the hidden copy's path; empty when `file` is the list
  };
  /// Every file of the area whose name begins with FILES (the lists' backups
  /// and temporary lists), but the lists.
  std::map<std::string, platform::FileStatus> Files() const;
  void Keep(Before& before, const std::string& path);

  platform::FileSystem& fs_;
  std::string dir_;
  bool active_ = false;
  std::array<Before, 2> lists_;  ///< FILES.BBS, FILES.RDC
  std::map<std::string, platform::FileStatus> files_before_;
};

}  // namespace dorventa::check

#pragma once

#include <map>
#include <string>

#include "platform/file_system.h"

namespace dorventa::check {

/// The journal record of a repair: what the area's lists and their backups
/// were before it, and after it what changed. A repair commits each of its
/// rewrites on its own, so its record is written once it is through, as far as
/// the journal can be written then; an undo puts the lists back and takes the
/// backups it made away.
class RepairJournal {
 public:
  /// Looks at the area before the repair, when commands are journaled.
  RepairJournal(platform::FileSystem& fs, std::string dir);
  /// The repair is through: its record goes into the journal.
  void Commit() noexcept;

 private:
  struct List {
    std::string path;
    bool found = false;
    std::string content;
  };
  /// The lists and every file of the area whose name begins with FILES (the
  /// lists' backups and temporary lists).
  struct State {
    List bbs, rdc;
    std::map<std::string, platform::FileStatus> files;
  };
  State Look() const;

  platform::FileSystem& fs_;
  std::string dir_;
  bool active_ = false;
  State before_;
};

}  // namespace dorventa::check

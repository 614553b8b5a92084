#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check/area_check.h"
#include "check/repair.h"
#include "l10n/localize.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::ui {

/// The report dialog's behaviour, without a window: it checks one area, lists
/// what it found, offers the repairs that can mend something, runs one on
/// request and checks again. A failure of the file layer ends up as a message
/// line of the dialog, never as the end of the program.
class AreaCheckSession {
 public:
  /// The session speaks `language`: the report, the questions and the errors.
  AreaCheckSession(platform::FileSystem& fs, settings::SettingsFile& settings, std::string dir,
                   check::DescribeFile describe, l10n::Language language = l10n::CurrentLanguage());

  const std::string& dir() const { return dir_; }

  /// Checks the area anew.
  void Check();
  /// What to ask before a repair changes anything (UTF-8): what it will do, and
  /// that the leftovers are cleared up first when a leftover temporary list
  /// with content lies in the area.
  std::string Question(check::Repair repair) const;
  /// Runs one repair with the placeholder (UTF-8) for entries without a
  /// description, then checks again. The repair's own lines come first in lines().
  /// Beside a leftover temporary list with content the leftovers are cleared up
  /// first, in the same run, as --recover-temp does on the command line: no
  /// repair changes a list beside a leftover that may be its only whole copy.
  void Repair(check::Repair repair, const std::string& placeholder);

  /// What to show: the outcome of the last repair, then the findings grouped by
  /// kind, one line per finding, then the summary line (UTF-8).
  const std::vector<std::string>& lines() const { return lines_; }
  /// Whether the repair can mend anything the last check found.
  bool CanRepair(check::Repair repair) const;
  /// Findings of the last check; 0 after a failed one.
  std::uint64_t total() const { return report_ ? report_->total() : 0; }
  /// The error of the last check or repair, if one failed.
  const std::optional<std::string>& error() const { return error_; }

 private:
  void Show(const check::RepairOutcome* outcome);

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  std::string dir_;
  l10n::Language language_;
  check::DescribeFile describe_;
  std::optional<check::CheckReport> report_;
  std::optional<std::string> error_;
  std::vector<std::string> lines_;
};

}  // namespace dorventa::ui

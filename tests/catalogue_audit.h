#pragma once

// What the reliability tests check after a command that failed or was cut off:
// whether every line of FILES.BBS and every record of FILES.RDC that the command
// was not asked to remove is still in its catalogue or complete in the leftover
// temporary list. Also the main window wired to plain controls, as the command
// line wires it, for driving the handlers.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "support/plain_controls.h"
#include "support/printable.h"
#include "support/process.h"
#include "ui/components.h"
#include "ui/tform1.h"

namespace dorventa::testing {

/// A directory's catalogue as the program finds it (without regard to case,
/// the exact name first) and its temporary list, each absent or with its bytes.
struct ListFiles {
  std::optional<std::string> catalogue;
  std::optional<std::string> temporary;
};
ListFiles ReadLists(const std::string& dir, std::string_view name, std::string_view temporary_name);
ListFiles ReadBbsLists(const std::string& dir);
ListFiles ReadRdcLists(const std::string& dir);

/// The units in which a list's content must survive. A description list: its
/// text lines without their line ends (the text ends at the first Ctrl-Z), and
/// the Ctrl-Z with every byte behind it as one more unit. A counter list: its
/// whole records, and the fragment behind the last one as one more unit.
std::vector<std::string> BbsUnits(std::string_view bytes);
std::vector<std::string> RdcUnits(std::string_view bytes);

/// The units of both of a directory's lists, as a multiset (unit -> count).
using Units = std::map<std::string, int>;
Units AvailableBbsUnits(const ListFiles& lists);
Units AvailableRdcUnits(const ListFiles& lists);

/// What a check found missing.
struct Loss {
  std::uint64_t bytes = 0;
  std::vector<std::string> missing;  ///< a readable form of each missing unit

  void Add(const Loss& other);
};

/// Takes each required unit out of `available`; every unit that is not there
/// (any more) is lost. A line counts with its line end, a record with 16 bytes.
Loss TakeOut(Units& available, const std::vector<std::string>& required, bool bbs);

/// True when a list that a command was to take from `before` to `after` is in a
/// state that keeps everything: unchanged; done; appended to in part (it starts
/// with `before` and `after` starts with it); or emptied and copied back in part
/// while the temporary list holds all of `after`. An absent list counts as empty.
bool KeepsEverything(std::string_view before, std::string_view after, const ListFiles& now);

/// Everything a directory holds, as the all-or-nothing checks compare it: each
/// entry by name with its kind, permission bits, hard-link count and bytes (a
/// symbolic link with its target). Compared with ==; Differences says how two
/// differ.
struct DirSnapshot {
  std::map<std::string, std::string> entries;

  bool operator==(const DirSnapshot&) const = default;
};
DirSnapshot Snapshot(const std::string& dir);
/// The names that differ between two snapshots, each with what it was and is,
/// readable; empty when they are equal.
std::string Differences(const DirSnapshot& expected, const DirSnapshot& actual);
/// True for a name that only the program's own work in progress leaves: a
/// hidden file of its own (".dorventa-...") or a temporary list (FILESNEW.BBS,
/// FILESNEW.RDC in any letter case).
bool IsWorkFile(std::string_view name);
/// The work files a directory holds.
std::vector<std::string> WorkFiles(const DirSnapshot& snapshot);

/// The modal boxes, answered by the test: the confirmation returns `confirmation`,
/// the error box records its text.
class ScriptedBoxes : public ui::Boxes {
 public:
  ui::ModalResult confirmation = ui::ModalResult::kOk;
  std::vector<std::string> errors;

  ui::ModalResult RunConfirmation(const std::string&, const std::string&) override {
    return confirmation;
  }
  ui::ModalResult RunBatchConfirmation(const std::vector<std::string>&,
                                       const std::string&) override {
    return confirmation;
  }
  ui::ModalResult RunInfo() override { return ui::ModalResult::kOk; }
  std::optional<std::string> RunRename(const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> RunDescriptionEditor(const std::string&, const std::string&,
                                                  const ui::DescriptionProblem&) override {
    return std::nullopt;
  }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  std::unique_ptr<ui::SettingsDialog> CreateSettingsDialog() override;
};

/// One pane of plain controls.
struct PlainPane {
  ui::PlainDriveSelector drive;
  ui::PlainDirectoryList directories;
  ui::PlainFileList files;
  ui::PlainDescriptionList descriptions;
  ui::PlainCounterField counter;
  ui::PlainButton del;

  ui::PaneControls controls() { return {drive, directories, files, descriptions, counter, del}; }
  /// Shows a directory, as choosing it in the directory list does.
  void Show(const std::string& dir);
};

/// The main window on plain controls. The upper pane is the source of the
/// transfers "down" and the pane of DelButton.
struct PlainWindow {
  PlainPane upper;
  PlainPane lower;
  ui::PlainButton up_move, down_move, up_copy, down_copy;
  ScriptedBoxes boxes;
  ui::TForm1 form;

  PlainWindow(platform::FileSystem& fs, settings::SettingsFile& settings);

  /// Shows the two directories and clicks `name` in the upper pane; false when
  /// the upper pane lists no such file.
  bool ShowAndClick(const std::string& upper_dir, const std::string& lower_dir,
                    const std::string& name);
};

/// The commands the reliability tests drive, all from the upper pane.
enum class Command { kMove, kCopy, kDelete };
const char* CommandName(Command command);
/// Presses the command's button (DownMove, DownCopy or DelButton).
void Press(PlainWindow& window, Command command);

}  // namespace dorventa::testing

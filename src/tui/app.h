#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/catalogue_names.h"
#include "check/repair.h"
#include "tui/boxes.h"
#include "tui/display.h"
#include "tui/pane.h"
#include "tui/runner.h"
#include "ui/tform1.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::tui {

/// The status the program ends with after the box "Exception occured".
inline constexpr int kFatalStatus = 3;

/// The smallest terminal the screen is laid out for.
inline constexpr int kMinRows = 24;
inline constexpr int kMinColumns = 80;

/// Where the parts of the screen lie for a terminal of a size.
struct ScreenLayout {
  bool too_small = false;
  int list_top = 1;  ///< the first line of the listings (the paths lie above)
  int list_rows = 0;
  int left_width = 0;  ///< the left pane; the divider follows it
  int right_left = 0;  ///< the first column of the right pane
  int right_width = 0;
  int info_row = 0;  ///< name, marks and counter of the active pane's file
  int description_top = 0;
  int description_rows = 0;
  int bar_row = 0;  ///< the function keys
};
ScreenLayout LayoutFor(int rows, int columns);

/// Sets the C library's allocator up for the listings of large directories:
/// they come from the heap and not from mappings of their own, so that the
/// memory a listing of 100,000 names gives back serves the next one (a pane
/// read again, the other pane) without a page fault per page. The program and
/// its benchmark call it first.
void PrepareForLargeListings();

/// What the program is given to work with.
struct AppServices {
  /// The descriptions of new entries that the area check adds (FILE_ID.DIZ).
  check::DescribeFile describe;
  /// The volumes the drive box lists.
  VolumeList volumes;
};

/// The terminal program: two panes side by side over the main window's
/// handlers (ui::TForm1), the description and counter of the file under the
/// active pane's cursor, and the function keys. The left pane is the window's
/// upper one, the right pane its lower one.
class TuiApp : public Layer {
 public:
  TuiApp(platform::FileSystem& fs, settings::SettingsFile& settings, Terminal& terminal,
         AppServices services);
  ~TuiApp() override;

  /// Before the panes are first shown: the first start's settings form until
  /// valid settings are stored, then the information box; both panes in their
  /// start directories, or in `left` and `right` where given.
  void Start(const std::optional<std::string>& left, const std::optional<std::string>& right);
  /// Reads and handles keys until the operator quits. An error that a command
  /// raises and does not report itself ends the run with the box "Exception
  /// occured"; returns the program's exit status (0, or 3 after that box).
  int Run();
  /// Shows the box "Exception occured" for an error that ended the program
  /// and returns the status to end with.
  int Fatal(const std::exception* error);
  /// Handles one key; false when it quits.
  bool Handle(const Key& key);
  /// Shows the file under each cursor that moved, once no key waits.
  void Idle();

  void Draw(Canvas& canvas) override;

  PaneModel& pane(ui::Pane side) { return side == ui::Pane::kUpper ? left_ : right_; }
  ui::Pane active() const { return active_; }
  ui::TForm1& form() { return *form_; }
  Display& display() { return display_; }
  /// The text of the box "Exception occured" that ended the run, if one did.
  const std::string& fatal_text() const { return fatal_text_; }
  /// The quick search's text while it runs.
  const std::optional<std::string>& search() const { return search_; }

 private:
  struct BarKey {
    Key key;
    std::string name;
    std::string label;
  };
  std::vector<BarKey> BarKeys() const;
  void DrawPane(Canvas& canvas, ui::Pane side, const ScreenLayout& layout);
  void DrawBar(Canvas& canvas, const ScreenLayout& layout);
  bool HandleSearch(const Key& key);
  /// The keys that move the cursor of the active pane; false for any other key.
  bool HandleMove(const Key& key);
  /// F1 to F10; false where the key ends the program.
  bool HandleFunctionKey(int number);
  bool HandleMouse(const Key& key);
  void Moved(ui::Pane side) { to_show_[side == ui::Pane::kUpper ? 0 : 1] = true; }
  /// Runs a command of the handlers; when it showed an outcome that is a
  /// refusal or a failure, shows that in a box too.
  void Command(const std::function<void()>& run);
  void Open(ui::Pane side);
  void GoUp(ui::Pane side);
  /// F1: the keys, in a box.
  void ShowKeys();
  void Transfer(ui::TransferMode mode);
  void Rename();
  void Describe();
  void Check();
  void ChooseVolume(ui::Pane side);
  void Reread();
  ScreenLayout Layout() const;
  static ui::Pane Other(ui::Pane side) {
    return side == ui::Pane::kUpper ? ui::Pane::kLower : ui::Pane::kUpper;
  }

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  Display display_;
  AppServices services_;
  PaneModel left_;
  PaneModel right_;
  ui::StateButton up_move_, down_move_, up_copy_, down_copy_;
  TuiBoxes boxes_;
  TuiCommandRunner runner_;
  std::unique_ptr<ui::TForm1> form_;
  ui::Pane active_ = ui::Pane::kUpper;
  bool to_show_[2] = {false, false};
  std::optional<std::string> search_;
  std::vector<ButtonSpot> bar_spots_;
  std::string fatal_text_;
  /// While the operator only moves the cursors, the files shown are looked up
  /// in one scope: a directory's names are read once for all of them (where
  /// the catalogues lack their upper-case names), not once per key. Every
  /// other key ends it, so that a command or a check reads the names afresh.
  std::optional<catalog::CatalogueScope> browsing_;
};

/// Whether a line that a command left in a description list (code page 850)
/// says that it did what it was asked, or that the operator stopped it.
bool IsSuccessLine(std::string_view cp850);

/// The text of the box "Exception occured" for an error (UTF-8).
std::string FatalErrorText(const std::exception* error);

}  // namespace dorventa::tui

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/context.h"
#include "l10n/localize.h"
#include "ui/components.h"
#include "ui/inline_controls.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}
namespace dorventa::transfer {
struct ShowResult;
}

namespace dorventa::ui {

/// The lines of an edited description (UTF-8, lines broken by LF or CR LF; a
/// last line break starts no line) in code page 850, into `cp850_lines`; or why
/// they cannot be written (characters outside code page 850 or control
/// characters other than the tab, a line over 255 bytes), `cp850_lines` then
/// untouched.
DescriptionProblem DescriptionLines(std::string_view utf8, std::vector<std::string>& cp850_lines);

/// The controls of one pane.
struct PaneControls {
  DriveSelector& drive;
  DirectoryList& directories;
  FileList& files;
  DescriptionList& descriptions;
  CounterField& counter;
  Button& del;
};

/// Every control the handlers touch.
struct WindowControls {
  PaneControls upper;  ///< the controls numbered 1, and DelButton
  PaneControls lower;  ///< the controls numbered 2, and DelButton2
  Button& UpMove;
  Button& DownMove;
  Button& UpCopy;
  Button& DownCopy;
};

enum class Pane { kUpper, kLower };
enum class TransferMode { kMove, kCopy };

/// What the last file click in a pane found for its file.
struct PaneLookup {
  std::string name;  ///< the file clicked; empty before the first click
  bool clicked = false;
  bool FBBSDescFound = false;
  bool RDCFound = false;
};

/// The main window's behaviour: every handler of its controls, on the control
/// interfaces, so that it runs without a window. The Qt window calls these from
/// its events; the command line drives them as an operator would.
///
/// Failures of the file layer that the handlers do not report as message lines
/// raise platform::IoError out of the handler.
///
/// The commands that change files run their work through the CommandRunner (the
/// window's runs it beside the event loop, with a progress dialog); while one
/// runs, every handler returns at once without doing anything. A command the
/// operator stopped shows the stop line in the description lists.
///
/// A command that waits for a catalogue another program holds locked tells its
/// progress (platform::Progress::Waiting), and a stop asked for meanwhile calls
/// the wait off: the command then ends as stopped, nothing changed. The form is
/// the file layer's lock-wait observer while it lives.
class TForm1 {
 public:
  /// Without a `runner`, commands run inline on the caller's thread; without a
  /// `reader`, so do the readings that follow a pane's area.
  TForm1(platform::FileSystem& fs, settings::SettingsFile& settings, WindowControls controls,
         Boxes& boxes, CommandRunner* runner = nullptr, SideReader* reader = nullptr);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  /// Before the window is first shown: makes sure valid settings exist (first
  /// start: settings dialog until valid, then the information box) and sets both
  /// panes to their start directories.
  void Form1OnSetupShow();

  void FileListBox1OnLMouseClick() { FileListOnLMouseClick(Pane::kUpper); }
  void FileListBox2OnLMouseClick() { FileListOnLMouseClick(Pane::kLower); }
  void FileListBox1OnSelectionChanged() { FileListOnSelectionChanged(Pane::kUpper); }
  void FileListBox2OnSelectionChanged() { FileListOnSelectionChanged(Pane::kLower); }
  void FileListBox1OnRefreshed() { FileListOnRefreshed(Pane::kUpper); }
  void FileListBox2OnRefreshed() { FileListOnRefreshed(Pane::kLower); }
  void DirectoryListBox1OnItemSelected() { DirectoryListOnItemSelected(Pane::kUpper); }
  void DirectoryListBox2OnItemSelected() { DirectoryListOnItemSelected(Pane::kLower); }
  void DriveCombo1OnSelectListItem() { DriveComboOnSelectListItem(Pane::kUpper); }
  void DriveCombo2OnSelectListItem() { DriveComboOnSelectListItem(Pane::kLower); }
  void DownMoveOnLMouseClick() { TransferFile(Pane::kUpper, Pane::kLower, TransferMode::kMove); }
  void DownCopyOnLMouseClick() { TransferFile(Pane::kUpper, Pane::kLower, TransferMode::kCopy); }
  void UpMoveOnLMouseClick() { TransferFile(Pane::kLower, Pane::kUpper, TransferMode::kMove); }
  void UpCopyOnLMouseClick() { TransferFile(Pane::kLower, Pane::kUpper, TransferMode::kCopy); }
  void DelButtonOnLMouseClick() { DeleteFile(Pane::kUpper); }
  void DelButton2OnLMouseClick() { DeleteFile(Pane::kLower); }
  /// "Konfiguration": edits and stores the settings.
  void BitButton2OnLMouseClick();
  /// "Info": shows the information box.
  void BitButton8OnLMouseClick();

  /// The file-selection handler of either pane.
  void FileListOnLMouseClick(Pane pane);
  /// The selection of a file list moved without a click (by the keyboard): a
  /// selected file is shown as a click shows it; with nothing selected the pane
  /// shows no file and its buttons go off, so that nothing acts on a file that
  /// is not highlighted.
  void FileListOnSelectionChanged(Pane pane);
  /// The pane's file list has followed a change of its area (a file came or
  /// went, a catalogue was written by another program). The file on show, when
  /// it is still the one selected, is shown anew: its description and counter
  /// are read on the side and replace what the pane shows, unless the pane has
  /// moved on meanwhile; a read that fails leaves them as they were. When the
  /// file went, the pane shows what is selected now, as after a keyboard move.
  /// A pane that shows a command's lines keeps them. While a command runs,
  /// nothing happens: the command reads the lists again when it ends.
  void FileListOnRefreshed(Pane pane);
  void DirectoryListOnItemSelected(Pane pane);
  void DriveComboOnSelectListItem(Pane pane);
  /// The four move and copy commands.
  void TransferFile(Pane source, Pane target, TransferMode mode);
  /// The delete command of either pane: the files go into the trash of their
  /// volume, or with `permanently` (Shift+Delete in the window) are deleted
  /// for good. Where no trash can be made there, the operator is asked
  /// whether to delete for good.
  void DeleteFile(Pane pane, bool permanently = false);
  /// Takes back the newest command of the journal ("R\u00fcckg\u00e4ngig", Ctrl+Z), or
  /// with `redo` does again the one taken back last ("Wiederholen", Ctrl+Y).
  /// Both lists show what happened; both panes are read again.
  void UndoLast(bool redo);
  /// The context menu's entry for undo or redo, naming the command (UTF-8,
  /// "R\u00fcckg\u00e4ngig: Verschieben FILE.ZIP"); nothing when there is none.
  std::optional<std::string> UndoText(bool redo, l10n::Language language = l10n::Language::kGerman);
  /// Renames the pane's current file with its entries ("Umbenennen ...").
  void RenameFile(Pane pane);
  /// Edits the description of the pane's current file ("Beschreibung bearbeiten ...").
  void EditDescription(Pane pane);

  /// Whether a command's work is running.
  bool busy() const { return busy_; }

  /// What the last click in a pane found.
  const PaneLookup& lookup(Pane pane) const { return lookup_[Index(pane)]; }

 private:
  static std::size_t Index(Pane pane) { return pane == Pane::kUpper ? 0 : 1; }
  PaneControls& controls(Pane pane) {
    return pane == Pane::kUpper ? controls_.upper : controls_.lower;
  }
  /// Sets the pane's move and copy pair, the one whose source is this pane.
  void SetSourcePair(Pane pane, bool enabled);
  /// The flags for the file a command acts on: those of the pane's last click
  /// when it was for this file, otherwise a fresh lookup that shows nothing
  /// (with `prefix`, or the stored one when none is given).
  PaneLookup LookupFor(Pane pane, const std::string& name,
                       const std::optional<std::string>& prefix = std::nullopt);
  /// Sets a pane's drive, directory list and file list to a start directory.
  void StartIn(Pane pane, const std::string& dir);
  /// Re-reads a pane's file list after a command changed its directory: no file
  /// is selected afterwards, so the counter goes back to its start text and the
  /// move and copy pair whose source is this pane goes off.
  void Reread(Pane pane);
  /// Runs the settings dialog until it ends with valid entries (stored) or, when
  /// `cancel_ends` is set, with anything but OK. A refused entry is named in the
  /// dialog; a refused settings file in the error box when `cancel_ends` is set,
  /// otherwise it ends the handler with settings::StoreRefused.
  void EditSettings(SettingsDialog& dialog, bool cancel_ends);

  /// Runs `work` through the runner as the one running command; false when the
  /// operator stopped it (the work raised the stop error).
  bool RunCommand(std::string_view title, const std::function<void(platform::Progress&)>& work);
  void TransferBatch(Pane source, Pane target, TransferMode mode, std::vector<std::string> names);
  void DeleteBatch(Pane pane, std::vector<std::string> names, bool permanently);
  /// Whether a delete in `dir` may go ahead: into the trash, or for good when
  /// asked to or when the operator agrees where no trash can be made.
  /// `permanently` comes back true when it is for good.
  bool MayDelete(const std::string& dir, bool& permanently);
  /// Shows the stop line in the lists of `panes`.
  void ShowStopped(std::initializer_list<Pane> panes);
  /// The pane's description list no longer shows a file's description (it
  /// shows a command's lines, or nothing): a refresh leaves it alone.
  void Forget(Pane pane) { shown_[Index(pane)].reset(); }
  /// Puts what a reading on the side found for the pane's file on show, unless
  /// the pane has moved on since show `generation`.
  void ApplyShow(Pane pane, unsigned generation, const transfer::ShowResult& shown);

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  WindowControls controls_;
  Boxes& boxes_;
  InlineCommandRunner inline_runner_;
  CommandRunner& runner_;
  InlineSideReader inline_reader_;
  SideReader& reader_;
  bool busy_ = false;
  PaneLookup lookup_[2];
  /// The file whose description and counter a pane shows, and what they show.
  struct Shown {
    std::string dir;
    std::string name;
    unsigned generation = 0;  ///< counts the showings
    std::vector<std::string> lines;
    std::string counter;
  };
  std::optional<Shown> shown_[2];
  unsigned showings_ = 0;
};

}  // namespace dorventa::ui

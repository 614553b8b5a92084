#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/description_list.h"
#include "settings/settings_dialog.h"

namespace dorventa::platform {
class Progress;
}

// What the main window's handlers need of its controls and boxes. The Qt widgets
// implement these; the tests and the command line use plain objects.
namespace dorventa::ui {

using catalog::DescriptionList;

/// A button: enabled or not. Clicks reach the handlers only while enabled.
class Button {
 public:
  virtual ~Button() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool IsEnabled() const = 0;
};

/// The counter field's text while it shows no file: at start, and after the
/// file it showed is no longer selected.
inline constexpr std::string_view kCounterStartText = "n/a";

/// The read-only counter field beside "ReqDLCnt:".
class CounterField {
 public:
  virtual ~CounterField() = default;
  virtual void SetText(std::string_view text) = 0;
};

/// A pane's file list: the files of its directory, no item selected after a re-read.
/// The window reports each change of the selection, by mouse or keyboard, to the
/// pane's selection handler; a re-read that the handlers ask for reports nothing.
///
/// The list follows its directory while other programs change it: files that
/// come are added and files that go are taken out in place, the selection, the
/// current file and the scroll position staying with the files that remain.
/// Such an update reports no selection change; the window then calls the
/// pane's refresh handler (TForm1::FileListOnRefreshed), also when only a
/// catalogue changed.
class FileList {
 public:
  virtual ~FileList() = default;
  /// The current file's name as the file system gives it: the item with the
  /// cursor when it is selected, otherwise the first selected item; nothing when
  /// no item is selected. This is the file the pane shows.
  virtual std::optional<std::string> SelectedName() const = 0;
  /// Every selected file's name, in the list's order; empty when none is.
  virtual std::vector<std::string> SelectedNames() const = 0;
  /// Shows the files of `dir`, re-reading it.
  virtual void SetDirectory(const std::string& dir) = 0;
};

/// A pane's directory list.
class DirectoryList {
 public:
  virtual ~DirectoryList() = default;
  /// The current directory, without a trailing '/' (the root is "/").
  virtual std::string Directory() const = 0;
  /// Changes the directory and re-reads the listing.
  virtual void SetDirectory(const std::string& dir) = 0;
};

/// A pane's drive selector: the mounted volumes.
class DriveSelector {
 public:
  virtual ~DriveSelector() = default;
  /// The mount point of the chosen volume.
  virtual std::string Volume() const = 0;
  /// Chooses the volume that holds `path` (the longest mount point in front of it).
  virtual void SelectVolumeOf(const std::string& path) = 0;
};

/// Runs the work of a long command (a move, copy, delete, rename, a changed
/// description). Run is synchronous for its caller: it returns when the work is
/// done, and an exception the work raises is raised again from Run, on the
/// caller's thread. The work may run on another thread meanwhile, so it touches
/// no control: it only calls the commands, and reports to and asks the progress
/// it is given.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  /// `title` names the command for the operator (UTF-8, German).
  virtual void Run(std::string_view title,
                   const std::function<void(platform::Progress&)>& work) = 0;
};

/// Runs readings beside the event loop, so that a large directory or a
/// catalogue another program holds locked never stops the window. A reading
/// runs on another thread and returns what is to be done with what it read;
/// that runs later on the caller's thread, unless the reader has gone
/// meanwhile. The reading touches no control.
class SideReader {
 public:
  virtual ~SideReader() = default;
  using Apply = std::function<void()>;
  virtual void Read(std::function<Apply()> read) = 0;
};

/// The result of a modal box: the command of the button that closed it, or
/// Cancel when it was closed by its frame.
enum class ModalResult { kOk = 0x8032, kCancel = 0x8033 };

using settings::EntryField;
using settings::SettingsEntries;

/// One showing of the settings dialog. Created with the initial texts (empty,
/// empty, "/", "/"); may be run more than once.
class SettingsDialog {
 public:
  virtual ~SettingsDialog() = default;
  virtual SettingsEntries Entries() const = 0;
  virtual void SetEntries(const SettingsEntries& entries) = 0;
  /// Enables or disables "Abbruch".
  virtual void SetCancelEnabled(bool enabled) = 0;
  /// Says in the dialog why its entries were refused (`text`, ASCII) and puts
  /// the operator into the entry to put right; it stays said until the next
  /// refusal or the end of the dialog.
  virtual void ShowRejection(EntryField field, std::string_view text) = 0;
  virtual ModalResult Run() = 0;
};

/// Why an edited description cannot be written; the editor says it and stays open.
struct DescriptionProblem {
  enum class Kind {
    kNone,
    kCharacters,   ///< `characters` (UTF-8, each once) are not in code page 850
    kLineTooLong,  ///< line `line` (from 1) is longer than `limit` bytes
  };
  Kind kind = Kind::kNone;
  std::string characters;
  std::size_t line = 0;
  std::size_t limit = 0;
  bool operator==(const DescriptionProblem&) const = default;
};

/// The modal boxes the handlers open. Each call creates its box, runs it
/// modally, and destroys it.
class Boxes {
 public:
  virtual ~Boxes() = default;
  /// The confirmation box ("Sind Sie sich sicher ?") for deleting the file
  /// `name` of the directory `dir` (both the file system's bytes), which it names.
  virtual ModalResult RunConfirmation(const std::string& name, const std::string& dir) = 0;
  /// The confirmation box for deleting several files of `dir` at once: it says
  /// how many and lists them all (scrolling when the list is long).
  virtual ModalResult RunBatchConfirmation(const std::vector<std::string>& names,
                                           const std::string& dir) = 0;
  /// The information box.
  virtual ModalResult RunInfo() = 0;
  /// Asked where no trash can be made on the volume of `dir`: whether to
  /// delete for good. No, unless a box says otherwise.
  virtual ModalResult RunDeleteForGood(const std::string& dir) {
    (void)dir;
    return ModalResult::kCancel;
  }
  /// The rename dialog for the file `name` of `dir`: a line with the old name
  /// to edit. The entered name (UTF-8) on OK, nothing on Cancel.
  virtual std::optional<std::string> RunRename(const std::string& name, const std::string& dir) = 0;
  /// The description editor for the file `name`: `text` (UTF-8, one line per
  /// line of the entry) to edit in the description lists' fixed-pitch font;
  /// `problem` says why the text last entered was refused. The edited text on
  /// OK, nothing on Cancel.
  virtual std::optional<std::string> RunDescriptionEditor(const std::string& name,
                                                          const std::string& text,
                                                          const DescriptionProblem& problem) = 0;
  /// The platform's error box with a warning beep; `text` is code page 850.
  virtual void ShowError(std::string_view text) = 0;
  /// A new settings dialog with its initial texts.
  virtual std::unique_ptr<SettingsDialog> CreateSettingsDialog() = 0;
};

}  // namespace dorventa::ui

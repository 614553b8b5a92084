#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "catalog/description_list.h"
#include "settings/settings_dialog.h"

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
class FileList {
 public:
  virtual ~FileList() = default;
  /// The selected file's name as the file system gives it; nothing when no
  /// item is selected.
  virtual std::optional<std::string> SelectedName() const = 0;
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

/// The modal boxes the handlers open. Each call creates its box, runs it
/// modally, and destroys it.
class Boxes {
 public:
  virtual ~Boxes() = default;
  /// The confirmation box ("Sind Sie sich sicher ?") for deleting the file
  /// `name` of the directory `dir` (both the file system's bytes), which it names.
  virtual ModalResult RunConfirmation(const std::string& name, const std::string& dir) = 0;
  /// The information box.
  virtual ModalResult RunInfo() = 0;
  /// The platform's error box with a warning beep; `text` is code page 850.
  virtual void ShowError(std::string_view text) = 0;
  /// A new settings dialog with its initial texts.
  virtual std::unique_ptr<SettingsDialog> CreateSettingsDialog() = 0;
};

}  // namespace dorventa::ui

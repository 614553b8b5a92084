#include "ui/tform1.h"

#include "catalog/file_selection.h"
#include "catalog/messages.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "transfer/operations.h"
#include "transfer/file_copy.h"

namespace dorventa::ui {

namespace {

constexpr const char* kFallbackStartDir = "/";

// The error box takes code page 850; a path may hold characters that the code
// page lacks, which then show as '?'.
std::string ForErrorBox(std::string_view utf8) {
  if (std::optional<std::string> cp850 = platform::Utf8ToCp850(utf8)) return *cp850;
  std::string text;
  for (char c : utf8) text += static_cast<unsigned char>(c) < 0x80 ? c : '?';
  return text;
}

}  // namespace

TForm1::TForm1(platform::FileSystem& fs, settings::SettingsFile& settings, WindowControls controls,
               Boxes& boxes)
    : fs_(fs), settings_(settings), controls_(controls), boxes_(boxes) {}

void TForm1::SetSourcePair(Pane pane, bool enabled) {
  if (pane == Pane::kUpper) {
    controls_.DownMove.SetEnabled(enabled);
    controls_.DownCopy.SetEnabled(enabled);
  } else {
    controls_.UpMove.SetEnabled(enabled);
    controls_.UpCopy.SetEnabled(enabled);
  }
}

// ---------------------------------------------------------------------------
// Start-up and the settings

void TForm1::Form1OnSetupShow() {
  if (!settings_.SettingsFileValid()) {
    std::unique_ptr<SettingsDialog> dialog = boxes_.CreateSettingsDialog();
    dialog->SetCancelEnabled(false);
    // Only valid settings end the first start: every other end shows the dialog again.
    EditSettings(*dialog, false);
    dialog.reset();
    boxes_.RunInfo();
  }
  const std::string dir1 = settings_.GetStartDir1();
  const std::string dir2 = settings_.GetStartDir2();
  StartIn(Pane::kUpper, dir1);
  StartIn(Pane::kLower, dir2);
}

void TForm1::EditSettings(SettingsDialog& dialog, bool cancel_ends) {
  for (;;) {
    if (dialog.Run() != ModalResult::kOk) {
      if (cancel_ends) return;
      continue;
    }
    const SettingsEntries entries = dialog.Entries();
    if (const std::optional<settings::EntryRule> failed = settings::FirstFailedRule(entries)) {
      dialog.ShowRejection(settings::FieldOf(*failed, entries),
                           settings::RejectionText(*failed, entries));
      continue;
    }
    if (!cancel_ends) {
      // At the first start there is no window to go back to: a settings file
      // that may not be written ends the program with its reason.
      settings_.StoreSettings(settings::SettingsFromEntries(entries));
      return;
    }
    try {
      settings_.StoreSettings(settings::SettingsFromEntries(entries));
      return;
    } catch (const settings::StoreRefused& refused) {
      // The entries stay in the dialog: the operator may set the file right and
      // try again, or give up with "Abbruch".
      boxes_.ShowError(ForErrorBox(refused.what()));
    }
  }
}

void TForm1::StartIn(Pane pane, const std::string& dir) {
  const std::string start = transfer::IsDir(fs_, dir) ? dir : kFallbackStartDir;
  PaneControls& c = controls(pane);
  c.drive.SelectVolumeOf(start);
  c.directories.SetDirectory(start);
  // The file list shows the directory the directory list settled on.
  c.files.SetDirectory(c.directories.Directory());
}

void TForm1::BitButton2OnLMouseClick() {
  std::unique_ptr<SettingsDialog> dialog = boxes_.CreateSettingsDialog();
  dialog->SetEntries(settings::EntriesFromSettings(settings_.LoadSettings()));
  EditSettings(*dialog, true);
}

void TForm1::BitButton8OnLMouseClick() { boxes_.RunInfo(); }

// ---------------------------------------------------------------------------
// File selection and navigation

void TForm1::FileListOnLMouseClick(Pane pane) {
  PaneControls& c = controls(pane);
  const std::optional<std::string> name = c.files.SelectedName();
  if (!name) return;  // a click beside the items selects nothing and changes nothing

  controls_.UpMove.SetEnabled(pane == Pane::kLower);
  controls_.DownMove.SetEnabled(pane == Pane::kUpper);
  controls_.UpCopy.SetEnabled(pane == Pane::kLower);
  controls_.DownCopy.SetEnabled(pane == Pane::kUpper);

  transfer::ShowRequest request;
  request.prefix = settings_.GetContinuationPrefix();
  request.dir = c.directories.Directory();
  request.name = *name;
  const transfer::ShowResult shown = transfer::ShowFile(fs_, request);
  c.descriptions.Clear();
  for (const std::string& line : shown.lines) c.descriptions.Append(line);
  c.counter.SetText(shown.counter);
  lookup_[Index(pane)] = {*name, true, shown.found.FBBSDescFound, shown.found.RDCFound};
  c.del.SetEnabled(true);
}

void TForm1::FileListOnSelectionChanged(Pane pane) {
  if (controls(pane).files.SelectedName()) {
    FileListOnLMouseClick(pane);
    return;
  }
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  c.descriptions.Clear();
  c.counter.SetText(kCounterStartText);
  c.del.SetEnabled(false);
}

void TForm1::Reread(Pane pane) {
  PaneControls& c = controls(pane);
  c.files.SetDirectory(c.directories.Directory());
  c.counter.SetText(kCounterStartText);
  SetSourcePair(pane, false);
}

void TForm1::DirectoryListOnItemSelected(Pane pane) {
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  c.files.SetDirectory(c.directories.Directory());
  c.descriptions.Clear();
  c.del.SetEnabled(false);
}

void TForm1::DriveComboOnSelectListItem(Pane pane) {
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  c.directories.SetDirectory(c.drive.Volume());
  c.files.SetDirectory(c.directories.Directory());
  c.del.SetEnabled(false);
  c.descriptions.Clear();
}

PaneLookup TForm1::LookupFor(Pane pane, const std::string& name,
                             const std::optional<std::string>& prefix) {
  const PaneLookup& last = lookup_[Index(pane)];
  if (last.clicked && last.name == name) return last;
  // The selection moved since the click (by the keyboard): look this file up.
  const std::string dir = controls(pane).directories.Directory();
  catalog::FileDescription found =
      catalog::LookUpFile(fs_, dir, name, prefix ? *prefix : settings_.GetContinuationPrefix());
  return {name, false, found.FBBSDescFound, found.counter.found};
}

// ---------------------------------------------------------------------------
// Commands

void TForm1::TransferFile(Pane source, Pane target, TransferMode mode) {
  PaneControls& from = controls(source);
  PaneControls& to = controls(target);
  const std::optional<std::string> name = from.files.SelectedName();
  if (!name) return;  // nothing highlighted: nothing to move or copy

  controls_.upper.del.SetEnabled(false);
  controls_.lower.del.SetEnabled(false);
  controls_.upper.descriptions.Clear();
  controls_.lower.descriptions.Clear();

  transfer::TransferRequest request;
  request.name = *name;
  request.source_dir = from.directories.Directory();
  request.target_dir = to.directories.Directory();
  request.move = mode == TransferMode::kMove;
  const PaneLookup flags = LookupFor(source, request.name);
  request.found = transfer::CatalogueFlags{flags.FBBSDescFound, flags.RDCFound};

  const transfer::TransferResult result = transfer::TransferFile(fs_, settings_, request);
  if (result.outcome == transfer::TransferOutcome::kDone) {
    Reread(Pane::kUpper);
    Reread(Pane::kLower);
  }
  transfer::Render(result.upper, controls_.upper.descriptions);
  transfer::Render(result.lower, controls_.lower.descriptions);
}

void TForm1::DeleteFile(Pane pane) {
  PaneControls& c = controls(pane);
  const std::optional<std::string> name = c.files.SelectedName();
  if (!name) return;  // nothing selected: nothing to delete

  controls_.UpMove.SetEnabled(false);
  controls_.DownMove.SetEnabled(false);
  controls_.UpCopy.SetEnabled(false);
  controls_.DownCopy.SetEnabled(false);

  transfer::DeleteRequest request;
  request.name = *name;
  request.dir = c.directories.Directory();
  request.prefix = settings_.GetContinuationPrefix();
  const PaneLookup flags = LookupFor(pane, request.name, request.prefix);
  request.found = transfer::CatalogueFlags{flags.FBBSDescFound, flags.RDCFound};

  if (boxes_.RunConfirmation(request.name, request.dir) != ModalResult::kOk) {
    c.descriptions.Clear();
    Reread(pane);
    return;
  }
  c.descriptions.Clear();

  const transfer::DeleteResult result = transfer::DeleteFile(fs_, settings_, request);
  const Pane other_pane = pane == Pane::kUpper ? Pane::kLower : Pane::kUpper;
  PaneControls& other = controls(other_pane);
  transfer::Render(result.pane, c.descriptions);
  transfer::Render(result.other, other.descriptions);
  if (result.outcome != transfer::DeleteOutcome::kDone) {
    boxes_.ShowError(result.error_box);
    return;
  }
  Reread(pane);
  // The other pane may list the same directory, and with it the deleted file.
  if (other.directories.Directory() == request.dir) Reread(other_pane);
}

}  // namespace dorventa::ui

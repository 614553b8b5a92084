#include "ui/tform1.h"

#include <algorithm>

#include "catalog/file_selection.h"
#include "catalog/messages.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "transfer/edit.h"
#include "transfer/file_copy.h"
#include "transfer/list_checks.h"
#include "transfer/operations.h"
#include "transfer/trash.h"
#include "ui/lock_wait.h"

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

// The titles of the commands' progress dialogs.
constexpr std::string_view kTitleMove = "Verschieben";
constexpr std::string_view kTitleCopy = "Kopieren";
constexpr std::string_view kTitleDelete = "L\u00f6schen";
constexpr std::string_view kTitleRename = "Umbenennen";
constexpr std::string_view kTitleReadDescription = "Beschreibung lesen";
constexpr std::string_view kTitleWriteDescription = "Beschreibung speichern";

/// The longest line of a description, in code page 850 bytes.
constexpr std::size_t kMaxDescriptionLine = 255;

std::string JoinLines(const std::vector<std::string>& cp850_lines) {
  std::string text;
  for (std::size_t i = 0; i < cp850_lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += platform::Cp850ToUtf8(cp850_lines[i]);
  }
  return text;
}

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that
// starts none (the text then came from no editor, and its bytes are judged alone).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The progress of a command over `files` files, as one whole: a start the
// command gives for a single file of it adds that file's bytes to the work
// ahead, so that the operator sees the bytes and the files of the whole batch.
class BatchProgress : public platform::Progress {
 public:
  BatchProgress(platform::Progress& whole, std::size_t files) : whole_(whole), files_(files) {}
  void Start(std::uint64_t bytes, std::size_t files) override {
    if (files >= files_) {
      whole_.Start(bytes, files);
      return;
    }
    started_ += bytes;
    whole_.Start(started_, files_);
  }
  void Advance(std::uint64_t bytes) override { whole_.Advance(bytes); }
  void FileDone() override { whole_.FileDone(); }
  bool StopRequested() const override { return whole_.StopRequested(); }

 private:
  platform::Progress& whole_;
  std::size_t files_;
  std::uint64_t started_ = 0;
};

}  // namespace

DescriptionProblem DescriptionLines(std::string_view utf8, std::vector<std::string>& cp850_lines) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = utf8.find('\n', start);
    std::string_view line = utf8.substr(start, end == std::string_view::npos ? end : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  // A last line break ends the text; it starts no empty line of the entry.
  while (lines.size() > 1 && lines.back().empty()) lines.pop_back();

  DescriptionProblem problem;
  std::vector<std::string> converted;
  for (const std::string& line : lines) {
    for (std::size_t i = 0; i < line.size();) {
      const std::size_t length =
          std::min(SequenceLength(static_cast<unsigned char>(line[i])), line.size() - i);
      const std::string character = line.substr(i, length);
      i += length;
      // Control characters would end or break the line in FILES.BBS (Ctrl-Z
      // ends the file); a tab is text. The same rule as the command line's.
      const bool control = length == 1 && transfer::IsDescriptionControl(character[0]);
      if (!control && platform::Utf8ToCp850(character)) continue;
      problem.kind = DescriptionProblem::Kind::kCharacters;
      if (problem.characters.find(character) == std::string::npos) problem.characters += character;
    }
    if (problem.kind != DescriptionProblem::Kind::kNone) continue;
    converted.push_back(*platform::Utf8ToCp850(line));
  }
  if (problem.kind != DescriptionProblem::Kind::kNone) return problem;
  for (std::size_t i = 0; i < converted.size(); ++i) {
    if (converted[i].size() > kMaxDescriptionLine) {
      problem.kind = DescriptionProblem::Kind::kLineTooLong;
      problem.line = i + 1;
      problem.limit = kMaxDescriptionLine;
      return problem;
    }
  }
  cp850_lines = std::move(converted);
  return problem;
}

TForm1::TForm1(platform::FileSystem& fs, settings::SettingsFile& settings, WindowControls controls,
               Boxes& boxes, CommandRunner* runner, SideReader* reader)
    : fs_(fs),
      settings_(settings),
      controls_(controls),
      boxes_(boxes),
      runner_(runner != nullptr ? *runner : inline_runner_),
      reader_(reader != nullptr ? *reader : inline_reader_) {
  fs_.SetLockWaitObserver(LockWaitsToCommands());
}

TForm1::~TForm1() {
  fs_.SetLockWaitObserver(nullptr);
}

bool TForm1::RunCommand(std::string_view title,
                        const std::function<void(platform::Progress&)>& work) {
  struct Busy {
    bool& flag;
    explicit Busy(bool& f) : flag(f) { flag = true; }
    ~Busy() { flag = false; }
  } busy(busy_);
  try {
    runner_.Run(title, [&work](platform::Progress& progress) {
      // A catalogue that another program holds locked: the operator learns of
      // the wait through the progress, and a stop calls it off.
      LockWaitScope waits(progress);
      work(progress);
    });
  } catch (const platform::IoError& error) {
    if (error.error_number() == platform::kErrorStopped) return false;
    throw;
  }
  return true;
}

void TForm1::ShowStopped(std::initializer_list<Pane> panes) {
  for (Pane pane : panes) {
    Forget(pane);
    controls(pane).descriptions.Clear();
    controls(pane).descriptions.Append(catalog::messages::kStopped);
  }
}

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
  const bool found = transfer::IsDir(fs_, dir);
  const std::string start = found ? dir : kFallbackStartDir;
  PaneControls& c = controls(pane);
  if (!found) {
    // Said once, in the pane that shows the root instead.
    c.descriptions.Clear();
    c.descriptions.Append(
        catalog::messages::StartDirMissing(platform::Utf8ToCp850(dir).value_or(dir)));
  }
  c.drive.SelectVolumeOf(start);
  c.directories.SetDirectory(start);
  // The file list shows the directory the directory list settled on.
  c.files.SetDirectory(c.directories.Directory());
}

void TForm1::BitButton2OnLMouseClick() {
  if (busy_) return;  // one command at a time
  std::unique_ptr<SettingsDialog> dialog = boxes_.CreateSettingsDialog();
  dialog->SetEntries(settings::EntriesFromSettings(settings_.LoadSettings()));
  EditSettings(*dialog, true);
}

void TForm1::BitButton8OnLMouseClick() {
  if (busy_) return;
  boxes_.RunInfo();
}

// ---------------------------------------------------------------------------
// File selection and navigation

void TForm1::FileListOnLMouseClick(Pane pane) {
  if (busy_) return;  // one command at a time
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
  shown_[Index(pane)] = Shown{request.dir, *name, ++showings_, shown.lines, shown.counter};
  c.del.SetEnabled(true);
}

void TForm1::FileListOnSelectionChanged(Pane pane) {
  if (busy_) return;  // one command at a time
  if (controls(pane).files.SelectedName()) {
    FileListOnLMouseClick(pane);
    return;
  }
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  Forget(pane);
  c.descriptions.Clear();
  c.counter.SetText(kCounterStartText);
  c.del.SetEnabled(false);
}

void TForm1::FileListOnRefreshed(Pane pane) {
  if (busy_) return;  // the command reads the lists again when it ends
  PaneControls& c = controls(pane);
  // What the click found may no longer hold: the next command looks again.
  lookup_[Index(pane)].clicked = false;
  const std::optional<Shown> shown = shown_[Index(pane)];
  if (!shown) return;  // the pane shows a command's lines, or nothing
  const std::optional<std::string> name = c.files.SelectedName();
  if (!name || *name != shown->name || c.directories.Directory() != shown->dir) {
    // The file on show went, and its selection with it.
    FileListOnSelectionChanged(pane);
    return;
  }
  transfer::ShowRequest request;
  try {
    request.prefix = settings_.GetContinuationPrefix();
  } catch (const platform::IoError&) {
    return;  // shown as it was; a click says what is wrong
  }
  request.dir = shown->dir;
  request.name = shown->name;
  auto read = [this, pane, request, generation = shown->generation]() -> SideReader::Apply {
    try {
      transfer::ShowResult result = transfer::ShowFile(fs_, request);
      return [this, pane, generation, result = std::move(result)] {
        ApplyShow(pane, generation, result);
      };
    } catch (const platform::IoError&) {
      // Caught in the middle of another program's change, perhaps: the pane
      // keeps what it shows, and the next change is followed again.
      return [] {};
    }
  };
  // A fault hook watches the order of the file layer's calls: then on this thread.
  if (fs_.AllowsConcurrentQueries()) {
    reader_.Read(std::move(read));
  } else {
    read()();
  }
}

void TForm1::ApplyShow(Pane pane, unsigned generation, const transfer::ShowResult& shown) {
  if (busy_) return;
  std::optional<Shown>& now = shown_[Index(pane)];
  if (!now || now->generation != generation) return;  // the pane moved on meanwhile
  PaneControls& c = controls(pane);
  if (c.files.SelectedName() != now->name) return;
  lookup_[Index(pane)] = {now->name, true, shown.found.FBBSDescFound, shown.found.RDCFound};
  // Unchanged, the lists stay as they are, scrolled where the operator left them.
  if (shown.lines != now->lines) {
    c.descriptions.Clear();
    for (const std::string& line : shown.lines) c.descriptions.Append(line);
    now->lines = shown.lines;
  }
  if (shown.counter != now->counter) {
    c.counter.SetText(shown.counter);
    now->counter = shown.counter;
  }
}

void TForm1::Reread(Pane pane) {
  PaneControls& c = controls(pane);
  Forget(pane);
  c.files.SetDirectory(c.directories.Directory());
  c.counter.SetText(kCounterStartText);
  SetSourcePair(pane, false);
}

void TForm1::DirectoryListOnItemSelected(Pane pane) {
  if (busy_) return;  // one command at a time
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  Forget(pane);
  c.files.SetDirectory(c.directories.Directory());
  c.descriptions.Clear();
  c.del.SetEnabled(false);
}

void TForm1::DriveComboOnSelectListItem(Pane pane) {
  if (busy_) return;  // one command at a time
  PaneControls& c = controls(pane);
  SetSourcePair(pane, false);
  c.directories.SetDirectory(c.drive.Volume());
  c.files.SetDirectory(c.directories.Directory());
  Forget(pane);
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

namespace {

// The area's own lists are no part of a selection of several files (Ctrl+A
// takes them along): moved, copied or deleted they would only be refused.
std::vector<std::string> WithoutOwnLists(std::vector<std::string> names) {
  std::erase_if(names, [](const std::string& name) { return transfer::IsOwnList(name); });
  return names;
}

}  // namespace

void TForm1::TransferFile(Pane source, Pane target, TransferMode mode) {
  if (busy_) return;  // one command at a time
  PaneControls& from = controls(source);
  PaneControls& to = controls(target);
  std::vector<std::string> names = WithoutOwnLists(from.files.SelectedNames());
  if (names.size() > 1 || (names.size() == 1 && from.files.SelectedNames().size() > 1)) {
    TransferBatch(source, target, mode, std::move(names));
    return;
  }
  const std::optional<std::string> name = from.files.SelectedName();
  if (!name) return;  // nothing highlighted: nothing to move or copy

  controls_.upper.del.SetEnabled(false);
  controls_.lower.del.SetEnabled(false);
  Forget(Pane::kUpper);
  Forget(Pane::kLower);
  controls_.upper.descriptions.Clear();
  controls_.lower.descriptions.Clear();

  transfer::TransferRequest request;
  request.name = *name;
  request.source_dir = from.directories.Directory();
  request.target_dir = to.directories.Directory();
  request.move = mode == TransferMode::kMove;
  const PaneLookup flags = LookupFor(source, request.name);
  request.found = transfer::CatalogueFlags{flags.FBBSDescFound, flags.RDCFound};

  transfer::TransferResult result;
  const bool finished = RunCommand(mode == TransferMode::kMove ? kTitleMove : kTitleCopy,
                                   [&](platform::Progress& progress) {
                                     request.progress = &progress;
                                     result = transfer::TransferFile(fs_, settings_, request);
                                   });
  if (!finished) {
    // Stopped before the file was placed: nothing changed.
    ShowStopped({Pane::kUpper, Pane::kLower});
    return;
  }
  if (result.outcome == transfer::TransferOutcome::kDone) {
    Reread(Pane::kUpper);
    Reread(Pane::kLower);
  }
  transfer::Render(result.upper, controls_.upper.descriptions);
  transfer::Render(result.lower, controls_.lower.descriptions);
}

void TForm1::DeleteFile(Pane pane, bool permanently) {
  if (busy_) return;  // one command at a time
  PaneControls& c = controls(pane);
  std::vector<std::string> names = WithoutOwnLists(c.files.SelectedNames());
  if (names.size() > 1 || (names.size() == 1 && c.files.SelectedNames().size() > 1)) {
    DeleteBatch(pane, std::move(names), permanently);
    return;
  }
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

  if (!MayDelete(request.dir, permanently) ||
      boxes_.RunConfirmation(request.name, request.dir) != ModalResult::kOk) {
    c.descriptions.Clear();
    Reread(pane);
    return;
  }
  // Both panes show the command's lines from here on.
  Forget(Pane::kUpper);
  Forget(Pane::kLower);
  c.descriptions.Clear();

  transfer::DeleteResult result;
  if (!RunCommand(kTitleDelete, [&](platform::Progress& progress) {
        request.progress = &progress;
        std::optional<transfer::TrashScope> trash;
        if (!permanently) trash.emplace();
        result = transfer::DeleteFile(fs_, settings_, request);
      })) {
    ShowStopped({pane});  // the file stays listed and selected
    return;
  }
  const Pane other_pane = pane == Pane::kUpper ? Pane::kLower : Pane::kUpper;
  PaneControls& other = controls(other_pane);
  transfer::Render(result.pane, c.descriptions);
  transfer::Render(result.other, other.descriptions);
  if (result.outcome != transfer::DeleteOutcome::kDone) {
    // Nothing changed: the file stays listed and selected.
    if (!result.error_box.empty()) boxes_.ShowError(result.error_box);
    return;
  }
  Reread(pane);
  // The other pane may list the same directory, and with it the deleted file.
  if (other.directories.Directory() == request.dir) Reread(other_pane);
}

void TForm1::TransferBatch(Pane source, Pane target, TransferMode mode,
                           std::vector<std::string> names) {
  controls_.upper.del.SetEnabled(false);
  controls_.lower.del.SetEnabled(false);
  Forget(Pane::kUpper);
  Forget(Pane::kLower);
  controls_.upper.descriptions.Clear();
  controls_.lower.descriptions.Clear();

  transfer::BatchTransferRequest request;
  request.names = std::move(names);
  request.source_dir = controls(source).directories.Directory();
  request.target_dir = controls(target).directories.Directory();
  request.move = mode == TransferMode::kMove;
  transfer::BatchResult result;
  const bool finished = RunCommand(mode == TransferMode::kMove ? kTitleMove : kTitleCopy,
                                   [&](platform::Progress& progress) {
                                     BatchProgress whole(progress, request.names.size());
                                     request.progress = &whole;
                                     result = transfer::TransferFiles(fs_, settings_, request);
                                   });
  Reread(Pane::kUpper);
  Reread(Pane::kLower);
  if (!finished || result.outcome == transfer::BatchOutcome::kStopped) {
    ShowStopped({Pane::kUpper, Pane::kLower});
    return;
  }
  transfer::Render(result.upper, controls_.upper.descriptions);
  transfer::Render(result.lower, controls_.lower.descriptions);
}

void TForm1::DeleteBatch(Pane pane, std::vector<std::string> names, bool permanently) {
  PaneControls& c = controls(pane);
  controls_.UpMove.SetEnabled(false);
  controls_.DownMove.SetEnabled(false);
  controls_.UpCopy.SetEnabled(false);
  controls_.DownCopy.SetEnabled(false);

  transfer::BatchDeleteRequest request;
  request.names = std::move(names);
  request.dir = c.directories.Directory();
  request.prefix = settings_.GetContinuationPrefix();
  if (!MayDelete(request.dir, permanently) ||
      boxes_.RunBatchConfirmation(request.names, request.dir) != ModalResult::kOk) {
    c.descriptions.Clear();
    Reread(pane);
    return;
  }
  Forget(Pane::kUpper);
  Forget(Pane::kLower);
  c.descriptions.Clear();

  transfer::BatchResult result;
  const bool finished = RunCommand(kTitleDelete, [&](platform::Progress& progress) {
    BatchProgress whole(progress, request.names.size());
    request.progress = &whole;
    std::optional<transfer::TrashScope> trash;
    if (!permanently) trash.emplace();
    result = transfer::DeleteFiles(fs_, settings_, request);
  });
  const Pane other_pane = pane == Pane::kUpper ? Pane::kLower : Pane::kUpper;
  PaneControls& other = controls(other_pane);
  Reread(pane);
  if (other.directories.Directory() == request.dir) Reread(other_pane);
  if (!finished || result.outcome == transfer::BatchOutcome::kStopped) {
    ShowStopped({pane});
    return;
  }
  transfer::Render(result.upper, c.descriptions);
  transfer::Render(result.lower, other.descriptions);
}

void TForm1::RenameFile(Pane pane) {
  if (busy_) return;
  PaneControls& c = controls(pane);
  const std::optional<std::string> name = c.files.SelectedName();
  if (!name) return;
  const std::string dir = c.directories.Directory();
  const std::optional<std::string> new_name = boxes_.RunRename(*name, dir);
  if (!new_name || *new_name == *name) return;

  transfer::RenameRequest request{dir, *name, *new_name};
  transfer::EditResult result;
  if (!RunCommand(kTitleRename, [&](platform::Progress&) {
        result = transfer::RenameFile(fs_, settings_, request);
      })) {
    ShowStopped({pane});
    return;
  }
  Forget(pane);
  c.descriptions.Clear();
  c.descriptions.Append(result.line);
  if (!result.ok()) return;  // nothing changed: the file stays listed and selected
  c.del.SetEnabled(false);
  Reread(pane);
  const Pane other_pane = pane == Pane::kUpper ? Pane::kLower : Pane::kUpper;
  if (controls(other_pane).directories.Directory() == dir) Reread(other_pane);
}

void TForm1::EditDescription(Pane pane) {
  if (busy_) return;
  PaneControls& c = controls(pane);
  const std::optional<std::string> name = c.files.SelectedName();
  if (!name) return;
  const std::string dir = c.directories.Directory();
  const std::string prefix = settings_.GetContinuationPrefix();

  transfer::DescriptionText current;
  if (!RunCommand(kTitleReadDescription, [&](platform::Progress&) {
        current = transfer::ReadDescription(fs_, dir, *name, prefix);
      })) {
    ShowStopped({pane});
    return;
  }
  std::string text = JoinLines(current.lines);
  DescriptionProblem problem;
  transfer::DescribeRequest request{dir, *name, {}};
  for (;;) {
    const std::optional<std::string> edited = boxes_.RunDescriptionEditor(*name, text, problem);
    if (!edited) return;
    text = *edited;
    problem = DescriptionLines(text, request.lines);
    if (problem.kind == DescriptionProblem::Kind::kNone) break;
  }

  transfer::EditResult result;
  if (!RunCommand(kTitleWriteDescription, [&](platform::Progress&) {
        result = transfer::SetDescription(fs_, settings_, request);
      })) {
    ShowStopped({pane});
    return;
  }
  Forget(pane);
  c.descriptions.Clear();
  c.descriptions.Append(result.line);
  if (!result.ok()) return;
  // What a click found for the file no longer holds (it may have an entry
  // now): the next command on it looks it up anew.
  for (Pane p : {Pane::kUpper, Pane::kLower}) {
    PaneLookup& last = lookup_[Index(p)];
    if (last.name == *name && controls(p).directories.Directory() == dir) last.clicked = false;
  }
}

}  // namespace dorventa::ui

/*
 * Drives TForm1 by calling its handlers directly and then checks what the panes show and which
 * bytes lie in two real directories. The fixture hands the form plain controls, boxes with
 * prepared answers and a runner that does the work inline, so a command is over when its handler
 * returns. A typical test fills an area, has the file list read it again, clicks, changes
 * something behind the form's back and presses a button. Fault hooks, a held lock and the runner's
 * callbacks bring in failures and outside changes at chosen moments, while boxes and runner record
 * what they were asked.
 */
#include "ui/tform1.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>

#include "catalog/messages.h"
#include "journal/recorder.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "settings/settings_dialog.h"
#include "support/board_lock.h"
#include "support/plain_controls.h"
#include "support/scoped_env.h"
#include "test_area.h"
#include "test_names.h"

namespace dorventa::ui {
namespace {

using testing::CrLf;
using testing::RdcRecord;
using testing::TestArea;
namespace messages = catalog::messages;

// A settings dialog whose operator follows a script: each run types the given
// entries (if any) and ends with the given command.
struct DialogStep {
  // Nothing here leaves the entries as they stand, so such a step answers with what the form
  // filled in or what an earlier step typed.
  std::optional<SettingsEntries> typed;
  ModalResult result;
};

// The dialog belongs to the form through a unique_ptr and may be gone when the test makes its
// checks. What it records therefore goes into vectors of FakeBoxes, held here by reference, which
// have to outlive the dialog.
class ScriptedDialog : public SettingsDialog {
 public:
  struct Rejection {
    settings::EntryField field;
    std::string text;
    bool operator==(const Rejection&) const = default;
  };
  ScriptedDialog(std::deque<DialogStep>& script, std::vector<SettingsEntries>& shown,
                 bool& cancel_enabled, std::vector<Rejection>& rejections)
      : script_(script), shown_(shown), cancel_enabled_(cancel_enabled), rejections_(rejections) {}
  SettingsEntries Entries() const override { return entries_; }
  void SetEntries(const SettingsEntries& entries) override { entries_ = entries; }
  void SetCancelEnabled(bool enabled) override { cancel_enabled_ = enabled; }
  void ShowRejection(settings::EntryField field, std::string_view text) override {
    rejections_.push_back({field, std::string(text)});
  }
  ModalResult Run() override {
    // Recorded before the step types anything, so `shown` holds what the operator finds at this
    // showing. What a step types turns up in the next showing, if there is one.
    shown_.push_back(entries_);
    // The first start asks again until the entries are valid. Without this throw, a form that
    // refuses good entries would show the dialog for ever instead of failing the test.
    if (script_.empty()) throw std::logic_error("the dialog was shown more often than scripted");
    DialogStep step = script_.front();
    script_.pop_front();
    if (step.typed) entries_ = *step.typed;
    return step.result;
  }

 private:
  std::deque<DialogStep>& script_;
  std::vector<SettingsEntries>& shown_;
  bool& cancel_enabled_;
  std::vector<Rejection>& rejections_;
  SettingsEntries entries_ = settings::InitialEntries();
};

// Stands for the operator at the window's boxes: the answers are set before a handler runs, the
// questions are recorded for the checks. One `confirm` answers both the single and the batch
// question, and it stays the same until a test changes it.
class FakeBoxes : public Boxes {
 public:
  ModalResult RunConfirmation(const std::string& name, const std::string& dir) override {
    ++confirmations;
    asked.push_back({name, dir});
    return confirm;
  }
  ModalResult RunBatchConfirmation(const std::vector<std::string>& names,
                                   const std::string& dir) override {
    batch_asked.push_back({names, dir});
    return confirm;
  }
  ModalResult RunInfo() override {
    events.push_back("info");
    return ModalResult::kOk;
  }
  std::optional<std::string> RunRename(const std::string& name, const std::string& dir) override {
    rename_asked.push_back({name, dir});
    return rename_answer;
  }
  std::optional<std::string> RunDescriptionEditor(const std::string& name, const std::string& text,
                                                  const DescriptionProblem& problem) override {
    editor_shown.push_back({name, text, problem});
    // A used-up queue counts as Cancel, the same as a queued empty answer, so an editor that is
    // shown again after a refused text comes to an end.
    if (editor_answers.empty()) return std::nullopt;
    std::optional<std::string> answer = editor_answers.front();
    editor_answers.pop_front();
    return answer;
  }
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  std::unique_ptr<SettingsDialog> CreateSettingsDialog() override {
    events.push_back("settings dialog");
    // A new dialog at each call, but all of them take their steps from the one script and add to
    // the one `shown`. A test that opens the settings twice thus finds both openings' showings in
    // a row.
    return std::make_unique<ScriptedDialog>(script, shown, cancel_enabled, rejections);
  }

  struct EditorShowing {
    std::string name;
    std::string text;
    DescriptionProblem problem;
  };
  ModalResult confirm = ModalResult::kOk;
  int confirmations = 0;
  std::vector<std::pair<std::vector<std::string>, std::string>> batch_asked;
  std::vector<std::pair<std::string, std::string>> rename_asked;
  std::optional<std::string> rename_answer;
  std::vector<EditorShowing> editor_shown;
  std::deque<std::optional<std::string>> editor_answers;   // one per showing; nothing = Cancel
  std::vector<std::pair<std::string, std::string>> asked;  // name and directory of each question
  std::vector<ScriptedDialog::Rejection> rejections;       // what the dialog said, in order
  std::vector<std::string> errors;
  std::vector<std::string> events;
  std::deque<DialogStep> script;
  std::vector<SettingsEntries> shown;  // the entries at each showing
  bool cancel_enabled = true;
};

// Runs each command's work inline, as the window's runner would, and records its
// title. It stands for an operator who pressed "Abbrechen" (`stop`), and runs
// `during` while a command is under way. A wait for a locked catalogue is
// recorded in `waited`; `on_wait` runs at each telling, and `stop_on_wait`
// stands for an operator who calls the wait off.
class ScriptedRunner : public CommandRunner {
 public:
  // The order matters to the tests: the title is recorded first, then `during` runs, then the
  // work. A `during` that throws therefore leaves a title behind but no work done. The progress
  // object is new for each command, so a wait called off in one command does not stop the next.
  void Run(std::string_view title, const std::function<void(platform::Progress&)>& work) override {
    titles.emplace_back(title);
    if (during) during();
    StopProgress progress(stop, *this);
    work(progress);
  }

  std::vector<std::string> titles;
  // Start overwrites these two, while `advanced` and `files_done` add up over all commands of a
  // test. The runner resets nothing itself; a test that runs several commands clears what it
  // compares.
  std::uint64_t started_bytes = 0;  // the work ahead as last started
  std::size_t started_files = 0;
  std::uint64_t advanced = 0;
  std::size_t files_done = 0;
  bool stop = false;
  std::function<void()> during;
  std::vector<std::string> waited;
  std::function<void()> on_wait;
  bool stop_on_wait = false;

 private:
  class StopProgress : public platform::Progress {
   public:
    StopProgress(bool stop, ScriptedRunner& runner) : stop_(stop), runner_(runner) {}
    void Start(std::uint64_t bytes, std::size_t files) override {
      runner_.started_bytes = bytes;
      runner_.started_files = files;
    }
    void Advance(std::uint64_t bytes) override { runner_.advanced += bytes; }
    void FileDone() override { ++runner_.files_done; }
    bool StopRequested() const override { return stop_; }
    void Waiting(const std::string& path) override {
      // The file layer may tell of the same wait many times, depending on timing. Repeats in a row
      // are recorded once, so a test can compare the whole list, while `on_wait` still runs at
      // each telling.
      if (runner_.waited.empty() || runner_.waited.back() != path) runner_.waited.push_back(path);
      if (runner_.on_wait) runner_.on_wait();
      // Set after `on_wait` has run; the work learns of it when it next asks StopRequested.
      if (runner_.stop_on_wait) stop_ = true;
    }

   private:
    bool stop_;
    ScriptedRunner& runner_;
  };
};

struct PlainPane {
  PlainDriveSelector drive;
  PlainDirectoryList directories;
  PlainFileList files;
  PlainDescriptionList descriptions;
  PlainCounterField counter;
  PlainButton del;
  // The form works on these very controls, which is why a test can read the outcome from the
  // pane's members afterwards. The pane has to outlive the form.
  PaneControls controls() { return {drive, directories, files, descriptions, counter, del}; }
};

// The main window with plain controls over two areas, "up" and "down", of a
// temporary directory. The continuation prefix is "   +".
class TForm1Test : public ::testing::Test {
 public:
  // The buttons are passed as up_move, down_move, up_copy, down_copy, a different order from the
  // one ButtonStates reports. Both panes get their directory after the form is built and without a
  // handler being called, so at the start of a test the form has looked up no file.
  TForm1Test()
      : up_dir(area.Dir("up")),
        down_dir(area.Dir("down")),
        form(area.fs, area.settings,
             {upper.controls(), lower.controls(), up_move, down_move, up_copy, down_copy}, boxes,
             &runner) {
    Show(upper, up_dir);
    Show(lower, down_dir);
  }

  // Sets the directory list and the file list alike, which in the window is the work of a handler.
  // No handler runs here, so descriptions, counter and buttons stay as they were.
  void Show(PlainPane& pane, const std::string& dir) {
    pane.directories.SetDirectory(dir);
    pane.files.SetDirectory(dir);
  }
  // The handlers take no argument and read the selection from the list, so the name has to be
  // selected first. Select also drops an earlier selection, which is why tests over several files
  // add to the selection and call the handler themselves. A failed ASSERT leaves this function but
  // not the calling test.
  void Click(PlainPane& pane, const std::string& name) {
    ASSERT_TRUE(pane.files.Select(name)) << name;
    if (&pane == &upper) {
      form.FileListBox1OnLMouseClick();
    } else {
      form.FileListBox2OnLMouseClick();
    }
  }
  // The states of DownMove/DownCopy, UpMove/UpCopy, DelButton, DelButton2.
  std::vector<bool> ButtonStates() const {
    // The down pair comes first, then the up pair, then the two delete buttons. A click in the
    // upper pane at the start of a test gives {true, true, false, false, true, false}.
    return {down_move.IsEnabled(), down_copy.IsEnabled(), up_move.IsEnabled(),
            up_copy.IsEnabled(),   upper.del.IsEnabled(), lower.del.IsEnabled()};
  }
  // An upper area with FILE.ZIP (entry with a continuation line, counter 7) and
  // OTHER.ZIP (entry, counter 3).
  void MakeUpperArea() {
    area.WriteFiles(up_dir, {"FILE.ZIP", "OTHER.ZIP"});
    area.WriteFilesBbs(up_dir,
                       CrLf({"FILE.ZIP     Sample text", "   +more", "OTHER.ZIP    other"}));
    // The records stand in the other order than the entries, so finding counter 7 for FILE.ZIP
    // takes a match by name and not by position.
    area.WriteFilesRdc(up_dir, {RdcRecord("OTHER.ZIP", 3), RdcRecord("FILE.ZIP", 7)});
    // Reads the directory again so that the new files are listed, and clears the selection on the
    // way. Tests that loop call this function in each round to start from the same catalogues.
    upper.files.SetDirectory(up_dir);
  }

  TestArea area;
  std::string up_dir;
  std::string down_dir;
  PlainPane upper;
  PlainPane lower;
  PlainButton up_move, down_move, up_copy, down_copy;
  FakeBoxes boxes;
  ScriptedRunner runner;
  TForm1 form;
};

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------------------
// File selection

TEST_F(TForm1Test, ClickShowsDescriptionCounterAndSetsButtons) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
  EXPECT_EQ(upper.counter.text(), "7");
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{true, true, false, false, true, false}));
  EXPECT_TRUE(form.lookup(Pane::kUpper).FBBSDescFound);
  EXPECT_TRUE(form.lookup(Pane::kUpper).RDCFound);

  // A click in the lower pane switches the pair; DelButton stays enabled.
  area.WriteFiles(down_dir, {"NEW.TXT"});
  lower.files.SetDirectory(down_dir);
  Click(lower, "NEW.TXT");
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kNoFilesBbs)}));
  // There is no FILES.RDC in this directory, which reads "n/a", the same text as before any click.
  // A list that exists but has no record for the file reads "n/f", as the next test shows.
  EXPECT_EQ(lower.counter.text(), "n/a");
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, true, true, true, true}));
  EXPECT_FALSE(form.lookup(Pane::kLower).FBBSDescFound);
  EXPECT_FALSE(form.lookup(Pane::kLower).RDCFound);
  // The upper pane is untouched.
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
}

TEST_F(TForm1Test, ClickOnFileWithoutEntryShowsWhy) {
  MakeUpperArea();
  area.WriteFiles(up_dir, {"LONELY.TXT"});
  upper.files.SetDirectory(up_dir);
  Click(upper, "LONELY.TXT");
  // Both catalogues exist here but do not name the file, so the message differs from the one for a
  // missing FILES.BBS.
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kNoDescription)}));
  EXPECT_EQ(upper.counter.text(), "n/f");
}

TEST_F(TForm1Test, ClickWithoutSelectionChangesNothing) {
  MakeUpperArea();
  // A line put in by hand as a marker: a handler that cleared or refilled the list without a
  // selection would lose it.
  upper.descriptions.Append("kept");
  form.FileListBox1OnLMouseClick();
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"kept"}));
  EXPECT_EQ(upper.counter.text(), "n/a");
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
}

TEST_F(TForm1Test, ClickReadsTheSettingsAnew) {
  MakeUpperArea();
  // The form was built while the stored prefix was "   +". The click has to read the file again
  // for the expected text to come out, since the old prefix would strip the '+' as well.
  area.WriteSettings('+', 0);  // the prefix is now "+" alone
  Click(upper, "FILE.ZIP");
  // "   +more" still belongs to the entry (it begins with a blank), but without
  // the prefix its text starts behind the blanks.
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "+more"}));
}

// ---------------------------------------------------------------------------
// Navigation

TEST_F(TForm1Test, OpeningADirectoryDisablesThePaneAndKeepsTheCounter) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  std::string sub = area.Dir("up/sub");
  area.WriteFiles(sub, {"IN.SUB"});
  upper.directories.SetDirectory(sub);
  // Taken just before the handler, so that the difference counts the handler's own reading and not
  // those made while the area was set up.
  const int reads = upper.files.reads();
  form.DirectoryListBox1OnItemSelected();
  EXPECT_EQ(upper.files.directory(), sub);
  EXPECT_EQ(upper.files.names(), (Lines{"IN.SUB"}));
  EXPECT_EQ(upper.files.reads(), reads + 1);
  EXPECT_FALSE(upper.files.SelectedName().has_value());
  EXPECT_TRUE(upper.descriptions.lines().empty());
  // Opening a directory keeps the number of the file shown before, although nothing is selected
  // any more. Commands that succeed behave differently and set the counter back to
  // kCounterStartText.
  EXPECT_EQ(upper.counter.text(), "7");
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
}

TEST_F(TForm1Test, NavigationLeavesTheOtherPanesPair) {
  area.WriteFiles(down_dir, {"B.TXT"});
  lower.files.SetDirectory(down_dir);
  Click(lower, "B.TXT");
  form.DirectoryListBox1OnItemSelected();
  form.DriveCombo1OnSelectListItem();
  // The click below switched the up pair and the lower delete button on. Both upper handlers leave
  // these alone, because the up pair acts on the lower pane's file; the lower pane's own handler
  // then turns all of it off.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, true, true, false, true}));
  form.DriveCombo2OnSelectListItem();
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
}

TEST_F(TForm1Test, PickingADriveGoesToItsRoot) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  upper.drive.SelectVolumeOf(up_dir);
  form.DriveCombo1OnSelectListItem();
  // The expected root is asked of the drive control and not written down, so the test holds
  // wherever the temporary directory is mounted.
  EXPECT_EQ(upper.directories.Directory(), upper.drive.Volume());
  EXPECT_EQ(upper.files.directory(), upper.drive.Volume());
  EXPECT_TRUE(upper.descriptions.lines().empty());
  EXPECT_FALSE(upper.del.IsEnabled());
}

// ---------------------------------------------------------------------------
// Move and copy

TEST_F(TForm1Test, MoveCarriesFileEntryAndRecord) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  form.DownMoveOnLMouseClick();

  EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
  // An entry is the line with the name plus the continuation lines below it. Both lines leave this
  // list and arrive together in the target, where the move had to create FILES.BBS and FILES.RDC
  // first.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), CrLf({"OTHER.ZIP    other"}));
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"FILE.ZIP     Sample text", "   +more"}));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 3));
  EXPECT_EQ(area.Read(down_dir, "FILES.RDC"), RdcRecord("FILE.ZIP", 7));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kMoved)}));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kMoved)}));
  EXPECT_EQ(upper.files.names(), (Lines{"FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
  EXPECT_EQ(lower.files.names(), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC"}));
  // Both lists were re-read and nothing is selected: every button goes off and
  // neither counter shows the moved file any more. The flags stay.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
  EXPECT_EQ(upper.counter.text(), kCounterStartText);
  EXPECT_EQ(lower.counter.text(), kCounterStartText);
  EXPECT_TRUE(form.lookup(Pane::kUpper).FBBSDescFound);
}

TEST_F(TForm1Test, CopyLeavesTheSource) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  form.DownCopyOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILE.ZIP"), area.Read(down_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 3) + RdcRecord("FILE.ZIP", 7));
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"FILE.ZIP     Sample text", "   +more"}));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kCopied)}));
}

TEST_F(TForm1Test, ACopyLeavesFlushingToTheSystemAndAMoveRenames) {
  MakeUpperArea();
  std::vector<std::string> synced;
  // The hook just listens: it notes the path of each flush and returns 0, which lets the operation
  // go ahead.
  area.fs.SetFaultHook([&synced](platform::FsOp op, const std::string& path) {
    if (op == platform::FsOp::Sync) synced.push_back(path);
    return 0;
  });
  auto flushed = [&synced](const std::string& path) {
    return std::count(synced.begin(), synced.end(), path);
  };
  Click(upper, "OTHER.ZIP");
  form.DownCopyOnLMouseClick();
  ASSERT_TRUE(area.Exists(down_dir, "OTHER.ZIP"));
  EXPECT_EQ(flushed(down_dir + "/OTHER.ZIP"), 0);
  // The catalogue lines it carried are flushed all the same.
  EXPECT_EQ(flushed(down_dir + "/FILES.BBS"), 1);

  // A move inside one file system renames the file: nothing is copied, both
  // directories are flushed.
  struct stat before {};
  ASSERT_EQ(::stat((up_dir + "/FILE.ZIP").c_str(), &before), 0);
  Click(upper, "FILE.ZIP");
  form.DownMoveOnLMouseClick();
  ASSERT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
  struct stat after {};
  ASSERT_EQ(::stat((down_dir + "/FILE.ZIP").c_str(), &after), 0);
  // The same inode shows that the file was renamed. A copy would have been made as a second file
  // while the first still existed, and so with another inode number.
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A rename changes the entries of two directories, so each of them needs its own flush.
  EXPECT_GE(flushed(down_dir), 1);
  EXPECT_GE(flushed(up_dir), 1);
}

TEST_F(TForm1Test, UpMoveGoesFromLowerToUpper) {
  area.WriteFiles(down_dir, {"B.TXT"});
  lower.files.SetDirectory(down_dir);
  Click(lower, "B.TXT");
  form.UpMoveOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "B.TXT"));
  EXPECT_FALSE(area.Exists(down_dir, "B.TXT"));
  // No catalogue entries: no catalogue is created.
  EXPECT_FALSE(area.Exists(up_dir, "FILES.BBS"));
  EXPECT_FALSE(area.Exists(up_dir, "FILES.RDC"));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kMoved)}));
}

// One row per outcome of a move: how the areas are prepared after the click,
// and what each description list shows afterwards.
struct TransferCase {
  const char* label;
  // Runs after the click, so the form's knowledge of FILE.ZIP is from before the change and the
  // move itself has to notice it.
  std::function<void(TForm1Test&)> prepare;
  Lines upper;
  Lines lower;
  // Whether the upper file list is read once more. The rows below are refusals, so each expects
  // false.
  bool refreshed;
};

class TransferOutcomeTest : public TForm1Test,
                            public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferOutcomeTest, ShowsTheLinesOfTheOutcome) {
  const TransferCase& c = GetParam();
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  c.prepare(*this);
  // Counted after `prepare`, because the fixture's helpers read directories too and must not be
  // mistaken for a refresh by the move.
  const int reads = upper.files.reads();
  form.DownMoveOnLMouseClick();
  EXPECT_EQ(upper.descriptions.lines(), c.upper) << c.label;
  EXPECT_EQ(lower.descriptions.lines(), c.lower) << c.label;
  EXPECT_EQ(upper.files.reads(), reads + (c.refreshed ? 1 : 0)) << c.label;
}

const std::string kMoved(messages::kMoved);
const std::string kExists(messages::kTargetExists);

// At the click FILE.ZIP had both an entry and a counter record. The rows that take a catalogue
// away afterwards therefore expect an error naming the list, and not a move without an entry. In
// the row with one directory in both panes the source file itself is the target that already
// exists.
INSTANTIATE_TEST_SUITE_P(
    Table, TransferOutcomeTest,
    ::testing::Values(
        TransferCase{"target exists",
                     [](TForm1Test& fx) { fx.area.WriteFiles(fx.down_dir, {"FILE.ZIP"}); },
                     {kExists},
                     {kExists},
                     false},
        TransferCase{"same directory in both panes",
                     [](TForm1Test& fx) { fx.Show(fx.lower, fx.up_dir); },
                     {kExists},
                     {kExists},
                     false},
        TransferCase{"source vanished",
                     [](TForm1Test& fx) { ::unlink((fx.up_dir + "/FILE.ZIP").c_str()); },
                     {messages::FileAccessProblem(messages::Location::CFD1)},
                     {messages::FileAccessProblem(messages::Location::CFD1)},
                     false},
        TransferCase{"read-only file in the target",
                     [](TForm1Test& fx) {
                       // A file of this name that cannot be written is told apart from the
                       // writable one in the first row: the answer is an access problem at CFD2
                       // and not kTargetExists.
                       testing::MakeReadOnly(fx.area.Write(fx.down_dir, "FILE.ZIP", "old"));
                     },
                     {messages::FileAccessProblem(messages::Location::CFD2)},
                     {messages::FileAccessProblem(messages::Location::CFD2)},
                     false},
        TransferCase{"source counter list vanished",
                     [](TForm1Test& fx) { ::unlink((fx.up_dir + "/FILES.RDC").c_str()); },
                     {messages::ListCannotBeOpened("FILES.RDC")},
                     {messages::ListCannotBeOpened("FILES.RDC")},
                     false},
        TransferCase{"leftover counter list beside the source",
                     [](TForm1Test& fx) { fx.area.Write(fx.up_dir, "FILESNEW.RDC", "left over"); },
                     {messages::LeftoverList("FILESNEW.RDC")},
                     {messages::LeftoverList("FILESNEW.RDC")},
                     false},
        TransferCase{"leftover description list beside the source",
                     [](TForm1Test& fx) { fx.area.Write(fx.up_dir, "FILESNEW.BBS", "left over"); },
                     {messages::LeftoverList("FILESNEW.BBS")},
                     {messages::LeftoverList("FILESNEW.BBS")},
                     false},
        TransferCase{"source description list vanished",
                     [](TForm1Test& fx) { ::unlink((fx.up_dir + "/FILES.BBS").c_str()); },
                     {messages::ListCannotBeOpened("FILES.BBS")},
                     {messages::ListCannotBeOpened("FILES.BBS")},
                     false}),
    testing::NamedBy(&TransferCase::label));

// The table above checks the message; here it is the disk that counts. A leftover beside one
// catalogue stops the whole command: the file, both source lists and the leftover stay byte for
// byte, and no list appears in the target.
TEST_F(TForm1Test, LeftoverCounterListRefusesTheMoveAndChangesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  area.Write(up_dir, "FILESNEW.RDC", "left over");
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  form.DownMoveOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 3) + RdcRecord("FILE.ZIP", 7));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_FALSE(area.Exists(down_dir, "FILES.RDC"));
  EXPECT_FALSE(area.Exists(down_dir, "FILES.BBS"));
  EXPECT_EQ(area.Read(up_dir, "FILESNEW.RDC"), "left over");
}

// The click's lookup is for PLAIN.TXT, but the list names FILE.ZIP when the button is pressed. The
// move has to notice the different name and look up again, or FILE.ZIP's two lines and its record
// would stay behind.
TEST_F(TForm1Test, TransferOfAKeyboardSelectionUsesThatFilesCatalogues) {
  MakeUpperArea();
  area.WriteFiles(up_dir, {"PLAIN.TXT"});
  upper.files.SetDirectory(up_dir);
  Click(upper, "PLAIN.TXT");                    // no entries: both flags false
  ASSERT_TRUE(upper.files.Select("FILE.ZIP"));  // the keyboard moves on, no click
  form.DownMoveOnLMouseClick();
  // FILE.ZIP's own entry and record went along instead of being orphaned.
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"FILE.ZIP     Sample text", "   +more"}));
  EXPECT_EQ(area.Read(down_dir, "FILES.RDC"), RdcRecord("FILE.ZIP", 7));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), CrLf({"OTHER.ZIP    other"}));
}

TEST_F(TForm1Test, TransferWithoutSelectionDoesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  upper.files.ClearSelection();
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  const auto states = ButtonStates();
  // The down handlers find the upper selection cleared and the up handlers find none in the lower
  // pane, so all four presses have to end without a trace. The description still shown is that of
  // the earlier click, since clearing the selection calls no handler.
  for (void (TForm1::*press)() : {&TForm1::DownCopyOnLMouseClick, &TForm1::DownMoveOnLMouseClick,
                                  &TForm1::UpCopyOnLMouseClick, &TForm1::UpMoveOnLMouseClick}) {
    (form.*press)();
  }
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
  EXPECT_TRUE(lower.descriptions.lines().empty());
  EXPECT_EQ(ButtonStates(), states);
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_FALSE(area.Exists(down_dir, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down_dir, "FILES.BBS"));
}

TEST_F(TForm1Test, AfterACopyNothingActsOnAFileThatIsNoLongerSelected) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  form.DownCopyOnLMouseClick();
  ASSERT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
  // Although a copy leaves FILE.ZIP in place, the list is read again afterwards and that drops the
  // selection. With no file to act on, the buttons go off and the counter returns to its start
  // text.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
  EXPECT_EQ(upper.counter.text(), kCounterStartText);
  EXPECT_FALSE(upper.files.SelectedName().has_value());
  // A press that still reached the handler changes nothing and reports nothing.
  form.DownCopyOnLMouseClick();
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kCopied)}));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kCopied)}));
}

TEST_F(TForm1Test, AFailedTransferKeepsTheSelectionAndWhatItShows) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  area.WriteFiles(down_dir, {"FILE.ZIP"});
  form.DownMoveOnLMouseClick();
  EXPECT_EQ(upper.descriptions.lines(), (Lines{kExists}));
  EXPECT_EQ(upper.files.SelectedName(), "FILE.ZIP");
  EXPECT_EQ(upper.counter.text(), "7");
  // Compared with the state after the click, the fifth value changed: the refused move leaves the
  // down pair on, so that it can be tried again, and turns DelButton off.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{true, true, false, false, false, false}));
}

// ---------------------------------------------------------------------------
// The selection moved by the keyboard

TEST_F(TForm1Test, KeyboardSelectionShowsWhatAClickShows) {
  MakeUpperArea();
  struct Step {
    std::optional<std::string> select;  // nothing: the selection is cleared
    Lines lines;
    std::string counter;
    std::vector<bool> buttons;
  };
  // The steps run one after another on the same form, so each also checks that nothing of the step
  // before is left. FILES.RDC can be selected like any other file; it has neither entry nor record
  // of its own. The last row clears the selection and expects the state from before any click.
  const std::vector<Step> steps = {
      {"FILE.ZIP", {"Sample text", "more"}, "7", {true, true, false, false, true, false}},
      {"OTHER.ZIP", {"other"}, "3", {true, true, false, false, true, false}},
      {"FILES.RDC",
       {std::string(messages::kNoDescription)},
       "n/f",
       {true, true, false, false, true, false}},
      {std::nullopt, {}, std::string(kCounterStartText), std::vector<bool>(6, false)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.select.value_or("(none)"));
    if (step.select) {
      ASSERT_TRUE(upper.files.Select(*step.select));
    } else {
      upper.files.ClearSelection();
    }
    form.FileListBox1OnSelectionChanged();
    EXPECT_EQ(upper.descriptions.lines(), step.lines);
    EXPECT_EQ(upper.counter.text(), step.counter);
    EXPECT_EQ(ButtonStates(), step.buttons);
    if (step.select) {
      // Checked just for rows that select something, since without a selection there is no name to
      // compare with.
      EXPECT_EQ(form.lookup(Pane::kUpper).name, *step.select);
    }
  }
}

TEST_F(TForm1Test, KeyboardSelectionInTheLowerPaneLeavesTheUpperPane) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  area.WriteFiles(down_dir, {"B.TXT"});
  lower.files.SetDirectory(down_dir);
  ASSERT_TRUE(lower.files.Select("B.TXT"));
  form.FileListBox2OnSelectionChanged();
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kNoFilesBbs)}));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
  EXPECT_EQ(upper.counter.text(), "7");
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, true, true, true, true}));
  // Nothing selected below: only the lower pane's buttons go off.
  lower.files.ClearSelection();
  form.FileListBox2OnSelectionChanged();
  // Clearing the lower selection does not bring the down pair back, although FILE.ZIP is still
  // selected above. Of the upper pane's buttons DelButton alone is on, because its state does not
  // depend on which pane was used last.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
}

// ---------------------------------------------------------------------------
// Delete

struct DeleteCase {
  const char* what;
  bool bbs;        // the file has a FILES.BBS entry
  bool rdc;        // the file has a FILES.RDC record
  bool rdc_fails;  // a leftover temporary list lies beside FILES.RDC
  // Stays empty in the rows with a leftover list, where the test expects the LeftoverList text
  // instead.
  std::string_view line;
};

class DeleteResultTest : public TForm1Test, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteResultTest, AppendsTheResultLine) {
  const DeleteCase& c = GetParam();
  area.WriteFiles(up_dir, {"FILE.ZIP", "OTHER.ZIP"});
  area.WriteFilesBbs(up_dir, c.bbs ? CrLf({"FILE.ZIP     x", "   +y", "OTHER.ZIP    o"})
                                   : CrLf({"OTHER.ZIP    o"}));
  // A braced list cannot be an operand of the conditional operator, so both branches name the
  // initializer_list type.
  area.WriteFilesRdc(up_dir, c.rdc ? std::initializer_list<std::string>{RdcRecord("FILE.ZIP", 1),
                                                                        RdcRecord("OTHER.ZIP", 2)}
                                   : std::initializer_list<std::string>{RdcRecord("OTHER.ZIP", 2)});
  const std::optional<std::string> rdc_before = area.Read(up_dir, "FILES.RDC");
  upper.files.SetDirectory(up_dir);
  Click(upper, "FILE.ZIP");
  // Written after the click, so it is the delete that meets the leftover and not the lookup.
  if (c.rdc_fails) area.Write(up_dir, "FILESNEW.RDC", "left over");

  const std::optional<std::string> bbs_before = area.Read(up_dir, "FILES.BBS");
  form.DelButtonOnLMouseClick();

  // A leftover counter list refuses the whole delete; otherwise the file goes
  // with its entries.
  EXPECT_EQ(area.Exists(up_dir, "FILE.ZIP"), c.rdc_fails);
  // When refused, FILES.BBS keeps its old bytes even if the entry could have been removed on its
  // own. Otherwise both lines of FILE.ZIP are gone, or were never there, and the same list is left
  // in either case.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), c.rdc_fails ? bbs_before : CrLf({"OTHER.ZIP    o"}));
  EXPECT_EQ(upper.descriptions.lines(),
            Lines{c.rdc_fails ? messages::LeftoverList("FILESNEW.RDC") : std::string(c.line)});
  if (c.rdc && !c.rdc_fails) {
    EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 2));
  }
  if (!c.rdc || c.rdc_fails) {
    // Nothing to remove, or the removal failed: the counters stay byte for byte.
    EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc_before);
  }
  if (c.rdc_fails) {
    EXPECT_EQ(area.Read(up_dir, "FILESNEW.RDC"), "left over") << "the stale list is never replaced";
  }
  if (c.rdc_fails) {
    // Refused: the list is not re-read and the file stays selected.
    EXPECT_EQ(upper.files.names(), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
    EXPECT_EQ(upper.files.SelectedName(), "FILE.ZIP");
    EXPECT_EQ(upper.counter.text(), "1") << "the file still selected keeps its counter";
    EXPECT_TRUE(boxes.errors.empty()) << "the refusal is said in the list, not in an empty box";
  } else {
    EXPECT_EQ(upper.files.names(), (Lines{"FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
    EXPECT_FALSE(upper.files.SelectedName().has_value());
  }
  // DelButton stays on after a refusal and after a delete alike, unlike the refused move, which
  // turns it off.
  EXPECT_TRUE(upper.del.IsEnabled());
  // The question is put before the leftover is noticed, so a refused delete has asked once as
  // well.
  EXPECT_EQ(boxes.confirmations, 1);
}

// The three flags are entry, record and leftover, in that order: {true, true, false} has both
// removed and expects kDeletedBoth. A leftover changes the outcome in the same way whether or not
// the file has an entry.
INSTANTIATE_TEST_SUITE_P(
    Table, DeleteResultTest,
    ::testing::Values(
        DeleteCase{"neither entry nor record", false, false, false, messages::kDeleted},
        DeleteCase{"record only", false, true, false, messages::kDeletedRdc},
        DeleteCase{"record only, a leftover counter list", false, true, true, {}},
        DeleteCase{"entry only", true, false, false, messages::kDeletedBbs},
        DeleteCase{"entry and record", true, true, false, messages::kDeletedBoth},
        DeleteCase{"entry and record, a leftover counter list", true, true, true, {}}),
    testing::NamedBy(&DeleteCase::what));

// ---------------------------------------------------------------------------
// Undo, redo and the trash

// The journal in a folder of the test's own for as long as it lives.
struct FormJournal {
  // The journal's path is set by a free function and not on the form, so it would hold for later
  // tests too. The destructor sets it anew when the test body ends, which is before the fixture
  // removes the directory the journal lies in.
  explicit FormJournal(const std::string& dir) { journal::SetJournalPath(dir + "/journal"); }
  ~FormJournal() { journal::SetJournalPath({}); }
};

TEST_F(TForm1Test, UndoTakesAMoveBackAndRedoDoesItAgainNamingItInTheMenu) {
  const FormJournal journal_dir(area.Dir("state"));
  MakeUpperArea();
  const auto up_bbs = area.Read(up_dir, "FILES.BBS");
  const auto up_rdc = area.Read(up_dir, "FILES.RDC");
  EXPECT_EQ(form.UndoText(false), std::nullopt);
  Click(upper, "FILE.ZIP");
  form.DownMoveOnLMouseClick();
  ASSERT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
  // The menu text is UTF-8, with two bytes for each umlaut. The literal is split because a hex
  // escape takes in all hex digits that follow, and the 'c' of "ckg" is one.
  EXPECT_EQ(form.UndoText(false),
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig: Verschieben FILE.ZIP");
  EXPECT_EQ(form.UndoText(false, l10n::Language::kEnglish), "Undo: Move FILE.ZIP");
  EXPECT_EQ(form.UndoText(true), std::nullopt);

  form.UndoLast(false);
  EXPECT_EQ(runner.titles.back(),
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig");
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(down_dir, "FILE.ZIP"));
  // The old bytes return, so FILE.ZIP's lines stand before OTHER.ZIP's again and are not added at
  // the end. Likewise the FILES.BBS that the move created in the target is gone, not left empty.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), up_bbs);
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), up_rdc);
  EXPECT_FALSE(area.Exists(down_dir, "FILES.BBS"));
  // In the panes an umlaut is one code page byte, 0x81 here, where the menu text above has the two
  // UTF-8 bytes C3 BC for the same letter.
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"R\x81"
                                               "ckg\x84ngig gemacht: Verschieben FILE.ZIP"}));
  EXPECT_EQ(lower.descriptions.lines(), upper.descriptions.lines());
  EXPECT_EQ(upper.files.names(), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
  EXPECT_EQ(form.UndoText(true), "Wiederholen: Verschieben FILE.ZIP");

  // The redo leaves the target's list as the first move did, and the lower pane has to show the
  // result without anybody selecting a directory.
  form.UndoLast(true);
  EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"FILE.ZIP     Sample text", "   +more"}));
  EXPECT_EQ(lower.files.names(), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC"}));
}

TEST_F(TForm1Test, NothingToUndoSaysSoInTheOperatorsLanguage) {
  const FormJournal journal_dir(area.Dir("state"));
  form.UndoLast(false);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Nichts r\x81"
                                               "ckg\x84ngig zu machen"}));
  // The variable changes between two calls on the same form, so the second answer comes in English
  // only if the language is asked for at the time of the call. The object puts the old value back
  // at the end of the test.
  const testing::ScopedEnv english("LC_ALL", "en_US.UTF-8");
  form.UndoLast(true);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Nothing to redo"}));
}

TEST_F(TForm1Test, DeleteGoesToTheTrashAndIsTakenBackFromIt) {
  const FormJournal journal_dir(area.Dir("state"));
  MakeUpperArea();
  const auto up_bbs = area.Read(up_dir, "FILES.BBS");
  const auto file = area.Read(up_dir, "FILE.ZIP");
  Click(upper, "FILE.ZIP");
  form.DelButtonOnLMouseClick();
  ASSERT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(form.UndoText(false),
            "R\xC3\xBC"
            "ckg\xC3\xA4ngig: L\xC3\xB6schen FILE.ZIP");
  form.UndoLast(false);
  EXPECT_EQ(area.Read(up_dir, "FILE.ZIP"), file);
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), up_bbs);
}

TEST_F(TForm1Test, DeleteForGoodIsNotTakenBack) {
  const FormJournal journal_dir(area.Dir("state"));
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  // The second argument asks for a delete for good, past the trash.
  form.DeleteFile(Pane::kUpper, true);
  ASSERT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  form.UndoLast(false);
  EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  // The delete was journalled all the same: the undo names the file and says why it cannot bring
  // it back, instead of saying that there is nothing to undo.
  EXPECT_EQ(upper.descriptions.lines(),
            (Lines{"Endg\x81ltig gel\x94scht: " + up_dir + "/FILE.ZIP, nichts ver\x84ndert !"}));
}

TEST_F(TForm1Test, DeleteAnsweredNoChangesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  const auto rdc = area.Read(up_dir, "FILES.RDC");
  boxes.confirm = ModalResult::kCancel;
  const int reads = upper.files.reads();
  form.DelButtonOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
  EXPECT_TRUE(upper.descriptions.lines().empty());
  // A refusal at the question still reads the list again, and that drops the selection. Hence the
  // empty description and the down pair going off, while DelButton stays on.
  EXPECT_EQ(upper.files.reads(), reads + 1);
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, false, false, true, false}));
}

TEST_F(TForm1Test, DeleteAsksAboutTheHighlightedFileAndDeletesIt) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  ASSERT_TRUE(upper.files.Select("OTHER.ZIP"));  // the keyboard moves on
  form.FileListBox1OnSelectionChanged();
  form.DelButtonOnLMouseClick();
  using Asked = std::vector<std::pair<std::string, std::string>>;
  // The name asked about is the one highlighted at the press, not the one clicked first. The
  // operator confirms by name, so the question and the deleted file have to agree.
  EXPECT_EQ(boxes.asked, (Asked{{"OTHER.ZIP", up_dir}}));
  EXPECT_FALSE(area.Exists(up_dir, "OTHER.ZIP"));
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), CrLf({"FILE.ZIP     Sample text", "   +more"}));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("FILE.ZIP", 7));
  // The deleted file's counter is not shown any more.
  EXPECT_EQ(upper.counter.text(), kCounterStartText);
}

TEST_F(TForm1Test, DeleteRereadsTheOtherPaneWhenItShowsTheSameDirectory) {
  MakeUpperArea();
  Show(lower, up_dir);
  Click(lower, "FILE.ZIP");
  // Both panes now have FILE.ZIP selected and on show. The delete in the upper one has to clear
  // the lower one too, or that pane would offer a file that no longer exists.
  Click(upper, "FILE.ZIP");
  form.DelButtonOnLMouseClick();
  ASSERT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  for (PlainPane* pane : {&upper, &lower}) {
    EXPECT_EQ(pane->files.names(), (Lines{"FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
    EXPECT_FALSE(pane->files.SelectedName().has_value());
    EXPECT_EQ(pane->counter.text(), kCounterStartText);
  }
  // Neither pair is on, as no file is selected in either pane. Both delete buttons keep the state
  // their clicks gave them.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, false, false, true, true}));
}

TEST_F(TForm1Test, DeleteAnsweredNoShowsNoFileAnyMore) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  boxes.confirm = ModalResult::kCancel;
  form.DelButtonOnLMouseClick();
  EXPECT_FALSE(upper.files.SelectedName().has_value());
  EXPECT_EQ(upper.counter.text(), kCounterStartText);
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
}

TEST_F(TForm1Test, DeleteWithoutSelectionDoesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  upper.files.ClearSelection();
  form.DelButtonOnLMouseClick();
  // Without a selection there is nothing to name in the question, so the box must not appear at
  // all.
  EXPECT_EQ(boxes.confirmations, 0);
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
}

TEST_F(TForm1Test, DeleteWhenTheListVanishedChangesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  ::unlink((up_dir + "/FILES.BBS").c_str());
  // The click found an entry, so the missing FILES.BBS is an error by now. It has to be noticed
  // before anything is removed: the file and its counter record both stay.
  const auto rdc = area.Read(up_dir, "FILES.RDC");
  form.DelButtonOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{messages::ListCannotBeOpened("FILES.BBS")}));
}

TEST_F(TForm1Test, DeleteWithStaleTemporaryListShowsTheErrorBox) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  area.Write(up_dir, "FILESNEW.BBS", "left over");
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  const int reads = upper.files.reads();
  form.DelButtonOnLMouseClick();
  // The leftover of the description list is reported in the error box, and the pane's list ends up
  // empty. A leftover FILESNEW.RDC, by contrast, is named in the pane's list and opens no box.
  EXPECT_EQ(boxes.errors, (Lines{std::string(messages::kFilesBbsUnchanged)}));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_EQ(area.Read(up_dir, "FILESNEW.BBS"), "left over");
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 3) + RdcRecord("FILE.ZIP", 7));
  EXPECT_TRUE(upper.descriptions.lines().empty());
  EXPECT_EQ(upper.files.reads(), reads);
}

TEST_F(TForm1Test, DeleteInTheOtherPaneUsesThatPanesOwnLookup) {
  // The upper file is clicked last, but the lower pane's selection is deleted:
  // the lower file's catalogues are handled, not by the upper file's flags.
  MakeUpperArea();
  area.WriteFiles(down_dir, {"B.TXT"});
  area.WriteFilesBbs(down_dir, CrLf({"B.TXT        b", "KEEP.TXT     k"}));
  lower.files.SetDirectory(down_dir);
  Click(lower, "B.TXT");
  Click(upper, "OTHER.ZIP");
  form.DelButton2OnLMouseClick();
  EXPECT_FALSE(area.Exists(down_dir, "B.TXT"));
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"KEEP.TXT     k"}));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kDeletedBbs)}));
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), RdcRecord("OTHER.ZIP", 3) + RdcRecord("FILE.ZIP", 7));
}

TEST_F(TForm1Test, DeleteOfAReadOnlyFileIsRefusedAndChangesNothing) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  // On a POSIX system removing a file takes write permission on its directory and not on the file.
  // The refusal expected below therefore has to come from the program's own check of the file's
  // mode.
  testing::MakeReadOnly(up_dir + "/FILE.ZIP");
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  const auto rdc = area.Read(up_dir, "FILES.RDC");
  form.DelButtonOnLMouseClick();
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kFileReadOnly)}));
}

// The file cannot be removed (for good) or moved into the trash after its
// entries went: they come back, and the failure ends the command.
class TForm1DeleteFailure : public TForm1Test, public ::testing::WithParamInterface<bool> {};

TEST_P(TForm1DeleteFailure, RaisesAndPutsTheEntriesBack) {
  const bool for_good = GetParam();
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  const auto rdc = area.Read(up_dir, "FILES.RDC");
  // Fails one kind of operation on exactly this path. The catalogues' own removals and renames go
  // through, so the command gets as far as the file itself and then has to undo what it already
  // changed.
  area.fs.SetFaultHook([this, for_good](platform::FsOp op, const std::string& path) {
    const platform::FsOp fails = for_good ? platform::FsOp::Remove : platform::FsOp::Rename;
    return op == fails && path == up_dir + "/FILE.ZIP" ? EIO : 0;
  });
  EXPECT_THROW(form.DeleteFile(Pane::kUpper, for_good), platform::IoError);
  area.fs.SetFaultHook(nullptr);
  EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
  for (const std::string& name : upper.files.names()) {
    // rfind with position 0 finds the text at the very start or not at all. A name that begins
    // this way would be one of the program's hidden working files.
    EXPECT_NE(name.rfind(".dorventa-", 0), 0u) << name << " stayed behind";
  }
}

INSTANTIATE_TEST_SUITE_P(Deletes, TForm1DeleteFailure, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& row) {
                           return row.param ? std::string("ForGood") : std::string("IntoTheTrash");
                         });

// ---------------------------------------------------------------------------
// Settings and start-up

TEST_F(TForm1Test, FirstStartAsksUntilValidThenShowsInfo) {
  ::unlink(area.settings_path().c_str());
  const std::string start = area.Dir("start");
  // The first answer leaves the initial entries, which have no prefix, and the second types none
  // either. The third closes the dialog, which does not get the operator past the first start, so
  // the fourth showing follows and is accepted.
  boxes.script = {
      {std::nullopt, ModalResult::kOk},                         // OK, nothing typed
      {SettingsEntries{"", "-3", "/", "/"}, ModalResult::kOk},  // no prefix
      {std::nullopt, ModalResult::kCancel},                     // closed by the frame
      {SettingsEntries{"|", "31", start, "/no/such/dir"}, ModalResult::kOk},
  };
  form.Form1OnSetupShow();
  EXPECT_TRUE(boxes.script.empty());
  // Cancel is switched off at the first start, because the program cannot go on without settings.
  EXPECT_FALSE(boxes.cancel_enabled);
  EXPECT_EQ(boxes.shown.front(), settings::InitialEntries());
  // One dialog was created although it was shown four times: the form asks again with the same
  // dialog, and the information box comes after it.
  EXPECT_EQ(boxes.events, (Lines{"settings dialog", "info"}));
  settings::Settings stored = area.settings.LoadSettings();
  EXPECT_EQ(stored.LongDescChar, '|');
  EXPECT_EQ(stored.SpaceCount, 31);
  EXPECT_EQ(upper.directories.Directory(), start);
  EXPECT_EQ(upper.files.directory(), start);
  // A start directory has to be absolute but need not exist to be stored. The pane falls back to
  // the root and names the missing directory in its description list.
  EXPECT_EQ(lower.directories.Directory(), "/");
  // The start directory that is none is named in its pane.
  EXPECT_EQ(lower.descriptions.lines(), Lines{messages::StartDirMissing("/no/such/dir")});
  EXPECT_EQ(upper.descriptions.lines(), Lines{});
}

TEST_F(TForm1Test, StartWithValidSettingsShowsNoBox) {
  form.Form1OnSetupShow();
  // The fixture's TestArea has already written a valid settings file, so the start finds nothing
  // to ask.
  EXPECT_TRUE(boxes.events.empty());
}

TEST_F(TForm1Test, SettingsButtonFillsAndStoresOnlyValidEntries) {
  settings::Settings s = area.settings.LoadSettings();
  s.StartDir1 = "/srv";
  s.StartDir2 = "/home";
  area.settings.StoreSettings(s);
  const auto before = testing::ReadBytes(area.settings_path());

  // With neither a character nor spaces the prefix would be empty, which is refused. The dialog
  // comes back, and the second step leaves it by Cancel.
  boxes.script = {{SettingsEntries{"", "", "/x", "/y"}, ModalResult::kOk},
                  {std::nullopt, ModalResult::kCancel}};
  form.BitButton2OnLMouseClick();
  EXPECT_EQ(boxes.shown.front(), (SettingsEntries{"+", "3", "/srv", "/home"}));
  EXPECT_EQ(boxes.shown.size(), 2u);  // shown again after the invalid entries
  EXPECT_EQ(testing::ReadBytes(area.settings_path()), before);

  // A second opening on the same form. `shown` goes on growing, so the checks on the first opening
  // had to come before it.
  boxes.script = {{SettingsEntries{"|", "31", "/a", "/b"}, ModalResult::kOk}};
  form.BitButton2OnLMouseClick();
  EXPECT_EQ(area.settings.GetContinuationPrefix(), std::string(31, ' ') + "|");
  EXPECT_EQ(area.settings.GetStartDir1(), "/a");
}

// One row per rule: entries that break it, the field the dialog points at and
// the rule's text it shows. Then Abbruch: nothing is stored.
struct RejectionCase {
  const char* what;
  SettingsEntries entries;
  settings::EntryField field;
  settings::EntryRule rule;
};

class SettingsRejectionTest : public TForm1Test,
                              public ::testing::WithParamInterface<RejectionCase> {};

TEST_P(SettingsRejectionTest, TheDialogSaysWhichEntryIsWrongAndWhy) {
  const RejectionCase& c = GetParam();
  const auto before = testing::ReadBytes(area.settings_path());
  // The first step's entries are refused, so the dialog is shown again, and Cancel then ends it.
  // Without the second step the script would run out and the dialog would throw.
  boxes.script = {{c.entries, ModalResult::kOk}, {std::nullopt, ModalResult::kCancel}};
  form.BitButton2OnLMouseClick();
  ASSERT_EQ(boxes.rejections.size(), 1u);
  EXPECT_EQ(boxes.rejections[0].field, c.field);
  // The text is searched and not compared whole: it has to contain the rule and, below, the label
  // of the field, in whatever wording joins them.
  EXPECT_NE(boxes.rejections[0].text.find(settings::RuleDescription(c.rule)), std::string::npos)
      << boxes.rejections[0].text;
  EXPECT_NE(boxes.rejections[0].text.find(settings::FieldLabel(c.field)), std::string::npos)
      << boxes.rejections[0].text;
  EXPECT_EQ(boxes.shown.size(), 2u);
  // The refused entries must not be replaced by the stored ones, so that the operator can put one
  // field right instead of typing them all again.
  EXPECT_EQ(boxes.shown[1], c.entries) << "shown again as the operator left it";
  EXPECT_EQ(testing::ReadBytes(area.settings_path()), before);
  EXPECT_TRUE(boxes.errors.empty());
}

using settings::EntryField;
using settings::EntryRule;
// The rows keep the other entries acceptable, so that one rule decides. An empty number of spaces
// is no offence by itself, as the first start accepts it with the character '|'. The same rule
// kPathsNotEmpty serves for both paths, and the field tells them apart. "C:\\" counts as relative
// because it does not begin with a slash.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsRejectionTest,
    ::testing::Values(
        RejectionCase{
            "no prefix", {"", "-3", "/a", "/b"}, EntryField::kLongDesc, EntryRule::kPrefixNotEmpty},
        RejectionCase{
            "no first path", {"|", "", "", "/b"}, EntryField::kPfad1, EntryRule::kPathsNotEmpty},
        RejectionCase{
            "no second path", {"|", "", "/a", ""}, EntryField::kPfad2, EntryRule::kPathsNotEmpty},
        RejectionCase{"spaces not a number",
                      {"|", "1x", "/a", "/b"},
                      EntryField::kSpaces,
                      EntryRule::kSpacesNumber},
        RejectionCase{"first path relative",
                      {"|", "", "a", "/b"},
                      EntryField::kPfad1,
                      EntryRule::kPath1Absolute},
        RejectionCase{"second path relative",
                      {"|", "", "/a", "C:\\"},
                      EntryField::kPfad2,
                      EntryRule::kPath2Absolute}),
    testing::NamedBy(&RejectionCase::what));

TEST_F(TForm1Test, FirstStartNamesEachRefusedEntryInTheDialog) {
  ::unlink(area.settings_path().c_str());
  // Three showings, of which two are refused: the first for the missing prefix, the second for the
  // relative path "x". The third is stored, so two rejections are expected, in this order.
  boxes.script = {
      {std::nullopt, ModalResult::kOk},
      {SettingsEntries{"|", "", "/", "x"}, ModalResult::kOk},
      {SettingsEntries{"|", "", "/", "/"}, ModalResult::kOk},
  };
  form.Form1OnSetupShow();
  using Rejection = ScriptedDialog::Rejection;
  EXPECT_EQ(boxes.rejections,
            (std::vector<Rejection>{
                {EntryField::kLongDesc, settings::RejectionText(EntryRule::kPrefixNotEmpty, {})},
                {EntryField::kPfad2, "Startverzeichnis 2: " + std::string(settings::RuleDescription(
                                                                  EntryRule::kPath2Absolute))}}));
  EXPECT_TRUE(area.settings.SettingsFileValid());
}

TEST_F(TForm1Test, SettingsFileThatMayNotBeWrittenIsNamedInTheErrorBox) {
  // Begins like a record but is longer: some other file, named by mistake.
  std::string bytes = *testing::ReadBytes(area.settings_path());
  // The eight extra bytes make the file longer than a record. Storing must then refuse it, and at
  // the end the file has to hold these very bytes.
  bytes += "and more";
  testing::WriteBytes(area.settings_path(), bytes);
  boxes.script = {{SettingsEntries{"|", "", "/a", "/b"}, ModalResult::kOk},
                  {std::nullopt, ModalResult::kCancel}};
  form.BitButton2OnLMouseClick();
  // The entries are in order and the file is the trouble, so the reason goes to the error box and
  // not to the dialog's own rejection line.
  ASSERT_EQ(boxes.errors.size(), 1u);
  EXPECT_NE(boxes.errors[0].find(area.settings_path()), std::string::npos) << boxes.errors[0];
  EXPECT_NE(boxes.errors[0].find("ist keine Einstellungsdatei"), std::string::npos)
      << boxes.errors[0];
  EXPECT_EQ(boxes.shown.size(), 2u) << "the dialog comes back with the entries";
  EXPECT_EQ(boxes.shown[1], (SettingsEntries{"|", "", "/a", "/b"}));
  EXPECT_EQ(testing::ReadBytes(area.settings_path()), bytes);
}

TEST_F(TForm1Test, FirstStartWithASettingsFileThatMayNotBeWrittenEndsWithItsReason) {
  ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
  // Dir makes a directory where the file was just unlinked, so nothing can be stored under that
  // name.
  area.Dir("KALDURIN.INI");  // the settings file's name is taken by a directory
  boxes.script = {{SettingsEntries{"|", "", "/", "/"}, ModalResult::kOk}};
  // At the first start there are no older settings to fall back on, so the refusal leaves the
  // handler as an exception. From the settings button the same kind of refusal ends in the error
  // box and a second showing.
  try {
    form.Form1OnSetupShow();
    ADD_FAILURE() << "the first start went on";
  } catch (const settings::StoreRefused& refused) {
    EXPECT_EQ(refused.reason(), settings::StoreRefusal::kDirectory);
    EXPECT_EQ(refused.path(), area.settings_path());
  }
  // A path ending in "/." resolves just for a directory, so this shows that the directory was not
  // replaced by a file.
  EXPECT_TRUE(testing::EntryExists(area.settings_path() + "/."));
  EXPECT_EQ(boxes.events, (Lines{"settings dialog"})) << "no information box";
}

TEST_F(TForm1Test, InfoButtonChangesNothingElse) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  const auto states = ButtonStates();
  form.BitButton8OnLMouseClick();
  EXPECT_EQ(boxes.events, (Lines{"info"}));
  EXPECT_EQ(ButtonStates(), states);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"}));
}

// ---------------------------------------------------------------------------
// Commands through the runner: titles, a stop, one command at a time

TEST_F(TForm1Test, EachCommandRunsItsWorkThroughTheRunner) {
  struct Case {
    void (TForm1::*press)();
    const char* title;
  };
  for (const Case& c : {Case{&TForm1::DownMoveOnLMouseClick, "Verschieben"},
                        Case{&TForm1::DownCopyOnLMouseClick, "Kopieren"},
                        Case{&TForm1::DelButtonOnLMouseClick, "L\u00f6schen"}}) {
    // The move in the first round leaves FILE.ZIP in the target, so the copy in the second finds
    // one there. That does not disturb the check: the title is recorded before the work begins,
    // whatever the work then comes to.
    SCOPED_TRACE(c.title);
    MakeUpperArea();
    area.WriteFiles(up_dir, {"FILE.ZIP"});
    runner.titles.clear();
    Click(upper, "FILE.ZIP");
    (form.*c.press)();
    EXPECT_EQ(runner.titles, (Lines{c.title}));
    EXPECT_FALSE(form.busy());
  }
}

TEST_F(TForm1Test, AStoppedCommandChangesNothingAndShowsTheStopLine) {
  struct Case {
    void (TForm1::*press)();
    bool both_lists;
  };
  // Move and copy report in both panes, a delete just in its own. The flag says whether the lower
  // list is expected to show the stop line or to keep its marker.
  for (const Case& c :
       {Case{&TForm1::DownMoveOnLMouseClick, true}, Case{&TForm1::DownCopyOnLMouseClick, true},
        Case{&TForm1::DelButtonOnLMouseClick, false}}) {
    MakeUpperArea();
    const std::optional<std::string> bbs = area.Read(up_dir, "FILES.BBS");
    const std::optional<std::string> rdc = area.Read(up_dir, "FILES.RDC");
    lower.descriptions.Append("lower before");
    // The stop is wished for before the work starts, so the command meets it at the first question
    // it asks of its progress.
    runner.stop = true;
    Click(upper, "FILE.ZIP");
    (form.*c.press)();

    const Lines stopped{std::string(messages::kStopped)};
    EXPECT_EQ(upper.descriptions.lines(), stopped);
    EXPECT_EQ(lower.descriptions.lines(), c.both_lists ? stopped : Lines{"lower before"});
    EXPECT_TRUE(boxes.errors.empty());
    EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
    EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
    EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
    // The copy into the target may have begun under a hidden name, so the directory has to be
    // listed in full and not merely searched for FILE.ZIP.
    EXPECT_EQ(ListFiles(down_dir), Lines{}) << "nothing, not even a hidden file, in the target";
    // The file stays selected: a command may act on it again.
    EXPECT_EQ(upper.files.SelectedName(), "FILE.ZIP");
    EXPECT_FALSE(form.busy());
    // Takes this round's text away before the next one appends its marker, which is then compared
    // as the only line.
    lower.descriptions.Clear();
  }
}

TEST_F(TForm1Test, WhileACommandRunsNoOtherHandlerActs) {
  MakeUpperArea();
  area.WriteFiles(down_dir, {"B.TXT"});
  lower.files.SetDirectory(down_dir);
  Click(upper, "FILE.ZIP");
  const int reads = lower.files.reads();
  bool was_busy = false;
  // Runs inside the command, after the form has marked itself busy and before the work. Each of
  // these handlers would act at any other time, and several would open a box, start a second
  // command or read a directory.
  runner.during = [&] {
    was_busy = form.busy();
    ASSERT_TRUE(lower.files.Select("B.TXT"));
    form.FileListBox2OnLMouseClick();
    form.FileListBox1OnSelectionChanged();
    form.UpCopyOnLMouseClick();
    form.DelButton2OnLMouseClick();
    form.DelButtonOnLMouseClick();
    form.RenameFile(Pane::kUpper);
    form.EditDescription(Pane::kLower);
    form.BitButton8OnLMouseClick();
    form.BitButton2OnLMouseClick();
    form.DirectoryListBox2OnItemSelected();
    form.DriveCombo1OnSelectListItem();
  };
  form.DownCopyOnLMouseClick();
  EXPECT_TRUE(was_busy);
  // The runner records a title for each command it is given, so a single title shows that none of
  // the nested presses got that far.
  EXPECT_EQ(runner.titles, (Lines{"Kopieren"})) << "no second command started";
  EXPECT_EQ(boxes.confirmations, 0);
  EXPECT_TRUE(boxes.events.empty());
  EXPECT_TRUE(boxes.rename_asked.empty());
  EXPECT_TRUE(boxes.editor_shown.empty());
  EXPECT_EQ(lower.files.reads(), reads + 1) << "only the copy's own re-read";
  EXPECT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
  // B.TXT was selected when DelButton2 was pressed, so it would be missing had that press been
  // acted on.
  EXPECT_TRUE(area.Exists(down_dir, "B.TXT"));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kCopied)}));
  EXPECT_FALSE(form.busy());
}

TEST_F(TForm1Test, ACommandThatFailsLeavesTheWindowFreeForTheNext) {
  MakeUpperArea();
  Click(upper, "FILE.ZIP");
  // Thrown before the work is called, so nothing is copied. The exception passes through the form,
  // which has to clear its busy mark on that way out too, or each later handler would return
  // without doing anything.
  runner.during = [&] { throw platform::IoError("copy", down_dir, EIO); };
  EXPECT_THROW(form.DownCopyOnLMouseClick(), platform::IoError);
  runner.during = nullptr;
  EXPECT_FALSE(form.busy());
  Click(upper, "FILE.ZIP");
  form.DownCopyOnLMouseClick();
  EXPECT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
}

// A board holds the target's FILES.BBS locked: the move waits and says so
// through its progress. Called off, it ends as stopped with nothing changed;
// let go, it goes on. The file layer's own wait is far longer than the test.
TEST_F(TForm1Test, ACommandWaitingForALockedCatalogueSaysSoAndMayBeCalledOff) {
  area.fs.SetLockWait(std::chrono::hours(1));
  for (const bool call_off : {true, false}) {
    SCOPED_TRACE(call_off ? "called off" : "let go");
    MakeUpperArea();
    area.WriteFilesBbs(down_dir, CrLf({"ELSE.ZIP     something"}));
    area.WriteFiles(down_dir, {"ELSE.ZIP"});
    const std::optional<std::string> up_bbs = area.Read(up_dir, "FILES.BBS");
    const std::optional<std::string> down_bbs = area.Read(down_dir, "FILES.BBS");
    // Lives for one round of the loop, so the lock is dropped at its end in the round that was
    // called off too. In the other round the first telling releases it.
    testing::BoardLock board(down_dir + "/FILES.BBS");
    ASSERT_TRUE(board.locked());
    runner.waited.clear();
    runner.stop_on_wait = call_off;
    runner.on_wait = [&] {
      if (!call_off) board.Release();
    };
    Click(upper, "FILE.ZIP");
    form.DownMoveOnLMouseClick();
    // One element, however often the waiting was told, since the runner drops repeats in a row.
    EXPECT_EQ(runner.waited, (Lines{down_dir + "/FILES.BBS"}));
    EXPECT_FALSE(form.busy());
    EXPECT_TRUE(boxes.errors.empty());
    if (call_off) {
      const Lines stopped{std::string(messages::kStopped)};
      EXPECT_EQ(upper.descriptions.lines(), stopped);
      EXPECT_EQ(lower.descriptions.lines(), stopped);
      EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
      EXPECT_FALSE(area.Exists(down_dir, "FILE.ZIP"));
      EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), up_bbs);
      EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), down_bbs);
      EXPECT_EQ(ListFiles(down_dir), (Lines{"ELSE.ZIP", "FILES.BBS"})) << "nothing hidden left";
    } else {
      EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kMoved)}));
      EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
      EXPECT_TRUE(area.Exists(down_dir, "FILE.ZIP"));
      // Searched and not compared whole, because the list also holds the entry of ELSE.ZIP that
      // was there before.
      EXPECT_NE(area.Read(down_dir, "FILES.BBS")->find("FILE.ZIP     Sample text"),
                std::string::npos);
    }
  }
  // The callback refers to `board` and `call_off` of a round that is over, so it must not be left
  // for a later command to call.
  runner.on_wait = nullptr;
}

// A wait outside a command (a click that reads the catalogues, a reading on
// the side) is nobody's to call off: it goes on as the file layer's does.
TEST_F(TForm1Test, AWaitOutsideACommandTellsNoCommand) {
  MakeUpperArea();
  // With no time to wait, the click does not hang on the lock. It has to read the catalogue
  // although the board holds it.
  area.fs.SetLockWait(std::chrono::milliseconds(0));
  testing::BoardLock board(up_dir + "/FILES.BBS");
  ASSERT_TRUE(board.locked());
  Click(upper, "FILE.ZIP");
  EXPECT_TRUE(runner.waited.empty());
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"Sample text", "more"})) << "read all the same";
}

// ---------------------------------------------------------------------------
// Following the areas: the window's lists follow changes other programs make

// The file on show follows its catalogues: a board rewrote one, or it went.
TEST_F(TForm1Test, ARefreshShowsTheFileOnShowAsItsCataloguesSayNow) {
  struct Case {
    const char* what;
    std::function<void()> change;
    Lines lines;
    std::string counter;
    bool bbs_found;
    bool rdc_found;
  };
  const Case cases[] = {
      {"FILES.BBS rewritten",
       [&] {
         area.WriteFilesBbs(up_dir, CrLf({"OTHER.ZIP    other", "FILE.ZIP     New text"}));
       },
       {"New text"},
       "7",
       true,
       true},
      {"a line appended to the entry",
       [&] {
         // FILE.ZIP's entry stands last here, so a continuation line added at the end of the file
         // belongs to it. Behind OTHER.ZIP's entry it would have become part of that one instead.
         area.WriteFilesBbs(up_dir, CrLf({"OTHER.ZIP    other", "FILE.ZIP     Sample text"}));
         std::string bbs = *area.Read(up_dir, "FILES.BBS");
         area.WriteFilesBbs(up_dir, bbs + CrLf({"   +appended"}));
       },
       {"Sample text", "appended"},
       "7",
       true,
       true},
      {"a download counted",
       [&] { area.WriteFilesRdc(up_dir, {RdcRecord("FILE.ZIP", 8)}); },
       {"Sample text", "more"},
       "8",
       true,
       true},
      {"FILES.BBS gone",
       [&] { ::unlink((up_dir + "/FILES.BBS").c_str()); },
       {std::string(messages::kNoFilesBbs)},
       "7",
       false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeUpperArea();
    Click(upper, "FILE.ZIP");
    const std::vector<bool> buttons = ButtonStates();
    c.change();
    // Two steps, as in the window: the control reads its directory again and keeps the selection,
    // then the handler brings the description and the counter up to date.
    upper.files.Refresh();
    form.FileListBox1OnRefreshed();
    EXPECT_EQ(upper.descriptions.lines(), c.lines);
    EXPECT_EQ(upper.counter.text(), c.counter);
    EXPECT_EQ(form.lookup(Pane::kUpper).FBBSDescFound, c.bbs_found);
    EXPECT_EQ(form.lookup(Pane::kUpper).RDCFound, c.rdc_found);
    EXPECT_EQ(upper.files.SelectedName(), "FILE.ZIP");
    // The buttons depend on the selection and not on the catalogues, so they stay as they were
    // even when FILES.BBS is gone.
    EXPECT_EQ(ButtonStates(), buttons);
  }
}

TEST_F(TForm1Test, WhenTheFileOnShowWentThePaneShowsNoFile) {
  MakeUpperArea();
  area.WriteFiles(down_dir, {"B.TXT"});
  lower.files.SetDirectory(down_dir);
  Click(lower, "B.TXT");
  Click(upper, "FILE.ZIP");
  // One file comes and the one on show goes in the same refresh, so the new names have to be
  // listed while the selection is dropped and not passed to a neighbour.
  area.WriteFiles(up_dir, {"NEW.ZIP"});
  ::unlink((up_dir + "/FILE.ZIP").c_str());
  upper.files.Refresh();
  form.FileListBox1OnRefreshed();
  EXPECT_EQ(upper.files.names(), (Lines{"FILES.BBS", "FILES.RDC", "NEW.ZIP", "OTHER.ZIP"}));
  EXPECT_FALSE(upper.files.SelectedName().has_value());
  EXPECT_TRUE(upper.descriptions.lines().empty());
  EXPECT_EQ(upper.counter.text(), "n/a");
  // Nothing acts on a file that is not there: the upper pane's pair and its
  // delete button go off; the lower pane's delete button stays.
  EXPECT_EQ(ButtonStates(), (std::vector<bool>{false, false, false, false, false, true}));
  EXPECT_EQ(lower.descriptions.lines(), (Lines{std::string(messages::kNoFilesBbs)}));
}

// A refresh re-reads what a click showed, and nothing else: a command's lines,
// an empty pane and a command under way keep what they show.
TEST_F(TForm1Test, ARefreshLeavesACommandsLinesAndAnEmptyPaneAlone) {
  MakeUpperArea();
  area.WriteFilesBbs(down_dir, CrLf({"ELSE.ZIP     something"}));
  // No file clicked yet.
  lower.files.Refresh();
  form.FileListBox2OnRefreshed();
  EXPECT_TRUE(lower.descriptions.lines().empty());
  EXPECT_EQ(lower.counter.text(), "n/a");

  Click(lower, "FILES.BBS");
  Click(upper, "FILE.ZIP");
  bool refreshed_during = false;
  // The refresh handlers are called while the copy is under way, with a catalogue that has just
  // changed. They have to leave the panes to the command, whose lines come at the end.
  runner.during = [&] {
    area.WriteFilesBbs(up_dir, CrLf({"FILE.ZIP     changed meanwhile"}));
    form.FileListBox1OnRefreshed();
    form.FileListBox2OnRefreshed();
    refreshed_during = true;
  };
  form.DownCopyOnLMouseClick();
  runner.during = nullptr;
  ASSERT_TRUE(refreshed_during);
  const Lines copied{std::string(messages::kCopied)};
  EXPECT_EQ(upper.descriptions.lines(), copied);
  EXPECT_EQ(lower.descriptions.lines(), copied);
  // After the copy neither pane has a file on show, so there is nothing to read again, although
  // this list now names FILE.ZIP with another text.
  area.WriteFilesBbs(down_dir, CrLf({"FILE.ZIP     changed after"}));
  for (PlainPane* pane : {&upper, &lower}) pane->files.Refresh();
  form.FileListBox1OnRefreshed();
  form.FileListBox2OnRefreshed();
  EXPECT_EQ(upper.descriptions.lines(), copied);
  EXPECT_EQ(lower.descriptions.lines(), copied);
}

// What the click found goes stale with the catalogues: a command after a
// refresh looks the file up again, so that it moves the entry that is there now.
TEST_F(TForm1Test, ACommandAfterARefreshMovesTheEntriesThatAreThereNow) {
  MakeUpperArea();
  area.WriteFiles(up_dir, {"BARE.ZIP"});
  upper.files.SetDirectory(up_dir);
  Click(upper, "BARE.ZIP");
  EXPECT_FALSE(form.lookup(Pane::kUpper).FBBSDescFound);
  // Another program gives the file an entry, and the reading of the file on
  // show fails (as it might half-way through that program's change).
  area.WriteFilesBbs(up_dir, CrLf({"BARE.ZIP     now described"}));
  // Fails the first read on a path ending in "/FILES.BBS", which is the reading that the refresh
  // handler does. The hook goes off again before the move, which therefore can read the new entry.
  area.fs.SetFaultHook(testing::FailNth(1, EIO, platform::FsOp::Read, "/FILES.BBS"));
  upper.files.Refresh();
  form.FileListBox1OnRefreshed();
  area.fs.SetFaultHook(nullptr);
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kNoDescription)}))
      << "a reading that failed leaves the pane as it was";
  // The pane still says that there is no description. The move must not rely on that but look the
  // file up again, or the entry added meanwhile would stay behind without its file.
  form.DownMoveOnLMouseClick();
  EXPECT_TRUE(area.Exists(down_dir, "BARE.ZIP"));
  EXPECT_NE(area.Read(down_dir, "FILES.BBS").value_or("").find("BARE.ZIP     now described"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Several selected files

TEST(PlainFileListTest, TheCurrentFileIsTheOneShownAndEverySelectedOneIsNamed) {
  testing::TestArea area;
  const std::string dir = area.Dir("d");
  area.WriteFiles(dir, {"A", "B", "C", "D"});
  PlainFileList list;
  list.SetDirectory(dir);
  EXPECT_EQ(list.SelectedNames(), Lines{});
  EXPECT_EQ(list.SelectedName(), std::nullopt);
  ASSERT_TRUE(list.Select("C"));
  ASSERT_TRUE(list.AddToSelection("A"));
  EXPECT_EQ(list.SelectedNames(), (Lines{"A", "C"})) << "in the list's order";
  // The current file is the last one added, while SelectedNames keeps the order of the list.
  // Commands over several files depend on that order, as the checks on their catalogues show.
  EXPECT_EQ(list.SelectedName(), "A") << "the last one clicked";
  list.SelectAll();
  EXPECT_EQ(list.SelectedNames(), (Lines{"A", "B", "C", "D"}));
  EXPECT_EQ(list.SelectedName(), "A");
  ASSERT_TRUE(list.Select("D"));
  EXPECT_EQ(list.SelectedNames(), (Lines{"D"}));
  // Reading the same directory again also drops the selection. The fixture's MakeUpperArea counts
  // on this when it is called a second time.
  list.SetDirectory(dir);
  EXPECT_EQ(list.SelectedNames(), Lines{});
}

TEST_F(TForm1Test, MovingSeveralFilesCarriesEachWithItsEntriesAsOneCommand) {
  MakeUpperArea();
  area.WriteFiles(up_dir, {"THIRD.TXT"});
  upper.files.SetDirectory(up_dir);
  Click(upper, "FILE.ZIP");
  // Adds to the selection that Click made. The handler is then called directly, because another
  // Click would select afresh and leave a single file.
  ASSERT_TRUE(upper.files.AddToSelection("OTHER.ZIP"));
  form.FileListBox1OnLMouseClick();
  EXPECT_EQ(upper.descriptions.lines(), (Lines{"other"})) << "the current file is shown";
  EXPECT_EQ(upper.counter.text(), "3");
  form.DownMoveOnLMouseClick();

  EXPECT_EQ(runner.titles, (Lines{"Verschieben"}));
  // Both entries' names end in ".ZIP", so one search shows that neither is left. The list itself
  // stays, since it is read through the pointer.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS")->find(".ZIP"), std::string::npos);
  EXPECT_EQ(area.Read(down_dir, "FILES.BBS"),
            CrLf({"FILE.ZIP     Sample text", "   +more", "OTHER.ZIP    other"}));
  // The records arrive in the order of the selection, FILE.ZIP first, although the source list had
  // OTHER.ZIP first.
  EXPECT_EQ(area.Read(down_dir, "FILES.RDC"), RdcRecord("FILE.ZIP", 7) + RdcRecord("OTHER.ZIP", 3));
  EXPECT_TRUE(area.Exists(up_dir, "THIRD.TXT")) << "not selected, not moved";
  const Lines done{messages::BatchMoved(2)};
  EXPECT_EQ(upper.descriptions.lines(), done);
  EXPECT_EQ(lower.descriptions.lines(), done);
  EXPECT_EQ(upper.files.names(), (Lines{"FILES.BBS", "FILES.RDC", "THIRD.TXT"}));
  EXPECT_EQ(lower.files.names(), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
  EXPECT_EQ(ButtonStates(), (std::vector<bool>(6, false)));
}

TEST_F(TForm1Test, AStoppedCommandOverSeveralFilesChangesNothing) {
  for (void (TForm1::*press)() :
       {&TForm1::DownMoveOnLMouseClick, &TForm1::DelButtonOnLMouseClick}) {
    MakeUpperArea();
    const std::optional<std::string> bbs = area.Read(up_dir, "FILES.BBS");
    const std::optional<std::string> rdc = area.Read(up_dir, "FILES.RDC");
    // The stopped move of the first round wrote its line here. The delete in the second must leave
    // the lower list alone, which shows only if it starts out empty.
    lower.descriptions.Clear();
    runner.stop = true;
    Click(upper, "FILE.ZIP");
    ASSERT_TRUE(upper.files.AddToSelection("OTHER.ZIP"));
    (form.*press)();
    const Lines stopped{std::string(messages::kStopped)};
    EXPECT_EQ(upper.descriptions.lines(), stopped);
    EXPECT_EQ(lower.descriptions.lines(),
              press == &TForm1::DownMoveOnLMouseClick ? stopped : Lines{});
    EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
    EXPECT_TRUE(area.Exists(up_dir, "OTHER.ZIP"));
    EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
    EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), rdc);
    EXPECT_EQ(ListFiles(down_dir), Lines{});
    EXPECT_TRUE(boxes.errors.empty());
  }
}

TEST_F(TForm1Test, TheProgressOfSeveralFilesIsThatOfTheWholeCommand) {
  area.Write(up_dir, "A.BIN", std::string(3000, 'a'));
  area.Write(up_dir, "B.BIN", std::string(5000, 'b'));
  area.Write(up_dir, "C.BIN", std::string(7, 'c'));
  upper.files.SetDirectory(up_dir);
  upper.files.SelectAll();
  form.FileListBox1OnLMouseClick();
  form.DownCopyOnLMouseClick();
  ASSERT_TRUE(area.Exists(down_dir, "C.BIN"));
  EXPECT_EQ(runner.started_files, 3U);
  // 3000 + 5000 + 7 bytes, told in one start. Since a later start overwrites the number, starting
  // each file by itself would leave 7 here, the size of the last one.
  EXPECT_EQ(runner.started_bytes, 8007U);
  EXPECT_EQ(runner.advanced, 8007U);
  EXPECT_EQ(runner.files_done, 3U);
}

// Ctrl+A takes the area's lists along; a command over several files leaves
// them out: they are neither offered, nor counted, nor refused.
TEST_F(TForm1Test, TheListsAreNoPartOfASelectionOfSeveralFiles) {
  MakeUpperArea();
  const auto bbs = area.Read(up_dir, "FILES.BBS");
  upper.files.SelectAll();
  form.FileListBox1OnLMouseClick();
  form.DownMoveOnLMouseClick();
  // Four names were selected and two are counted, as FILES.BBS and FILES.RDC are left out.
  EXPECT_EQ(runner.started_files, 2U);
  // The catalogues in the target were written by the move for the two entries; the source keeps
  // its own, so they were not moved as files.
  EXPECT_EQ(ListFiles(down_dir), (Lines{"FILE.ZIP", "FILES.BBS", "FILES.RDC", "OTHER.ZIP"}));
  EXPECT_EQ(ListFiles(up_dir), (Lines{"FILES.BBS", "FILES.RDC"}));
  EXPECT_EQ(upper.descriptions.lines(), Lines{messages::BatchMoved(2)});

  // A delete asks about the files alone.
  lower.files.SetDirectory(down_dir);
  lower.files.SelectAll();
  form.FileListBox2OnLMouseClick();
  boxes.confirm = ModalResult::kOk;
  form.DelButton2OnLMouseClick();
  ASSERT_EQ(boxes.batch_asked.size(), 1u);
  EXPECT_EQ(boxes.batch_asked[0].first, (Lines{"FILE.ZIP", "OTHER.ZIP"}));
  EXPECT_EQ(ListFiles(down_dir), (Lines{"FILES.BBS", "FILES.RDC"}));
}

TEST_F(TForm1Test, ACopyOfSeveralFilesNamesEachFileThatDidNotGo) {
  MakeUpperArea();
  area.Write(down_dir, "FILE.ZIP", "older");
  lower.files.SetDirectory(down_dir);
  ASSERT_TRUE(upper.files.Select("FILE.ZIP"));
  ASSERT_TRUE(upper.files.AddToSelection("OTHER.ZIP"));
  form.FileListBox1OnLMouseClick();
  form.DownCopyOnLMouseClick();
  // One file that cannot go does not hold up the others. The first line counts the files that were
  // copied, and a further line names the one that was not, with its reason.
  const Lines expected{messages::BatchCopied(1),
                       messages::BatchFileFailed("FILE.ZIP", messages::kTargetExists)};
  EXPECT_EQ(upper.descriptions.lines(), expected);
  EXPECT_EQ(lower.descriptions.lines(), expected);
  EXPECT_TRUE(area.Exists(down_dir, "OTHER.ZIP"));
  EXPECT_TRUE(area.Exists(up_dir, "OTHER.ZIP"));
  EXPECT_EQ(area.Read(down_dir, "FILE.ZIP"), "older") << "the file that was there stays";
}

TEST_F(TForm1Test, DeletingSeveralFilesAsksOnceNamingThemAll) {
  for (ModalResult answer : {ModalResult::kCancel, ModalResult::kOk}) {
    MakeUpperArea();
    area.WriteFiles(up_dir, {"THIRD.TXT"});
    upper.files.SetDirectory(up_dir);
    boxes.batch_asked.clear();
    boxes.confirm = answer;
    // Selected in the opposite order to the list, while the question below is expected to name the
    // files in the list's order.
    Click(upper, "OTHER.ZIP");
    ASSERT_TRUE(upper.files.AddToSelection("FILE.ZIP"));
    form.FileListBox1OnLMouseClick();
    form.DelButtonOnLMouseClick();

    using Asked = std::vector<std::pair<Lines, std::string>>;
    EXPECT_EQ(boxes.batch_asked, (Asked{{{"FILE.ZIP", "OTHER.ZIP"}, up_dir}}));
    EXPECT_EQ(boxes.confirmations, 0) << "no question per file";
    EXPECT_FALSE(upper.files.SelectedName().has_value());
    EXPECT_TRUE(area.Exists(up_dir, "THIRD.TXT"));
    if (answer == ModalResult::kCancel) {
      EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
      EXPECT_TRUE(area.Exists(up_dir, "OTHER.ZIP"));
      EXPECT_TRUE(upper.descriptions.lines().empty());
      // The question comes before the runner is used, so a Cancel leaves no title behind.
      EXPECT_TRUE(runner.titles.empty()) << "nothing ran";
      continue;
    }
    EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
    EXPECT_FALSE(area.Exists(up_dir, "OTHER.ZIP"));
    EXPECT_EQ(area.Read(up_dir, "FILES.BBS")->find(".ZIP"), std::string::npos);
    // An empty string and not an absent value: the last record is gone, but the list stays as an
    // empty file.
    EXPECT_EQ(area.Read(up_dir, "FILES.RDC"), "");
    EXPECT_EQ(upper.descriptions.lines(), (Lines{messages::BatchDeleted(2)}));
    EXPECT_EQ(upper.files.names(), (Lines{"FILES.BBS", "FILES.RDC", "THIRD.TXT"}));
    EXPECT_EQ(runner.titles, (Lines{"L\u00f6schen"}));
  }
}

// ---------------------------------------------------------------------------
// Rename and description

TEST_F(TForm1Test, RenameAsksForTheNewNameAndRenamesFileAndEntries) {
  MakeUpperArea();
  // Both panes show the directory, so the rename has to refresh the lower list as well.
  Show(lower, up_dir);
  Click(upper, "FILE.ZIP");
  boxes.rename_answer = "NEW.ZIP";
  form.RenameFile(Pane::kUpper);
  using Asked = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(boxes.rename_asked, (Asked{{"FILE.ZIP", up_dir}}));
  EXPECT_EQ(runner.titles, (Lines{"Umbenennen"}));
  EXPECT_FALSE(area.Exists(up_dir, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(up_dir, "NEW.ZIP"));
  // The shorter name gets one more blank, so the text stays in its column: 8 letters and 5 blanks
  // before, 7 and 6 now. The continuation line holds no name and is unchanged.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"),
            CrLf({"NEW.ZIP      Sample text", "   +more", "OTHER.ZIP    other"}));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kRenamed)}));
  const Lines listed{"FILES.BBS", "FILES.RDC", "NEW.ZIP", "OTHER.ZIP"};
  EXPECT_EQ(upper.files.names(), listed);
  EXPECT_EQ(lower.files.names(), listed) << "the other pane shows the same directory";
}

TEST_F(TForm1Test, RenameThatChangesNothingOrIsRefusedKeepsTheFile) {
  struct Case {
    std::optional<std::string> answer;
    Lines lines;  // the pane's list afterwards
    bool ran;
  };
  // Cancel and the unchanged name end before the runner is used, and the pane keeps the
  // description. The other two names are refused by the command itself, so a title is recorded and
  // the reason takes the description's place.
  const Case cases[] = {
      {std::nullopt, {"Sample text", "more"}, false},             // Cancel
      {"FILE.ZIP", {"Sample text", "more"}, false},               // the same name
      {"OTHER.ZIP", {std::string(messages::kNameExists)}, true},  // no replacing
      {"MUCHTOOLONG.ZIP", {std::string(messages::kNameTooLong)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer.value_or("(cancel)"));
    MakeUpperArea();
    const std::optional<std::string> bbs = area.Read(up_dir, "FILES.BBS");
    runner.titles.clear();
    Click(upper, "FILE.ZIP");
    boxes.rename_answer = c.answer;
    form.RenameFile(Pane::kUpper);
    EXPECT_EQ(upper.descriptions.lines(), c.lines);
    EXPECT_EQ(runner.titles.size(), c.ran ? 1U : 0U);
    EXPECT_TRUE(area.Exists(up_dir, "FILE.ZIP"));
    EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
    EXPECT_EQ(upper.files.SelectedName(), "FILE.ZIP");
  }
}

TEST_F(TForm1Test, TheDescriptionEditorShowsTheEntryAndWritesItBack) {
  area.WriteFiles(up_dir, {"FILE.ZIP"});
  // The file holds one code page byte for each special letter, 0x81 and 0xE1. The literal is split
  // before the 'e', which would otherwise count as a further hex digit of the escape.
  area.WriteFilesBbs(up_dir, CrLf({"FILE.ZIP     Gr\x81\xE1"
                                   "e",
                                   "   +zweite Zeile"}));
  upper.files.SetDirectory(up_dir);
  Click(upper, "FILE.ZIP");
  // The closing line break ends the second line and does not begin an empty third one, as the
  // written entry below shows.
  boxes.editor_answers = {std::string("Neu: \u00e4\u00f6\u00fc\n\u00bd Zeile\n")};
  form.EditDescription(Pane::kUpper);
  ASSERT_EQ(boxes.editor_shown.size(), 1U);
  EXPECT_EQ(boxes.editor_shown[0].name, "FILE.ZIP");
  EXPECT_EQ(boxes.editor_shown[0].text, "Gr\u00fc\u00dfe\nzweite Zeile");
  EXPECT_EQ(boxes.editor_shown[0].problem, DescriptionProblem{});
  // The lines are stored in the code page, the first behind the name and the second behind the
  // prefix "   +". The editor itself gets and gives UTF-8 without either.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"),
            CrLf({"FILE.ZIP     Neu: \x84\x94\x81", "   +\xAB Zeile"}));
  EXPECT_EQ(upper.descriptions.lines(), (Lines{std::string(messages::kDescriptionWritten)}));
  // Reading the text for the editor and saving it are two separate commands, so the runner is not
  // occupied while the operator types.
  EXPECT_EQ(runner.titles, (Lines{"Beschreibung lesen", "Beschreibung speichern"}));
}

// A file that had no entry when it was clicked has one after the editor: a
// delete right after it removes that entry too, a move carries it along.
TEST_F(TForm1Test, ACommandAfterTheEditorSeesTheNewEntry) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "delete");
    area.WriteFiles(up_dir, {"NEW.ZIP"});
    area.WriteFilesBbs(up_dir, CrLf({"OLD.ZIP      stays"}));
    upper.files.SetDirectory(up_dir);
    lower.files.SetDirectory(down_dir);
    // At this click the file has no entry, so the lookup says that there is none. Using it after
    // the editor would leave the new entry behind.
    Click(upper, "NEW.ZIP");
    boxes.editor_answers = {std::string("fresh text")};
    form.EditDescription(Pane::kUpper);
    // The new entry is added after the existing ones, which stay as they were.
    ASSERT_EQ(area.Read(up_dir, "FILES.BBS"),
              CrLf({"OLD.ZIP      stays", "NEW.ZIP      fresh text"}));
    if (move) {
      form.DownMoveOnLMouseClick();
      EXPECT_EQ(area.Read(down_dir, "FILES.BBS"), CrLf({"NEW.ZIP      fresh text"}));
    } else {
      form.DelButtonOnLMouseClick();
    }
    EXPECT_FALSE(area.Exists(up_dir, "NEW.ZIP"));
    EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), CrLf({"OLD.ZIP      stays"}));
  }
}

TEST_F(TForm1Test, TheDescriptionEditorStaysOpenUntilTheTextCanBeWritten) {
  MakeUpperArea();
  const std::optional<std::string> bbs = area.Read(up_dir, "FILES.BBS");
  Click(upper, "FILE.ZIP");
  const std::string euro = "Preis 5 \u20ac";
  const std::string long_line = "ok\n" + std::string(256, 'x');
  // Two texts that are refused for different reasons, then Cancel, which gives three showings in
  // all.
  boxes.editor_answers = {euro, long_line, std::nullopt};
  form.EditDescription(Pane::kUpper);
  ASSERT_EQ(boxes.editor_shown.size(), 3U);
  EXPECT_EQ(boxes.editor_shown[1].text, euro) << "the refused text comes back to be put right";
  EXPECT_EQ(boxes.editor_shown[1].problem,
            (DescriptionProblem{DescriptionProblem::Kind::kCharacters, "\u20ac", 0, 0}));
  EXPECT_EQ(boxes.editor_shown[2].text, long_line);
  EXPECT_EQ(boxes.editor_shown[2].problem,
            (DescriptionProblem{DescriptionProblem::Kind::kLineTooLong, "", 2, 255}));
  // Cancelled at last: nothing written.
  EXPECT_EQ(area.Read(up_dir, "FILES.BBS"), bbs);
  // The refused texts were turned down before a saving command began, so just the reading has a
  // title.
  EXPECT_EQ(runner.titles, (Lines{"Beschreibung lesen"}));
}

TEST(DescriptionLinesTest, SplitsConvertsAndRefuses) {
  using Kind = DescriptionProblem::Kind;
  struct Case {
    std::string utf8;
    Lines lines;  // when accepted
    DescriptionProblem problem;
  };
  // A CR LF counts as one line break and breaks at the end are dropped, while an empty line in the
  // middle stays. Characters without a place in the code page are reported once each, in the order
  // in which they first appear: the text with two euro signs names one. Ctrl-Z is refused as well,
  // although it is a single byte.
  const Case cases[] = {
      {"", {""}, {}},
      {"eins", {"eins"}, {}},
      {"eins\r\nzwei\n\n", {"eins", "zwei"}, {}},
      {"eins\n\ndrei", {"eins", "", "drei"}, {}},
      {"\u00e4\u00df\u2591\ttab", {"\x84\xE1\xB0\ttab"}, {}},
      {std::string(255, 'x'), {std::string(255, 'x')}, {}},
      {"a \u20ac b \u2713 c \u20ac", {}, {Kind::kCharacters, "\u20ac\u2713", 0, 0}},
      {"ende\x1A"
       "danach",
       {},
       {Kind::kCharacters, "\x1A", 0, 0}},
      {"eins\n" + std::string(256, 'x'), {}, {Kind::kLineTooLong, "", 2, 255}},
      // A character past 255 columns counts as its one code page byte.
      {std::string(254, 'x') + "\u00e4", {std::string(254, 'x') + "\x84"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8.substr(0, 40));
    // A marker that has to survive a refusal: the lines are handed over when the whole text is
    // accepted and not filled in part by part.
    Lines lines{"untouched"};
    const DescriptionProblem problem = DescriptionLines(c.utf8, lines);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(lines, c.problem.kind == Kind::kNone ? c.lines : Lines{"untouched"});
  }
}

}  // namespace
}  // namespace dorventa::ui

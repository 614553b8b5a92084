/*
 * Runs the terminal program on temporary directories with scripted keys, then checks the screens
 * it drew, the files on disk and the state of its panes. A test queues its keys before the call
 * that takes them, because the fake terminal has nobody to wait for. A key queued with
 * TypeWhenShown is also a check: it is handed out only while the given text is on the screen. The
 * fixture sets the language to German, so the expected texts are German unless a test switches.
 */
#include "tui/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "catalog/messages.h"
#include "fake_terminal.h"
#include "journal/recorder.h"
#include "settings/settings_dialog.h"
#include "support/board_lock.h"
#include "test_area.h"
#include "tui/text.h"

namespace dorventa::tui {
namespace {

using dorventa::testing::CrLf;
using dorventa::testing::RdcRecord;
using dorventa::testing::TestArea;
using testing::FakeTerminal;
using Code = Key::Code;

// Descriptions start at offset 13: FILE.ZIP is 8 characters plus 5 blanks, OTHER.ZIP 9 plus 4.
constexpr const char* kUpperBbs = "FILE.ZIP     Sample text\r\n   +more\r\nOTHER.ZIP    other\r\n";

// The terminal program over two areas of a temporary directory, "left" with
// FILE.ZIP (entry with a continuation line, counter 7) and OTHER.ZIP (entry,
// counter 3), and an empty "right". The continuation prefix is "   +".
class TuiAppTest : public ::testing::Test {
 public:
  // The language is set before a test calls Start, so the first picture is already drawn in
  // German.
  TuiAppTest()
      : left(area.Dir("left")),
        right(area.Dir("right")),
        app(area.fs, area.settings, terminal, Services()) {
    SetLanguage(l10n::Language::kGerman);
    area.WriteFiles(left, {"FILE.ZIP", "OTHER.ZIP"});
    area.WriteFilesBbs(left, kUpperBbs);
    // The records stand in the opposite order to the catalogue's entries, so a counter taken by
    // position would give FILE.ZIP 3 instead of 7.
    area.WriteFilesRdc(left, {RdcRecord("OTHER.ZIP", 3), RdcRecord("FILE.ZIP", 7)});
    // Gives the left pane its "SUB/" row, which the cursor counts in the tests rely on.
    area.Dir("left/SUB");
  }

  AppServices Services() {
    AppServices services;
    // A fixed list keeps the drive list independent of the machine's mounts. The lambda captures
    // the fixture, which therefore has to outlive the program that gets it.
    services.volumes = [this] { return std::vector<std::string>{"/", area.root()}; };
    return services;
  }

  // Starts on the two areas, types `keys` and F10, and runs until it quits.
  int Run(std::initializer_list<Key> keys = {}) {
    // The keys carry no condition, so they are taken in order whatever the screen shows. Tests
    // that have to answer a box queue their keys themselves.
    app.Start(left, right);
    terminal.Type(keys);
    terminal.Type(Key::F(10));
    return app.Run();
  }
  std::optional<std::string> Read(const std::string& dir, const std::string& name) {
    return area.Read(dir, name);
  }

  // Members are built in the order they are declared: the area and the terminal come before the
  // app, whose constructor is handed both.
  TestArea area;
  std::string left;
  std::string right;
  FakeTerminal terminal{24, 80};
  TuiApp app;
};

// Cursor positions in the left pane: "..", "SUB/", FILE.ZIP, FILES.BBS, FILES.RDC, OTHER.ZIP.
const Key kDown = Key::Of(Code::kDown);
const Key kToFile[] = {kDown, kDown};

// Two downs pass "SUB/" and reach FILE.ZIP. The second line is expected as "more", without the "
// +" that marks it in the catalogue.
TEST_F(TuiAppTest, ShowsTheDescriptionAndCounterOfTheFileUnderTheCursor) {
  EXPECT_EQ(Run({kDown, kDown}), 0);
  EXPECT_TRUE(terminal.Shows("Sample text\nmore\n")) << terminal.Screen();
  EXPECT_TRUE(terminal.Shows("ReqDLCnt: 7")) << terminal.Screen();
  EXPECT_TRUE(terminal.Shows(left)) << terminal.Screen();
  EXPECT_TRUE(terminal.Shows(right)) << terminal.Screen();
}

TEST_F(TuiAppTest, F5CopiesTheFileUnderTheCursorAtOnce) {
  const auto before = Read(left, "FILES.BBS");
  EXPECT_EQ(Run({kDown, kDown, Key::F(5)}), 0);
  EXPECT_EQ(Read(right, "FILE.ZIP"), Read(left, "FILE.ZIP"));
  // The right area had no catalogue before. The copy creates one that holds just this entry,
  // continuation line included, and leaves OTHER.ZIP out.
  EXPECT_EQ(Read(right, "FILES.BBS"), "FILE.ZIP     Sample text\r\n   +more\r\n");
  EXPECT_EQ(Read(right, "FILES.RDC"), RdcRecord("FILE.ZIP", 7));
  EXPECT_EQ(Read(left, "FILES.BBS"), before);
  EXPECT_TRUE(terminal.Shows("Datei erfolgreich kopiert !")) << terminal.Screen();
  // The name alone would also match the left pane's row; the bar in front of it picks out the
  // right pane.
  EXPECT_TRUE(terminal.Shows("\u2502 FILE.ZIP")) << "the right pane lists the copy\n"
                                                 << terminal.Screen();
}

TEST_F(TuiAppTest, ARefusalIsShownInABoxWithTheWindowsText) {
  // The target has to exist before the copy, and its content is compared afterwards to show that
  // it was not overwritten.
  area.WriteFiles(right, {"FILE.ZIP"});
  const auto before = Read(right, "FILE.ZIP");
  app.Start(left, right);
  terminal.Type({kDown, kDown, Key::F(5)});
  // Enter closes the box. Without it F10 would go to the box and not to the panes.
  terminal.TypeWhenShown("Datei existiert im Zielverzeichnis bereits !", Key::Of(Code::kEnter));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(Read(right, "FILE.ZIP"), before);
  EXPECT_EQ(terminal.beeps(), 1);
  bool boxed = false;
  // The box is closed again by the end of the run, so the search goes through the screens
  // presented on the way instead of the last one.
  for (const std::string& screen : terminal.screens()) {
    boxed = boxed || screen.find("\u250C\u2500 Fehler ") != std::string::npos;
  }
  EXPECT_TRUE(boxed);
}

TEST(SuccessLineTest, TellsOutcomesFromRefusals) {
  namespace messages = catalog::messages;
  // The explicit std::string conversions give the braced list a single element type, without which
  // the loop does not compile.
  for (const std::string& done :
       {std::string(messages::kCopied), std::string(messages::kDeletedBoth),
        std::string(messages::kStopped), messages::BatchMoved(3), messages::BatchDeleted(1)}) {
    EXPECT_TRUE(IsSuccessLine(done)) << done;
  }
  // "3 Dateien" starts like the message of a finished batch but lacks its ending, so a leading
  // count alone must not pass as success.
  for (const std::string& refused :
       {std::string(messages::kTargetExists), std::string(messages::kBatchFailed),
        messages::BatchFileFailed("A.ZIP", messages::kFileReadOnly), std::string("3 Dateien")}) {
    EXPECT_FALSE(IsSuccessLine(refused)) << refused;
  }
}

// After Insert the cursor stands on FILES.BBS, so two more downs pass FILES.RDC and reach
// OTHER.ZIP.
TEST_F(TuiAppTest, F6MovesTheMarkedFiles) {
  // Insert marks FILE.ZIP and moves on; Space marks OTHER.ZIP.
  EXPECT_EQ(Run({kDown, kDown, Key::Of(Code::kInsert), kDown, kDown, Key::Char(' '), Key::F(6)}),
            0);
  EXPECT_FALSE(area.Exists(left, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(left, "OTHER.ZIP"));
  EXPECT_TRUE(area.Exists(right, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(right, "OTHER.ZIP"));
  // With both entries moved, the right catalogue equals the old left one byte for byte, order and
  // line ends included.
  EXPECT_EQ(Read(right, "FILES.BBS"), kUpperBbs);
  // The left catalogue is expected to remain as a file without the two entries; the dereference
  // relies on it still being there.
  EXPECT_EQ(Read(left, "FILES.BBS")->find(".ZIP"), std::string::npos);
  EXPECT_TRUE(terminal.Shows("2 Dateien erfolgreich verschoben !")) << terminal.Screen();
}

// The journal in the test's own folder for as long as it lives.
struct TuiJournal {
  // The path is set by a free function and not per app, so the destructor clears it again, also
  // when a failed assertion leaves the test early. Otherwise later tests would inherit it.
  explicit TuiJournal(const std::string& dir) { journal::SetJournalPath(dir + "/journal"); }
  ~TuiJournal() { journal::SetJournalPath({}); }
};

TEST_F(TuiAppTest, CtrlZTakesAMoveBack) {
  const TuiJournal journal_dir(area.Dir("state"));
  // The journal path is set before the run, ahead of the move that Ctrl-Z is to take back.
  EXPECT_EQ(Run({kDown, kDown, Key::F(6), Key::Ctrl('z')}), 0);
  EXPECT_TRUE(area.Exists(left, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(right, "FILE.ZIP"));
  EXPECT_TRUE(terminal.Shows("R\u00fcckg\u00e4ngig gemacht: Verschieben FILE.ZIP"))
      << terminal.Screen();
}

TEST_F(TuiAppTest, CtrlYDoesItAgain) {
  const TuiJournal journal_dir(area.Dir("state"));
  // Move, undo and redo in one run have to end in the same place as the move alone.
  EXPECT_EQ(Run({kDown, kDown, Key::F(6), Key::Ctrl('z'), Key::Ctrl('y')}), 0);
  EXPECT_FALSE(area.Exists(left, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(right, "FILE.ZIP"));
  EXPECT_TRUE(terminal.Shows("Wiederholt: Verschieben FILE.ZIP")) << terminal.Screen();
}

TEST_F(TuiAppTest, DeleteAsksOnceNamingTheFile) {
  struct Answer {
    Key key;
    bool deleted;
  };
  // Enter counts as a yes here, just like j and y.
  const Answer answers[] = {{Key::Char('j'), true},
                            {Key::Char('y'), true},
                            {Key::Of(Code::kEnter), true},
                            {Key::Char('n'), false},
                            {Key::Of(Code::kEscape), false}};
  for (const Answer& answer : answers) {
    // Three of the five answers delete the file, so each answer gets an area, a terminal and a
    // program of its own.
    TestArea fresh;
    const std::string dir = fresh.Dir("left");
    fresh.WriteFiles(dir, {"FILE.ZIP"});
    fresh.WriteFilesBbs(dir, "FILE.ZIP     Sample text\r\n");
    FakeTerminal screen;
    TuiApp tui(fresh.fs, fresh.settings, screen, Services());
    tui.Start(dir, fresh.Dir("right"));
    // One down is enough here: this area has no subdirectory, so FILE.ZIP comes right after "..".
    screen.Type({kDown, Key::F(8)});
    screen.TypeWhenShown("Datei löschen: FILE.ZIP in " + dir, answer.key);
    screen.Type(Key::F(10));
    ASSERT_EQ(tui.Run(), 0);
    EXPECT_TRUE(screen.screens().size() > 2);
    EXPECT_EQ(fresh.Exists(dir, "FILE.ZIP"), !answer.deleted);
    // An untouched entry is found at offset 0, the start of the catalogue. After the deletion the
    // catalogue is still read, now without the name.
    EXPECT_EQ(fresh.Read(dir, "FILES.BBS")->find("FILE.ZIP"),
              answer.deleted ? std::string::npos : 0);
  }
}

TEST_F(TuiAppTest, DeletingMarkedFilesAsksOnceNamingThemAll) {
  app.Start(left, right);
  // Space moves the cursor on as Insert does: from FILE.ZIP to FILES.BBS, then two downs to
  // OTHER.ZIP. If it stayed put, the second mark would land on FILES.RDC.
  terminal.Type({kDown, kDown, Key::Char(' '), kDown, kDown, Key::Char(' '), Key::F(8)});
  terminal.TypeWhenShown("2 Dateien in " + left + " l\u00f6schen:", Key::Char('y'));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  bool named = false;
  for (const std::string& screen : terminal.screens()) {
    // Both names and the question have to stand on the same screen, which shows that one box asks
    // for the whole batch.
    named = named || (screen.find("   FILE.ZIP") != std::string::npos &&
                      screen.find("   OTHER.ZIP") != std::string::npos &&
                      screen.find("Sind Sie sich sicher ?") != std::string::npos);
  }
  EXPECT_TRUE(named);
  EXPECT_FALSE(area.Exists(left, "FILE.ZIP"));
  EXPECT_FALSE(area.Exists(left, "OTHER.ZIP"));
  EXPECT_TRUE(terminal.Shows("2 Dateien gel\u00f6scht")) << terminal.Screen();
}

TEST_F(TuiAppTest, F2RenamesWithTheEntry) {
  app.Start(left, right);
  terminal.Type({kDown, kDown, Key::F(2)});
  terminal.TypeWhenShown("Neuer Name f\u00fcr FILE.ZIP", Key::Of(Code::kEnd));
  // The field starts with the old name. FILE.ZIP has eight characters, so eight backspaces from
  // the end empty it.
  for (int i = 0; i < 8; ++i) terminal.Type(Key::Of(Code::kBackspace));
  terminal.TypeText("GAME.ZIP");
  terminal.Type({Key::Of(Code::kEnter), Key::F(10)});
  EXPECT_EQ(app.Run(), 0);
  EXPECT_FALSE(area.Exists(left, "FILE.ZIP"));
  EXPECT_TRUE(area.Exists(left, "GAME.ZIP"));
  EXPECT_EQ(Read(left, "FILES.BBS"),
            "GAME.ZIP     Sample text\r\n   +more\r\nOTHER.ZIP    other\r\n");
  // In name order GAME.ZIP belongs below FILES.RDC while FILE.ZIP stood above FILES.BBS, so the
  // cursor has to follow the file and not stay on its row.
  EXPECT_EQ(app.pane(ui::Pane::kUpper).CursorEntry()->name, "GAME.ZIP");
}

TEST_F(TuiAppTest, F4EditsTheDescriptionAndRefusesWhatCodePage850Lacks) {
  app.Start(left, right);
  terminal.Type({kDown, kDown, Key::F(4)});
  terminal.TypeWhenShown("Beschreibung von FILE.ZIP:", Key::Of(Code::kEnd));
  terminal.TypeText(" \u20ac");  // the euro sign: not in code page 850
  // Inside the editor F2 saves; it renames only in the panes.
  terminal.Type(Key::F(2));
  // The editor comes back with the text; the cursor at its start.
  terminal.TypeWhenShown("Diese Zeichen gibt es in Codepage 850 nicht: \u20ac",
                         Key::Of(Code::kEnd));
  // Removes just the euro sign. The blank typed before it stays, which gives "Sample text " plus
  // the new letter.
  terminal.Type(Key::Of(Code::kBackspace));
  terminal.TypeText("\u00e4");
  terminal.Type({Key::F(2), Key::F(10)});
  EXPECT_EQ(app.Run(), 0);
  // The umlaut is stored as the single byte 0x84 of code page 850, and the continuation line is
  // written back with its prefix.
  EXPECT_EQ(Read(left, "FILES.BBS"),
            "FILE.ZIP     Sample text \x84\r\n   +more\r\nOTHER.ZIP    other\r\n");
  EXPECT_TRUE(terminal.Shows("Beschreibung erfolgreich gespeichert !")) << terminal.Screen();
}

TEST_F(TuiAppTest, EnterOpensADirectoryAndBackspaceGoesBackToIt) {
  app.Start(left, right);
  terminal.Type({kDown, Key::Of(Code::kEnter)});
  terminal.TypeWhenShown(left + "/SUB", Key::Of(Code::kBackspace));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.pane(ui::Pane::kUpper).directory(), left);
  // The cursor returns to the directory just left. The entry's name has no slash; that belongs to
  // the pane's display.
  EXPECT_EQ(app.pane(ui::Pane::kUpper).CursorEntry()->name, "SUB");
}

TEST_F(TuiAppTest, QuickSearchMovesToTheFirstNameBeginningWithTheLetters) {
  // The "o" finds OTHER.ZIP despite the different case. "ox" matches nothing, so the "x" beeps and
  // leaves the cursor alone, and Enter ends the search.
  EXPECT_EQ(Run({Key::Char('/'), Key::Char('o'), Key::Char('x'), Key::Of(Code::kEnter)}), 0);
  EXPECT_EQ(app.pane(ui::Pane::kUpper).CursorEntry()->name, "OTHER.ZIP");
  EXPECT_EQ(terminal.beeps(), 1) << "no name begins with \"ox\"";
  EXPECT_FALSE(app.search());
  EXPECT_TRUE(terminal.Shows("ReqDLCnt: 3")) << terminal.Screen();
}

TEST_F(TuiAppTest, TabSwitchesPanesAndCommandsGoToTheOtherOne) {
  area.WriteFiles(right, {"R.TXT"});
  // The right pane lists ".." and R.TXT, so one down after Tab reaches the file. F5 then copies to
  // the left, the pane that is not active.
  EXPECT_EQ(Run({Key::Of(Code::kTab), kDown, Key::F(5)}), 0);
  EXPECT_TRUE(area.Exists(left, "R.TXT"));
  EXPECT_EQ(app.active(), ui::Pane::kLower);
}

TEST_F(TuiAppTest, MouseClickSelectsAndADoubleClickOpens) {
  app.Start(left, right);
  // Row 1 is "..", row 2 "SUB/", row 3 FILE.ZIP; the right pane starts at column 40.
  terminal.Type({Key::Click(3, 5)});
  // The counter 7 belongs to FILE.ZIP, so seeing it proves the first click before the double
  // click, marked by the true, opens "SUB/".
  terminal.TypeWhenShown("ReqDLCnt: 7", Key::Click(2, 5, true));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.pane(ui::Pane::kUpper).directory(), left + "/SUB");
}

TEST_F(TuiAppTest, AltF1ChoosesAVolumeFromTheDriveList) {
  app.Start(left, right);
  terminal.Type(Key::AltF(1));
  // The list holds "/" first and the area's root second, so one down selects the root.
  terminal.TypeWhenShown(area.root(), kDown);
  terminal.Type({Key::Of(Code::kEnter), Key::F(10)});
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(app.pane(ui::Pane::kUpper).directory(), area.root());
  EXPECT_EQ(app.pane(ui::Pane::kUpper).volume(), area.root());
}

TEST_F(TuiAppTest, FitsEightyByTwentyFourAndFollowsAResize) {
  FakeTerminal large(40, 120);
  TuiApp tui(area.fs, area.settings, large, Services());
  tui.Start(left, right);
  large.Type(kDown);
  // The first down lands on "SUB/", a directory, for which "n/a" stands in place of a counter.
  large.TypeWhenShown("ReqDLCnt: n/a", kDown);
  // Resize acts at once while the queued keys wait for Run. The program has thus started at 120
  // columns but takes both downs at 80.
  large.Resize(24, 80);
  large.Type(Key::F(10));
  ASSERT_EQ(tui.Run(), 0);
  const std::vector<std::string> lines = large.ScreenLines();
  // The checks below index into the lines, so a wrong count has to end the test here.
  ASSERT_EQ(lines.size(), 24u);
  // The key bar takes 79 of the 80 columns, so a label longer by two characters would no longer
  // fit.
  EXPECT_EQ(
      lines.back(),
      "F2Umbenennen F4Beschreibung F5Kopieren F6Verschieben F8L\u00f6schen F9Pr\u00fcfen F10Ende");
  EXPECT_EQ(lines[0].substr(0, left.size()).size(), left.size());
  EXPECT_TRUE(large.Shows("Sample text")) << large.Screen();
  EXPECT_TRUE(large.Shows("ReqDLCnt: 7")) << large.Screen();
  // Width counts columns and not bytes; a byte count would charge each umlaut twice.
  for (const std::string& line : lines) EXPECT_LE(Width(line), 80u) << line;
}

TEST_F(TuiAppTest, F1ShowsTheKeysInABoxThatFitsEightyColumns) {
  app.Start(left, right);
  terminal.Type(Key::F(1));
  terminal.TypeWhenShown("Strg-R: neu einlesen", Key::Of(Code::kEnter));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  for (const std::string& screen : terminal.screens()) {
    // Other screens are skipped. The Enter queued on "Strg-R" is handed out only once that text is
    // shown, so the checks do meet the box.
    if (screen.find("Strg-R") == std::string::npos) continue;
    // Every line of the box whole: none wrapped in the middle of a key's name.
    EXPECT_NE(screen.find("Alt-F1, Alt-F2: Laufwerk der linken, rechten H\u00e4lfte"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("Einfg, Leertaste: markieren; *: Marken umkehren; /: Schnellsuche"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("F10 oder q: Ende"), std::string::npos) << screen;
  }
}

TEST_F(TuiAppTest, EnglishTextsFitToo) {
  SetLanguage(l10n::Language::kEnglish);
  EXPECT_EQ(Run({kDown, kDown, Key::F(5)}), 0);
  // The language outlives the test, so it is put back. The screen lines read below were drawn
  // before this.
  SetLanguage(l10n::Language::kGerman);
  const std::vector<std::string> lines = terminal.ScreenLines();
  // 45 is the length of the five labels with the blanks between them.
  EXPECT_EQ(lines.back().substr(0, 45), "F2Rename F4Description F5Copy F6Move F8Delete");
  EXPECT_TRUE(terminal.Shows("File copied successfully !")) << terminal.Screen();
}

TEST_F(TuiAppTest, AWaitForALockedCatalogueIsShownAndEscCallsItOff) {
  // The catalogue has to exist to be locked, so an empty one is written first.
  area.WriteFilesBbs(right, "");
  const auto before = Read(right, "FILES.BBS");
  dorventa::testing::BoardLock board(right + "/FILES.BBS");
  ASSERT_TRUE(board.locked());
  // Five minutes is far longer than the test should run, so the wait ends through Esc and not by
  // running out.
  area.fs.SetLockWait(std::chrono::minutes(5));
  app.Start(left, right);
  terminal.Type({kDown, kDown, Key::F(5)});
  terminal.TypeWhenShown("Warte auf FILES.BBS \u2026", Key::Of(Code::kEscape));
  terminal.Type(Key::F(10));
  EXPECT_EQ(app.Run(), 0);
  // Calling off the wait must leave neither the copied file nor a changed catalogue behind.
  EXPECT_FALSE(area.Exists(right, "FILE.ZIP"));
  EXPECT_EQ(Read(right, "FILES.BBS"), before);
  EXPECT_TRUE(terminal.Shows("Abgebrochen, nichts ver\u00e4ndert !")) << terminal.Screen();
}

TEST_F(TuiAppTest, AnErrorNoCommandReportsEndsTheRunWithTheBox) {
  app.Start(left, right);
  // Set after Start, so the program opens its panes without the fault. The hook returns the error
  // number to fail with, and 0 lets the operation through.
  area.fs.SetFaultHook([](platform::FsOp op, const std::string& path) {
    return op == platform::FsOp::Read && path.ends_with("FILES.BBS") ? EIO : 0;
  });
  terminal.Type({kDown, kDown});
  terminal.TypeWhenShown("Exception occured", Key::Of(Code::kEnter));
  // No F10 is queued: once Enter closes the box, the run has to end by itself.
  EXPECT_EQ(app.Run(), kFatalStatus);
  EXPECT_NE(app.fatal_text().find("Das Programm wird beendet."), std::string::npos);
  EXPECT_TRUE(terminal.screens().size() > 1);
}

TEST_F(TuiAppTest, FirstStartAsksForTheSettingsWithTheWindowsRules) {
  // Removing the settings file is what makes this a first start. The keys are queued before Start
  // because Start itself runs the form.
  ASSERT_EQ(::unlink(area.settings_path().c_str()), 0);
  // OK with nothing typed: the prefix rule refuses; then valid entries.
  terminal.TypeWhenShown("Konfiguration", Key::Of(Code::kEnter));
  // The refusal needs no key of its own: the "|" handed out while it is shown already goes into
  // the first field.
  terminal.TypeWhenShown(std::string(settings::RejectionText(settings::EntryRule::kPrefixNotEmpty,
                                                             settings::InitialEntries()))
                             .substr(0, 20),
                         Key::Char('|'));
  // One backspace leaves a directory field empty, so that the stored directories equal the typed
  // paths.
  terminal.Type({Key::Of(Code::kTab), Key::Char('3'), Key::Char('1'), Key::Of(Code::kTab),
                 Key::Of(Code::kBackspace)});
  terminal.TypeText(left);
  terminal.Type({Key::Of(Code::kTab), Key::Of(Code::kBackspace)});
  terminal.TypeText(right);
  // Esc is no way out at the first start: the form comes back.
  terminal.Type(Key::Of(Code::kEscape));
  // The entries survive the Esc, so Enter alone now confirms them.
  terminal.TypeWhenShown("Konfiguration", Key::Of(Code::kEnter));
  terminal.TypeWhenShown("Dieses Programm darf frei kopiert werden.", Key::Of(Code::kEnter));
  terminal.Type(Key::F(10));
  app.Start(std::nullopt, std::nullopt);
  // Looked at before Run, which presents further screens and adds them to the list this refers
  // into.
  const std::string& form = terminal.screens().front();
  // A button that is off is drawn without its brackets; when on, it reads "[ Abbruch ]".
  EXPECT_NE(form.find("[ OK ]    Abbruch  "), std::string::npos) << "\"Abbruch\" is off\n" << form;
  EXPECT_EQ(app.Run(), 0);
  const settings::Settings stored = area.settings.LoadSettings();
  EXPECT_EQ(stored.LongDescChar, '|');
  EXPECT_EQ(stored.SpaceCount, 31);
  EXPECT_EQ(stored.StartDir1, left);
  EXPECT_EQ(stored.StartDir2, right);
  // Start was given no directories, so both panes must have taken theirs from the settings just
  // stored.
  EXPECT_EQ(app.pane(ui::Pane::kUpper).directory(), left);
  EXPECT_EQ(app.pane(ui::Pane::kLower).directory(), right);
}

TEST_F(TuiAppTest, F9ChecksTheAreaAndRepairsWhatTheOperatorSaysYesTo) {
  // A file without a catalogue entry is what the check is meant to find.
  area.WriteFiles(left, {"NEW.ZIP"});
  app.Start(left, right);
  terminal.Type(Key::F(9));
  terminal.TypeWhenShown("NEW.ZIP", Key::Char('1'));
  // The "n" is no refusal but the first letter of the description: with the "eu" that follows it
  // makes the "neu" expected at the end.
  terminal.TypeWhenShown("FILE_ID.DIZ", Key::Char('n'));
  terminal.TypeText("eu");
  terminal.Type(Key::Of(Code::kEnter));
  terminal.TypeWhenShown("[ OK ]  [ Abbruch ]", Key::Char('j'));
  terminal.Type({Key::Of(Code::kEscape), Key::F(10)});
  EXPECT_EQ(app.Run(), 0);
  // The repair appends the entry and pads the name to the common offset: 7 characters plus 6
  // blanks make 13.
  EXPECT_EQ(Read(left, "FILES.BBS"), std::string(kUpperBbs) + "NEW.ZIP      neu\r\n");
}

}  // namespace
}  // namespace dorventa::tui

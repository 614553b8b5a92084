// The commands on several files, their keys and context menu, the rename and
// description dialogs, and the runner that keeps the window alive while a
// command works: all driven through the real widgets.

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <thread>

#include "catalog/messages.h"
#include "gui_support.h"
#include "journal/recorder.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "ui/qt/command_runner.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/file_list_box.h"

using dorventa::guitest::Area;
using dorventa::guitest::Click;
using dorventa::guitest::ClickRow;
using dorventa::guitest::CrLf;
using dorventa::guitest::Exists;
using dorventa::guitest::Find;
using dorventa::guitest::kPatienceMs;
using dorventa::guitest::ModalDriver;
using dorventa::guitest::RdcRecord;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::RowOf;
using dorventa::guitest::TypeText;
using dorventa::guitest::WindowFixture;
using dorventa::guitest::WriteBytes;
using namespace dorventa::ui::qt;
namespace platform = dorventa::platform;
namespace messages = dorventa::catalog::messages;

namespace {

// Drives the real window over two directories, the upper and the lower area, with clicks, keys and
// dialog answers, then checks both the widgets and the bytes left on disk. Before each test a
// fresh area of kFiles numbered files with matching lists is written and a window opened on it.
// The runner tests put a plain widget and a runner of their own beside that window, so they check
// threads, progress and errors alone. Commands work beside the event loop, so their effects are
// awaited with the QTRY macros, and dialog answers are queued in a ModalDriver before the key
// press that needs them.
constexpr int kFiles = 50;

// The number is padded to two digits, so 7 gives F07.ZIP and F02 sorts before F10. The tests rely
// on this: row i of the upper list is file i, as long as kFiles stays within 100.
QString FileName(int i) {
  return QStringLiteral("F%1.ZIP").arg(i, 2, 10, QLatin1Char('0'));
}

// Gives a braced list a type that QCOMPARE can compare. The call's parentheses also keep the
// commas of the list from splitting the macro's arguments.
std::vector<std::string> Texts(std::initializer_list<std::string> lines) {
  return lines;
}

}  // namespace

// QtTest runs each private slot as a test, except init() and cleanup(), which it calls before and
// after each one. No test therefore sees files moved or deleted by another.
class FileCommandsTest : public QObject, public WindowFixture {
  Q_OBJECT

  void ClickWith(FileListBox* files, int row, Qt::KeyboardModifiers modifiers) {
    const QModelIndex index = files->model()->index(row, 0);
    // A row out of view has a rectangle outside the viewport, so the click would miss it.
    // Scrolling must come before visualRect(), which gives the row's place after the scroll.
    files->scrollTo(index);
    // Item views take mouse events through their viewport, and visualRect() is in viewport
    // coordinates, so the click goes there and not to the list itself.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, modifiers,
                      files->visualRect(index).center());
  }

 private slots:
  // The upper area holds F00.ZIP ... F49.ZIP, each with an entry and a record.
  void init() {
    area_ = std::make_unique<Area>();
    std::string bbs;
    std::string rdc;
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = FileName(i).toStdString();
      WriteBytes(Upper(FileName(i)), "data of " + name);
      // File 7 gets the line "F07.ZIP", six spaces, "Datei 7" and CR LF. Later tests look for
      // exactly this spacing in the list.
      bbs += CrLf({name + "      Datei " + std::to_string(i)});
      // The record carries the file's own number, which the counter field shows when the file is
      // selected. That lets a test tell from the counter whose record was read.
      rdc += RdcRecord(name, i);
    }
    WriteBytes(Upper("FILES.BBS"), bbs);
    WriteBytes(Upper("FILES.RDC"), rdc);
    area_->WriteFiles(area_->lower(), {"LOWER.ZIP"});
    area_->StoreSettings();
    // The window opens last, when files, lists and settings are all in place. If this check fails,
    // QtTest skips the test function and goes on with the next one.
    QVERIFY(OpenWindow());
  }
  void cleanup() { CloseWindow(); }

  // Moving through a list by clicks and keys reads the directory's names
  // once, however many files it shows on the way (lists under another case
  // than their own are found only by reading the names); any other key, and
  // the next move reads them anew.
  void browsingReadsTheNamesOnce() {
    // The window is closed while the lists change case on disk and opened again afterwards, so
    // that it meets them under their lower-case names from the start.
    window_.reset();
    QVERIFY(::rename(Upper("FILES.BBS").c_str(), Upper("files.bbs").c_str()) == 0);
    QVERIFY(::rename(Upper("FILES.RDC").c_str(), Upper("files.rdc").c_str()) == 0);
    QVERIFY(OpenWindow());
    FileListBox* files = Files(true);
    // The hook holds its own share of the count, so the number stays valid for as long as the hook
    // is installed, even if a failed check leaves this function early.
    auto listings = std::make_shared<int>(0);
    // Installed after the window has opened, so the listings made while opening are not counted.
    // Returning 0 lets the operation go on as usual.
    area_->fs.SetFaultHook([listings](platform::FsOp op, const std::string&) {
      if (op == platform::FsOp::List) ++*listings;
      return 0;
    });
    QVERIFY(ClickFile(true, FileName(0)));
    QCOMPARE(Counter(true)->text(), QString("0"));
    for (int i = 1; i <= 5; ++i) {
      QTest::keyClick(files, Qt::Key_Down);
      QCOMPARE(files->SelectedName().value_or(""), FileName(i).toStdString());
      QCOMPARE(Counter(true)->text(), QString::number(i));
    }
    QVERIFY(ClickFile(true, FileName(10)));
    QCOMPARE(Counter(true)->text(), QString("10"));
    // Seven files have been shown by now, F00 to F05 and F10, by clicks and by arrow keys, for a
    // single listing.
    QCOMPARE(*listings, 1);
    // Escape ends the run of moves. The step up from F10 then shows F09 and costs the second
    // listing.
    QTest::keyClick(files, Qt::Key_Escape);
    QTest::keyClick(files, Qt::Key_Up);
    QCOMPARE(Counter(true)->text(), QString("9"));
    QCOMPARE(*listings, 2);
    area_->fs.SetFaultHook(nullptr);
  }

  // -------------------------------------------------------------------------
  // The runner

  void runnerShowsProgressBesideTheEventLoopAndStops() {
    QWidget owner;
    owner.show();
    QtCommandRunner runner(&owner);
    runner.SetShowDelay(std::chrono::milliseconds(20));
    // The work asks the window's thread for a turn of its event loop and waits
    // for it: the turn comes only if the event loop runs while the work does.
    std::promise<std::thread::id> turn_taken;
    std::future<std::thread::id> turn = turn_taken.get_future();
    bool loop_ran = false;
    QString files_text;
    bool files_visible = false;
    int bar = -1;
    connect(&runner, &QtCommandRunner::progressShown, [&](ProgressBox* box) {
      // Once the numbers have moved on, the operator reads them and stops.
      auto* look = new QTimer(box);
      // Looks every 10 ms until the bar has left zero. The texts and the visibility are copied
      // before the stop is pressed, because the dialog is gone once Run() has returned. With the
      // box as context, the connection ends together with it.
      connect(look, &QTimer::timeout, box, [&, box, look] {
        bar = box->findChild<QProgressBar*>("ProgressBar")->value();
        if (bar <= 0) return;
        look->stop();
        files_text = box->findChild<QLabel*>("ProgressFiles")->text();
        files_visible = box->findChild<QLabel*>("ProgressFiles")->isVisible();
        Click(box->findChild<QPushButton*>("StopButton"));
      });
      look->start(10);
    });
    QSignalSpy shown(&runner, &QtCommandRunner::progressShown);
    const std::thread::id gui_thread = std::this_thread::get_id();
    std::thread::id work_thread;
    const auto patience = std::chrono::milliseconds(kPatienceMs);
    // Bounds the loop in the work. If the stop never arrives, the loop ends by itself,
    // ThrowIfStopped() does not throw, Run() returns normally and QFAIL reports it instead of the
    // test hanging.
    const auto give_up = std::chrono::steady_clock::now() + patience;
    try {
      runner.Run("Kopieren", [&](platform::Progress& progress) {
        work_thread = std::this_thread::get_id();
        // A million units at 100 per step of at least 1 ms need ten seconds or more, so the bar is
        // still on its way when the stop is pressed. One FileDone() out of three gives the "1 von
        // 3" checked below.
        progress.Start(1000000, 3);
        progress.FileDone();
        // A queued call is only posted here. It runs in the thread that owns the widget, once that
        // thread's event loop gets to it.
        QMetaObject::invokeMethod(
            &owner, [&] { turn_taken.set_value(std::this_thread::get_id()); },
            Qt::QueuedConnection);
        loop_ran = turn.wait_for(patience) == std::future_status::ready;
        while (!progress.StopRequested() && std::chrono::steady_clock::now() < give_up) {
          progress.Advance(100);
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Turns the stop request into an IoError with kErrorStopped. Run() raises it again in the
        // calling thread, where the catch below receives it.
        platform::ThrowIfStopped(&progress, "copy", "/x");
      });
      QFAIL("the stop did not reach the work");
    } catch (const platform::IoError& error) {
      QCOMPARE(error.error_number(), platform::kErrorStopped);
    }
    QCOMPARE(shown.count(), 1);
    QVERIFY(bar > 0);
    QVERIFY(files_visible);
    QCOMPARE(files_text, QStringLiteral("Dateien: 1 von 3"));
    // Has to come before turn.get(): a failed check returns from the test, whereas get() on a
    // promise never fulfilled would block for good.
    QVERIFY2(loop_ran, "the event loop ran while the work did");
    QVERIFY(turn.get() == gui_thread);
    QVERIFY(work_thread != gui_thread);
    QVERIFY(!runner.running());
    // The progress dialog must be gone when Run() comes back, even though the command ended by an
    // exception.
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
  }

  void runnerOfAShortCommandShowsNothingAndRaisesItsErrorHere() {
    QWidget owner;
    owner.show();
    QtCommandRunner runner(&owner);
    // Short against the delay however busy the machine is.
    runner.SetShowDelay(std::chrono::milliseconds(kPatienceMs));
    QSignalSpy shown(&runner, &QtCommandRunner::progressShown);
    bool ran = false;
    // Run() returns only after the work is over, so the work may write to a plain local by
    // reference and the caller may read it straight afterwards.
    runner.Run("Kopieren", [&](platform::Progress&) { ran = true; });
    QVERIFY(ran);
    try {
      runner.Run("L\u00f6schen",
                 [](platform::Progress&) { throw platform::IoError("remove", "/y", EIO); });
      QFAIL("the work's error was lost");
    } catch (const platform::IoError& error) {
      // The error arrives with its type, number and path intact, although it was thrown inside the
      // work.
      QCOMPARE(error.error_number(), EIO);
      QCOMPARE(error.path(), std::string("/y"));
    }
    QCOMPARE(shown.count(), 0);
    QVERIFY(!runner.running());
  }

  void runnerHoldsBackInputToTheWindowWhileItWorks() {
    QWidget owner;
    auto* button = new QPushButton("Info", &owner);
    button->resize(80, 30);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner, kPatienceMs));
    QSignalSpy clicked(button, &QPushButton::clicked);
    QtCommandRunner runner(&owner);
    std::atomic<bool> release{false};
    // A zero timer fires at the next turn of the event loop. Nothing turns the loop before Run()
    // does, so the click, the key and the close all fall into the time the command works.
    QTimer::singleShot(0, [&] {
      Click(button);
      QTest::keyClick(button, Qt::Key_Space);
      owner.close();
      release = true;
    });
    // The work ends only when the timer above has set the flag, so Run() must keep the event loop
    // turning or this would never finish. The flag is atomic because two threads share it.
    runner.Run("Kopieren", [&](platform::Progress&) {
      while (!release) std::this_thread::yield();
    });
    QCOMPARE(clicked.count(), 0);
    QVERIFY2(owner.isVisible(), "the window stays while its command runs");
    // The same click counts once the command is over. This shows that input comes back, and that
    // the zero above was not due to a click that missed the button.
    Click(button);
    QCOMPARE(clicked.count(), 1);
  }

  // -------------------------------------------------------------------------
  // Several files

  void fiftySelectedFilesMoveWithF6InOneCommand() {
    FileListBox* files = Files(true);
    // Without a delay the dialog is shown even for a quick move. The spy can then count it: one
    // showing for fifty files means one command, not one per file.
    window_->runner().SetShowDelay(std::chrono::milliseconds(0));
    QSignalSpy shown(&window_->runner(), &QtCommandRunner::progressShown);
    ClickRow(*files, 0);
    ClickWith(files, kFiles - 1, Qt::ShiftModifier);
    QCOMPARE(static_cast<int>(files->SelectedNames().size()), kFiles);
    // The pane shows the current file, the last one clicked.
    QCOMPARE(Lines(true)->lines(), Texts({"Datei 49"}));
    QTest::keyClick(files, Qt::Key_F6);
    QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), 2, kPatienceMs);  // the two lists stay
    // The fifty files that moved, LOWER.ZIP, and the two lists that the lower area did not have
    // before: 53 rows.
    QCOMPARE(Files(false)->model()->rowCount(), kFiles + 3);
    QCOMPARE(shown.count(), 1);
    for (int i : {0, 17, kFiles - 1}) {
      QVERIFY(!Exists(Upper(FileName(i))));
      QCOMPARE(ReadBytes(Lower(FileName(i))), "data of " + FileName(i).toStdString());
    }
    const std::string lower_bbs = *ReadBytes(Lower("FILES.BBS"));
    QVERIFY(lower_bbs.find("F17.ZIP      Datei 17\r\n") != std::string::npos);
    // The record list is emptied but not removed. ReadBytes() returns an optional, so an empty
    // string differs from a file that is missing.
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), std::string());
    QCOMPARE(Lines(true)->lines(), Texts({messages::BatchMoved(kFiles)}));
    QCOMPARE(Lines(false)->lines(), Texts({messages::BatchMoved(kFiles)}));
  }

  void stopInTheWindowsProgressDialogLeavesBothAreasAsTheyWere() {
    FileListBox* files = Files(true);
    // Both lists are kept as bytes, so the later comparison would notice a rewrite with the same
    // entries in another form.
    const std::optional<std::string> bbs = ReadBytes(Upper("FILES.BBS"));
    const std::optional<std::string> rdc = ReadBytes(Upper("FILES.RDC"));
    // The command's file operations wait until the operator has pressed
    // "Abbrechen" in the progress dialog.
    std::atomic<bool> hold{false};
    area_->fs.SetFaultHook([&hold](platform::FsOp, const std::string&) {
      while (hold) std::this_thread::yield();
      return 0;
    });
    // The dialog has to appear, since its handler is the only thing that lets the held operations
    // go. It presses stop first and releases them second, so the request is already there when the
    // first one proceeds.
    window_->runner().SetShowDelay(std::chrono::milliseconds(0));
    connect(&window_->runner(), &QtCommandRunner::progressShown, this, [&hold](ProgressBox* box) {
      Click(box->findChild<QPushButton*>("StopButton"));
      hold = false;
    });
    ClickRow(*files, 0);
    ClickWith(files, 9, Qt::ShiftModifier);
    // Raised only after the selection is made. Selecting files reads the area through the same
    // hook, and a wait at that point would hold up the test before F6 could be pressed.
    hold = true;
    QTest::keyClick(files, Qt::Key_F6);
    QTRY_COMPARE_WITH_TIMEOUT(Lines(true)->lines(), Texts({std::string(messages::kStopped)}),
                              kPatienceMs);
    area_->fs.SetFaultHook(nullptr);
    QCOMPARE(Lines(false)->lines(), Texts({std::string(messages::kStopped)}));
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), bbs);
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), rdc);
    for (int i = 0; i < 10; ++i) QVERIFY(Exists(Upper(FileName(i))));
    QCOMPARE(Files(false)->model()->rowCount(), 1);  // LOWER.ZIP alone, nothing hidden
    QVERIFY(!window_->runner().running());
    QVERIFY(!window_->handlers().busy());
  }

  void ctrlAAndShiftArrowsSelectSeveral() {
    FileListBox* files = Files(true);
    ClickRow(*files, 3);
    QTest::keyClick(files, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(files, Qt::Key_Down, Qt::ShiftModifier);
    QCOMPARE(files->SelectedNames(), (Texts({"F03.ZIP", "F04.ZIP", "F05.ZIP"})));
    // Two steps down from row 3 make row 5 the current file, and the pane follows the current
    // file, not the first one selected.
    QCOMPARE(Lines(true)->lines(), Texts({"Datei 5"}));
    QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A also takes the two list files, hence 52 names. The Ctrl click then removes one row
    // from the selection and leaves the other 51.
    QCOMPARE(static_cast<int>(files->SelectedNames().size()), kFiles + 2);
    ClickWith(files, 3, Qt::ControlModifier);
    QCOMPARE(static_cast<int>(files->SelectedNames().size()), kFiles + 1);
  }

  void deleteKeyAsksOnceListingEveryFile() {
    FileListBox* files = Files(true);
    ClickRow(*files, 1);
    ClickWith(files, 2, Qt::ControlModifier);
    ClickWith(files, 4, Qt::ControlModifier);
    QStringList listed;
    QString title;
    QString question;
    QString count;
    ModalDriver driver;
    // The dialog's contents are copied out and compared later. A failed check in here would leave
    // only the lambda, before the click that closes the box.
    driver.Then("BatchMsgBox", [&](QWidget& box) {
      auto* names = box.findChild<QListWidget*>("BatchNames");
      for (int row = 0; row < names->count(); ++row) listed << names->item(row)->text();
      title = box.windowTitle();
      question = box.findChild<QLabel*>("Question")->text();
      count = box.findChild<QLabel*>("BatchCount")->text();
      Click(box.findChild<QPushButton*>("BitButton1"));
    });
    // The driver starts before the key press, because a modal dialog can hold up the press until
    // it is answered.
    driver.Start();
    QTest::keyClick(files, Qt::Key_Delete);
    QTRY_VERIFY2_WITH_TIMEOUT(driver.done(), qPrintable(driver.waiting_for()), kPatienceMs);
    // The list held 50 files and the two lists, 52 rows. Without the three deleted files 49
    // remain, which is kFiles - 1.
    QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), kFiles - 1, kPatienceMs);
    QCOMPARE(listed, QStringList({"F01.ZIP", "F02.ZIP", "F04.ZIP"}));
    QCOMPARE(title, QStringLiteral("Frage"));
    QCOMPARE(question, QStringLiteral("Sind Sie sich sicher ?"));
    QCOMPARE(count, QStringLiteral("3 Dateien in %1 l\u00f6schen:")
                        .arg(QString::fromStdString(area_->upper())));
    // The three files go with their entries and records, and nothing else does.
    std::string bbs;
    std::string rdc;
    // Builds the expected lists from the same pieces as init(), leaving out the three files.
    // Comparing the whole contents also proves that the other entries kept their order and bytes.
    for (int i = 0; i < kFiles; ++i) {
      const bool gone = i == 1 || i == 2 || i == 4;
      QCOMPARE(Exists(Upper(FileName(i))), !gone);
      if (gone) continue;
      bbs += CrLf({FileName(i).toStdString() + "      Datei " + std::to_string(i)});
      rdc += RdcRecord(FileName(i).toStdString(), i);
    }
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), bbs);
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), rdc);
    QCOMPARE(Lines(true)->lines(), Texts({messages::BatchDeleted(3)}));
  }

  // -------------------------------------------------------------------------
  // Keys and the context menu

  // "Rückgängig" (Ctrl+Z) takes a delete back out of the trash with its entry
  // and record, and the context menu names the command it takes back.
  void ctrlZTakesADeleteBackAndTheMenuNamesIt() {
    const std::string state = area_->upper() + "/../state";
    // Set before the delete that is to be taken back. The path is not part of the window, so
    // closing the window would not undo it; the last line of the test clears it.
    dorventa::journal::SetJournalPath(state + "/journal");
    const std::optional<std::string> bbs = ReadBytes(Upper("FILES.BBS"));
    const std::optional<std::string> rdc = ReadBytes(Upper("FILES.RDC"));
    FileListBox* files = Files(true);
    ClickRow(*files, 0);
    ModalDriver driver;
    // A delete of one file asks through MsgBox, not through the BatchMsgBox with its list of
    // names.
    driver.Then("MsgBox", [&](QWidget& box) { Click(box.findChild<QPushButton*>("BitButton1")); });
    driver.Start();
    QTest::keyClick(files, Qt::Key_Delete);
    QTRY_VERIFY2_WITH_TIMEOUT(driver.done(), qPrintable(driver.waiting_for()), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!Exists(Upper("F00.ZIP")), kPatienceMs);
    auto* menu = Find<QMenu>(window_.get(), "FileListBox1Menu");
    QWidget* viewport = files->viewport();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &event);
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs);
    // The window's own actions, offered by the menu of each list.
    auto entry = [menu](const char* name) -> QAction* {
      for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String(name)) return action;
      }
      return nullptr;
    };
    QVERIFY(entry("UndoCommand") != nullptr && entry("RedoCommand") != nullptr);
    QCOMPARE(entry("UndoCommand")->text(),
             QStringLiteral("R\u00fcckg\u00e4ngig: L\u00f6schen F00.ZIP"));
    // Nothing has been undone yet, so the redo entry bears its plain label while the undo entry
    // names its command and file.
    QCOMPARE(entry("RedoCommand")->text(), QStringLiteral("Wiederholen"));
    QCOMPARE(entry("UndoCommand")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    // Triggering an action from code does not close the menu as a click would, so the menu is
    // closed separately.
    entry("UndoCommand")->trigger();
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(Exists(Upper("F00.ZIP")), kPatienceMs);
    // Back to 52 rows: the fifty files, F00.ZIP among them, and the two lists.
    QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), kFiles + 2, kPatienceMs);
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), bbs);
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), rdc);
    dorventa::journal::SetJournalPath({});
  }

  void contextMenuOffersEveryCommandWithItsKey() {
    auto* menu = Find<QMenu>(window_.get(), "FileListBox1Menu");
    QVERIFY(menu != nullptr);
    QStringList names;
    QStringList keys;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      names << action->objectName();
      // toString() uses Qt's portable form by default, so names such as "Del" and "Return" do not
      // change with the language of the system.
      keys << action->shortcut().toString();
    }
    QCOMPARE(names, QStringList({"CopyFiles", "MoveFiles", "DeleteFiles", "DeleteFilesForGood",
                                 "RenameFile", "EditDescription", "UndoCommand", "RedoCommand",
                                 "CheckArea"}));
    // Matched to the names above by position. CheckArea comes last and has no key, hence the empty
    // string.
    QCOMPARE(keys,
             QStringList({"F5", "F6", "Del", "Shift+Del", "F2", "Return", "Ctrl+Z", "Ctrl+Y", ""}));
    FileListBox* files = Files(true);
    auto open_menu = [&] {
      QWidget* viewport = files->viewport();
      QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                              viewport->mapToGlobal(QPoint(5, 5)));
      QApplication::sendEvent(viewport, &event);
    };
    // Without a selection the file commands are off; the check is not.
    open_menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs);
    QVERIFY(!menu->findChild<QAction*>("MoveFiles")->isEnabled());
    QVERIFY(menu->findChild<QAction*>("CheckArea")->isEnabled());
    menu->close();
    // The menu must be seen to close before it is opened again, or the next wait for it to be
    // visible could be met by the first showing.
    QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kPatienceMs);
    ClickRow(*files, 0);
    open_menu();
    QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs);
    QVERIFY(menu->findChild<QAction*>("MoveFiles")->isEnabled());
    menu->findChild<QAction*>("CopyFiles")->trigger();
    menu->close();
    QTRY_VERIFY_WITH_TIMEOUT(Exists(Lower(FileName(0))), kPatienceMs);
    QVERIFY(Exists(Upper(FileName(0))));
    // A single file is reported with the plain message, without the count that the batch messages
    // carry. The copy's message appears in the pane of the target area.
    QCOMPARE(Lines(false)->lines(), Texts({std::string(messages::kCopied)}));
  }

  void theButtonsKeepWorking() {
    ClickRow(*Files(true), 5);
    Click(Find<QPushButton>(window_.get(), "DownMove"));
    QTRY_VERIFY_WITH_TIMEOUT(Exists(Lower(FileName(5))), kPatienceMs);
    QVERIFY(!Exists(Upper(FileName(5))));
    QCOMPARE(Lines(true)->lines(), Texts({std::string(messages::kMoved)}));
  }

  // -------------------------------------------------------------------------
  // Rename and description

  void f2RenamesTheFileWithItsEntry() {
    FileListBox* files = Files(true);
    ClickRow(*files, 7);
    QString offered;
    ModalDriver driver;
    driver.Then("RenameBox", [&](QWidget& box) {
      auto* name = box.findChild<QLineEdit*>("NewName");
      // Read before the field is cleared, to show that the dialog offers the current name.
      offered = name->text();
      name->clear();
      TypeText(name, "NEU.ZIP");
      Click(box.findChild<QPushButton*>("OkButton"));
    });
    driver.Start();
    QTest::keyClick(files, Qt::Key_F2);
    QTRY_VERIFY2_WITH_TIMEOUT(driver.done(), qPrintable(driver.waiting_for()), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(Exists(Upper("NEU.ZIP")), kPatienceMs);
    QCOMPARE(offered, QStringLiteral("F07.ZIP"));
    QVERIFY(!Exists(Upper("F07.ZIP")));
    const std::string bbs = *ReadBytes(Upper("FILES.BBS"));
    // The entry keeps its description under the new name. NEU.ZIP has seven characters like
    // F07.ZIP, so six spaces again separate name and text.
    QVERIFY(bbs.find("NEU.ZIP      Datei 7\r\n") != std::string::npos);
    QCOMPARE(bbs.find("F07.ZIP"), std::string::npos);
    QCOMPARE(Lines(true)->lines(), Texts({std::string(messages::kRenamed)}));
    QVERIFY(RowOf(*files, "NEU.ZIP") >= 0);
  }

  void enterEditsTheDescriptionUntilItCanBeWritten() {
    FileListBox* files = Files(true);
    ClickRow(*files, 9);
    QString first_text;
    bool fixed_pitch = false;
    QString problem;
    ModalDriver driver;
    // Two answers are queued for the same dialog. The first text contains a euro sign, which
    // cannot be written, so OK brings the dialog up again with a problem shown; the second text
    // can be written and ends the command.
    driver.Then("DescriptionBox", [&](QWidget& box) {
      auto* text = box.findChild<QPlainTextEdit*>("DescriptionText");
      first_text = text->toPlainText();
      // QFontInfo describes the font actually in use, whereas the widget's QFont tells only what
      // was asked for.
      fixed_pitch = QFontInfo(text->font()).fixedPitch();
      QVERIFY(!box.findChild<QLabel*>("DescriptionProblem")->isVisible());
      text->setPlainText(QStringLiteral("Preis 5 \u20ac\nzweite"));
      Click(box.findChild<QPushButton*>("OkButton"));
    });
    driver.Then("DescriptionBox", [&](QWidget& box) {
      auto* label = box.findChild<QLabel*>("DescriptionProblem");
      // Kept empty if the label is hidden, so the later check for the euro sign fails unless the
      // operator could really see the message.
      problem = label->isVisible() ? label->text() : QString();
      auto* text = box.findChild<QPlainTextEdit*>("DescriptionText");
      text->setPlainText(QStringLiteral("Gr\u00fc\u00dfe\nzweite"));
      Click(box.findChild<QPushButton*>("OkButton"));
    });
    driver.Start();
    QTest::keyClick(files, Qt::Key_Return);
    QTRY_VERIFY2_WITH_TIMEOUT(driver.done(), qPrintable(driver.waiting_for()), kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(Lines(true)->lines(),
                              Texts({std::string(messages::kDescriptionWritten)}), kPatienceMs);
    QCOMPARE(first_text, QStringLiteral("Datei 9"));
    QVERIFY(fixed_pitch);
    QVERIFY2(problem.contains(QStringLiteral("\u20ac")), qPrintable(problem));
    const std::string bbs = *ReadBytes(Upper("FILES.BBS"));
    QVERIFY(bbs.find("F09.ZIP      Gr\x81\xE1"
                     "e\r\n   |zweite\r\n") != std::string::npos);
  }
};

// Creates the QApplication and runs the slots of the class. Because the class with Q_OBJECT is
// defined in a .cpp file, its generated moc code has to be included here, after the definition.
QTEST_MAIN(FileCommandsTest)
#include "file_commands_test.moc"

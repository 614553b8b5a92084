// The main window driven as an operator does: clicks on files, the four
// transfer buttons, the delete buttons with their confirmation, navigation in
// both panes, the enabled states of the command buttons, "Info" and
// "Konfiguration". Every test starts a fresh window on a fresh file area.

#include <unistd.h>

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"
#include "platform/volumes.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/counter_field.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/directory_list_box.h"
#include "ui/qt/widgets/drive_combo.h"
#include "ui/qt/widgets/file_list_box.h"

using dorventa::guitest::Area;
using dorventa::guitest::Click;
using dorventa::guitest::ClickRow;
using dorventa::guitest::CrLf;
using dorventa::guitest::DoubleClickRow;
using dorventa::guitest::Exists;
using dorventa::guitest::Find;
using dorventa::guitest::kPatienceMs;
using dorventa::guitest::ModalDriver;
using dorventa::guitest::MountTableFixture;
using dorventa::guitest::RdcRecord;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::RowOf;
using dorventa::guitest::TypeText;
using dorventa::guitest::WindowFixture;
using dorventa::guitest::WriteBytes;
using dorventa::ui::ModalResult;
using namespace dorventa::ui::qt;

// QTest keeps the cells of its data tables as meta types, so addColumn<ModalResult> and
// QFETCH(ModalResult, ...) below do not compile without this declaration. It has to stand outside
// all namespaces and before the first use.
Q_DECLARE_METATYPE(ModalResult)

namespace {

// The upper pane's catalogue: ALPHA.ZIP with a continuation line holding an ä
// in code page 850, BETA.ZIP without a counter, GAMMA.ZIP without an entry.
const std::string kUpperBbs = CrLf({"; Bereich oben", "ALPHA.ZIP    Erste Zeile",
                                    "   |zweite Zeile mit \x84", "BETA.ZIP     Beta"});
// The 17 and the 5 come back as counter texts in the tests below. DELTA.ZIP, which init() also
// creates, stands in neither catalogue.
const std::string kUpperRdc = RdcRecord("ALPHA.ZIP", 17) + RdcRecord("GAMMA.ZIP", 5);
// OTHER.ZIP's second line misses the prefix but begins with a blank: it belongs
// to the entry all the same.
const std::string kLowerBbs = CrLf({"OTHER.ZIP    anderes", "    |anderer Vorspann"});
const std::string kLowerRdc = RdcRecord("OTHER.ZIP", 3);

// Reads column 0 through the model, so one helper serves the file lists and the description lists
// alike. What it returns is the displayed text: a byte \x84 of the catalogue arrives here as ä,
// while lines() gives the byte itself.
QStringList Rows(QAbstractItemView* view) {
  QStringList rows;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    rows << view->model()->index(row, 0).data().toString();
  }
  return rows;
}

// The enabled states of the command buttons that change.
struct States {
  bool down;  // DownMove and DownCopy
  bool up;    // UpMove and UpCopy
  bool del;   // DelButton
  bool del2;  // DelButton2
  // QCOMPARE and the comparison in buttonStatesFollowTheEvents() both go through this operator; a
  // field added to the struct is compared without further work.
  bool operator==(const States&) const = default;
};

// The buffer comes from qstrdup because QTest releases the text with delete[] after printing it.
// {true, false, true, false} prints as "down 1 up 0 del 1 del2 0".
char* StatesText(const States& s) {
  return qstrdup(qPrintable(
      QString("down %1 up %2 del %3 del2 %4").arg(s.down).arg(s.up).arg(s.del).arg(s.del2)));
}

}  // namespace

namespace QTest {
// QCOMPARE finds this specialization and prints both sets of states when they differ. It must
// stand in namespace QTest and ahead of the first QCOMPARE on States, hence its place before the
// class.
template <>
char* toString(const States& states) {
  return StatesText(states);
}
}  // namespace QTest

// QObject has to be the first base, as moc demands. The private slots are the tests: QTest runs
// init() and cleanup() around each one, and a slot ending in _data fills the table for the slot of
// the same name. Members used but not declared here, such as area_ and window_, come from
// WindowFixture.
class TestMainWindow : public QObject, public WindowFixture {
  Q_OBJECT

 private:
  // Searches the present window on each call. Nothing is cached, so the helpers go on working
  // after a test has replaced window_; a pointer kept from before the replacement would dangle.
  template <class T>
  T* W(const char* name) {
    return Find<T>(window_.get(), name);
  }
  DirectoryListBox* Dirs(bool upper) {
    return W<DirectoryListBox>(upper ? "DirectoryListBox1" : "DirectoryListBox2");
  }
  QPushButton* Button(const char* name) { return W<QPushButton>(name); }

  // "<path>" stands for row 0, the line with the current path, whose text differs from area to
  // area; any other line is looked up by its text. A missing line gives false, so the caller's
  // QVERIFY fails. True only says that the double-click was sent, not that the directory changed.
  bool OpenDirectory(bool upper, const QString& line) {
    const int row = line == "<path>" ? 0 : RowOf(*Dirs(upper), line);
    if (row < 0) return false;
    DoubleClickRow(*Dirs(upper), row);
    return true;
  }
  // Folds six buttons into four flags: each arrow pair is read from its Move button and checked
  // against its Copy button. The delete buttons are read singly because they are independent of
  // each other; both can be on at once.
  States Current() {
    const bool down = Button("DownMove")->isEnabled();
    const bool up = Button("UpMove")->isEnabled();
    // The pairs are always switched together.
    if (Button("DownCopy")->isEnabled() != down || Button("UpCopy")->isEnabled() != up) {
      return {!down, !up, false, false};  // never a state of the table
    }
    return {down, up, Button("DelButton")->isEnabled(), Button("DelButton2")->isEnabled()};
  }
  std::unique_ptr<MountTableFixture> mounts_;

 private slots:
  // Files, catalogues, settings and mount table are all in place before OpenWindow(), because the
  // open window already shows the lists and drives made from them. A test that adds files later
  // must have the list read again before it can click them.
  void init() {
    area_ = std::make_unique<Area>();
    area_->WriteFiles(area_->upper(), {"ALPHA.ZIP", "BETA.ZIP", "GAMMA.ZIP", "DELTA.ZIP"});
    WriteBytes(Upper("FILES.BBS"), kUpperBbs);
    WriteBytes(Upper("FILES.RDC"), kUpperRdc);
    area_->WriteFiles(area_->lower(), {"OTHER.ZIP", "LOWER.ZIP"});
    WriteBytes(Lower("FILES.BBS"), kLowerBbs);
    WriteBytes(Lower("FILES.RDC"), kLowerRdc);
    area_->StoreSettings();
    // The upper directory is a drive of its own, the lower one lies on the area's.
    mounts_ = std::make_unique<MountTableFixture>(
        area_->root(), std::initializer_list<std::string>{
                           "/dev/vda1 / ext4 rw 0 0", "/dev/sdb1 " + area_->root() + " ext4 rw 0 0",
                           "server:/files " + area_->upper() + " nfs4 rw 0 0"});
    // When this fails, QTest skips the test function itself, so the tests may take an open window
    // for granted.
    QVERIFY(OpenWindow());
  }
  // Runs after a failed test as well. The window goes first, while the mount table and the area it
  // was built on still exist.
  void cleanup() {
    window_.reset();
    mounts_.reset();
    CloseWindow();
  }

  // Both volumes follow from the mount table: the upper directory is a mount point itself, and the
  // lower one belongs to the nearest mount above it, the area's root, and not to "/".
  void startsInTheStartDirectoriesWithEverythingOff() {
    QCOMPARE(Dirs(true)->Directory(), area_->upper());
    QCOMPARE(Dirs(false)->Directory(), area_->lower());
    QCOMPARE(Files(true)->directory(), area_->upper());
    // The names come sorted, not in the order of creation: DELTA.ZIP was written last but stands
    // third. The catalogues are listed like any other file.
    QCOMPARE(Rows(Files(true)), QStringList({"ALPHA.ZIP", "BETA.ZIP", "DELTA.ZIP", "FILES.BBS",
                                             "FILES.RDC", "GAMMA.ZIP"}));
    QCOMPARE(Rows(Files(false)), QStringList({"FILES.BBS", "FILES.RDC", "LOWER.ZIP", "OTHER.ZIP"}));
    QCOMPARE(W<DriveCombo>("DriveCombo1")->Volume(), area_->upper());
    QCOMPARE(W<DriveCombo>("DriveCombo2")->Volume(), area_->root());
    for (bool upper : {true, false}) {
      // "n/a" means that no file is selected. A selected file without a counter record shows "n/f"
      // instead.
      QCOMPARE(Counter(upper)->text(), QString("n/a"));
      QCOMPARE(Lines(upper)->count(), 0);
      QVERIFY(!Files(upper)->SelectedName().has_value());
    }
    QCOMPARE(Current(), (States{false, false, false, false}));
    for (const char* name : {"BitButton1", "BitButton2", "BitButton8"})
      QVERIFY(Button(name)->isEnabled());
  }

  // As the program starts it: the window shows before the panes are read, and
  // the lists then fill with what a direct reading shows; a directory chosen
  // meanwhile wins over a reading still under way.
  void theFirstListingsReadOnTheSideFillTheSameLists() {
    // Gives up the window from init() first; assigning the new one straight away would leave two
    // main windows alive while the second is being built.
    window_.reset();
    window_ = std::make_unique<MainWindow>(area_->fs, area_->settings);
    // Has to come before show(), so that the window appears with its lists still to be read.
    window_->ReadFirstListingsOnTheSide();
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get(), kPatienceMs));
    // Runs the event loop until the readings have been delivered. Comparing the rows right after
    // show() would race with them.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->ListingsPending(), kPatienceMs);
    QCOMPARE(Rows(Files(true)), QStringList({"ALPHA.ZIP", "BETA.ZIP", "DELTA.ZIP", "FILES.BBS",
                                             "FILES.RDC", "GAMMA.ZIP"}));
    QCOMPARE(Rows(Files(false)), QStringList({"FILES.BBS", "FILES.RDC", "LOWER.ZIP", "OTHER.ZIP"}));
    QCOMPARE(Dirs(true)->Directory(), area_->upper());
    QVERIFY(Dirs(true)->count() >= 1);
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QCOMPARE(Counter(true)->text(), QString("17"));

    // The lower list is pointed at the upper directory below, so the rows tell which reading won:
    // six names for the upper directory, four for the lower one.
    const QStringList upper_rows(
        {"ALPHA.ZIP", "BETA.ZIP", "DELTA.ZIP", "FILES.BBS", "FILES.RDC", "GAMMA.ZIP"});
    // A reading under way: what it read never reaches the list.
    Files(false)->ReadNextOnTheSide();
    // ReadNextOnTheSide() covers just the next SetDirectory(). This call therefore only notes the
    // directory, BeginReading() starts the work, and the second SetDirectory() reads directly.
    Files(false)->SetDirectory(area_->lower());
    Files(false)->BeginReading();
    Files(false)->SetDirectory(area_->upper());  // at once: the reading is dropped
    QVERIFY(!Files(false)->reading());
    // Gives a dropped reading the time to end. If its result were still delivered, the comparison
    // below would find the lower directory's four names.
    Files(false)->AwaitReading();
    QCOMPARE(Rows(Files(false)), upper_rows);
    // A reading still to begin does not begin.
    Files(false)->ReadNextOnTheSide();
    // This time no BeginReading() stands between the two calls, so the first directory is replaced
    // while its reading is only planned.
    Files(false)->SetDirectory(area_->lower());
    Files(false)->SetDirectory(area_->upper());
    Files(false)->BeginReading();  // as the window does once it has painted
    QVERIFY(!Files(false)->reading());
    Files(false)->AwaitReading();
    QCOMPARE(Rows(Files(false)), upper_rows);
  }

  // The cells of a row must follow the order of the columns. Between them the rows cover entry and
  // record, either one alone, and neither; a missing entry gives the German notice, a missing
  // record "n/f".
  void aFileClickShowsItsDescriptionAndCounter_data() {
    QTest::addColumn<bool>("upper");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("counter");
    QTest::addRow("entry, continuation and record")
        << true << "ALPHA.ZIP"
        << QStringList({"Erste Zeile", QString::fromUtf8("zweite Zeile mit \u00e4")}) << "17";
    QTest::addRow("entry without record") << true << "BETA.ZIP" << QStringList({"Beta"}) << "n/f";
    QTest::addRow("record without entry")
        << true << "GAMMA.ZIP" << QStringList({"Dateibeschreibung nicht in FILES.BBS vorhanden !"})
        << "5";
    // The prefix in force is three blanks and "|". "   |zweite Zeile" above begins with it and
    // loses all four characters. "    |anderer Vorspann" has four blanks, does not match, and so
    // loses its blanks only and keeps the "|".
    QTest::addRow("lower pane: an indented line with another prefix belongs to the entry")
        << false << "OTHER.ZIP" << QStringList({"anderes", "|anderer Vorspann"}) << "3";
    QTest::addRow("lower pane: neither")
        << false << "LOWER.ZIP" << QStringList({"Dateibeschreibung nicht in FILES.BBS vorhanden !"})
        << "n/f";
  }
  void aFileClickShowsItsDescriptionAndCounter() {
    QFETCH(bool, upper);
    QFETCH(QString, file);
    QFETCH(QStringList, lines);
    QFETCH(QString, counter);
    QVERIFY(ClickFile(upper, file));
    QCOMPARE(Rows(Lines(upper)), lines);
    QCOMPARE(Counter(upper)->text(), counter);
    // A click turns on the arrows leading away from its pane and that pane's delete button: {true,
    // false, true, false} for the upper pane, {false, true, false, true} for the lower one.
    QCOMPARE(Current(), (States{upper, !upper, upper, !upper}));
    // The other pane is left as it was.
    QCOMPARE(Lines(!upper)->count(), 0);
    QCOMPARE(Counter(!upper)->text(), QString("n/a"));
  }

  // Guards the difference between what is shown and what is kept: the prefix is gone from the
  // second line, but the code page 850 byte is unchanged.
  void theDescriptionListKeepsTheCataloguesBytes() {
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QCOMPARE(Lines(true)->lines(),
             (std::vector<std::string>{"Erste Zeile", "zweite Zeile mit \x84"}));
  }

  void keyboardMovesInTheFileListShowTheSelectedFile() {
    // Both spies are connected before the first click, so their counts cover the whole test. The
    // two signals must not overlap: a click that also raised selectionMoved would show the file
    // twice.
    QSignalSpy clicks(Files(true), &FileListBox::leftClicked);
    QSignalSpy moves(Files(true), &FileListBox::selectionMoved);
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(moves.count(), 0);  // a click is shown once
    Files(true)->setFocus();
    QTest::keyClick(Files(true), Qt::Key_Down);
    QCOMPARE(Files(true)->SelectedName().value_or(""), std::string("BETA.ZIP"));
    QCOMPARE(moves.count(), 1);
    QCOMPARE(Rows(Lines(true)), QStringList({"Beta"}));
    QCOMPARE(Counter(true)->text(), QString("n/f"));
    QCOMPARE(Current(), (States{true, false, true, false}));
    QTest::keyClick(Files(true), Qt::Key_Down);
    QCOMPARE(Files(true)->SelectedName().value_or(""), std::string("DELTA.ZIP"));
    QCOMPARE(Rows(Lines(true)), QStringList({"Dateibeschreibung nicht in FILES.BBS vorhanden !"}));
    // Typing a name's first letter goes there as well.
    QTest::keyClicks(Files(true), "G");
    QCOMPARE(Files(true)->SelectedName().value_or(""), std::string("GAMMA.ZIP"));
    QCOMPARE(Counter(true)->text(), QString("5"));
    // Still the one real click: neither the arrow keys nor the typed letter, which jumped over the
    // two FILES entries, went through leftClicked.
    QCOMPARE(clicks.count(), 1);

    // Ctrl+Space takes the selection away: the pane shows no file and its
    // buttons go off.
    QTest::keyClick(Files(true), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(!Files(true)->SelectedName().has_value());
    QCOMPARE(Lines(true)->count(), 0);
    QCOMPARE(Counter(true)->text(), QString("n/a"));
    QCOMPARE(Current(), (States{false, false, false, false}));
    // So does a Ctrl+click on the selected file.
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    const int row = RowOf(*Files(true), "ALPHA.ZIP");
    const QRect rect = Files(true)->visualRect(Files(true)->model()->index(row, 0));
    // An item view takes its mouse events on the viewport, and visualRect() is in viewport
    // coordinates. Sent to the list itself, the click would miss the row.
    QTest::mouseClick(Files(true)->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
    QVERIFY(!Files(true)->SelectedName().has_value());
    QCOMPARE(Counter(true)->text(), QString("n/a"));
    QCOMPARE(Current(), (States{false, false, false, false}));
  }

  void deleteAsksAboutAndDeletesTheFileTheKeyboardHighlighted() {
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    Files(true)->setFocus();
    QTest::keyClick(Files(true), Qt::Key_Down);  // BETA.ZIP
    QString named;
    // The answer has to be queued before the click, because the box is asked for while Click()
    // runs. The callback gets the dialog in the operator's stead, and its return value is the
    // answer; locals captured by reference are still alive at that point.
    window_->boxes().answers().Push([&](QDialog& box) {
      named = Find<QLabel>(&box, "StaticText2")->toolTip();
      return ModalResult::kOk;
    });
    Click(Button("DelButton"));
    QCOMPARE(named, QString::fromStdString("Datei löschen: BETA.ZIP in " + area_->upper()));
    QVERIFY(!Exists(Upper("BETA.ZIP")));
    QVERIFY(Exists(Upper("ALPHA.ZIP")));
    // The rewritten catalogue must have lost BETA.ZIP's entry alone; the file clicked by mouse
    // keeps its own.
    QVERIFY(ReadBytes(Upper("FILES.BBS"))->find("ALPHA.ZIP") != std::string::npos);
    QCOMPARE(Counter(true)->text(), QString("n/a"));
  }

  // The order of the clicks matters: the last one, above, leaves the down arrows on. The move then
  // clears both counters, including that of OTHER.ZIP, which still exists, because both lists are
  // read again and lose their selection.
  void afterACommandTheArrowsAndCountersShowNoFileThatIsGone() {
    QVERIFY(ClickFile(false, "OTHER.ZIP"));
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QCOMPARE(Counter(true)->text(), QString("17"));
    Click(Button("DownMove"));
    QVERIFY(Exists(Lower("ALPHA.ZIP")));
    QCOMPARE(Counter(true)->text(), QString("n/a"));
    QCOMPARE(Counter(false)->text(), QString("n/a"));
    QCOMPARE(Current(), (States{false, false, false, false}));
    // A press that still reached the window does nothing.
    window_->handlers().DownCopyOnLMouseClick();
    QCOMPARE(Rows(Lines(true)), QStringList({"Datei erfolgreich verschoben !"}));
  }

  // One window goes through all the steps, so each expected state builds on the one before and the
  // order cannot be changed. A file click sets the arrows' direction and adds its delete button;
  // opening an item or picking a drive takes back only what its own pane had switched on.
  void buttonStatesFollowTheEvents() {
    struct Step {
      const char* what;
      std::function<bool()> act;
      States expected;
    };
    const std::vector<Step> steps = {
        {"file clicked above",
         [&] { return ClickFile(true, "ALPHA.ZIP"); },
         {true, false, true, false}},
        {"file clicked below",
         [&] { return ClickFile(false, "OTHER.ZIP"); },
         {false, true, true, true}},
        {"item opened above",
         [&] { return OpenDirectory(true, "<path>"); },
         {false, true, false, true}},
        {"file clicked above again",
         [&] { return ClickFile(true, "BETA.ZIP"); },
         {true, false, true, true}},
        {"item opened below",
         [&] { return OpenDirectory(false, "<path>"); },
         {true, false, true, false}},
        {"copy down",
         [&] {
           // A transfer switches off all four flags, the lower pane's included, since both lists
           // are read again.
           Click(Button("DownCopy"));
           return Exists(Lower("BETA.ZIP"));
         },
         {false, false, false, false}},
        {"file clicked below",
         [&] { return ClickFile(false, "BETA.ZIP"); },
         {false, true, false, true}},
        {"delete below, answered no",
         [&] {
           // Even a refused delete puts the arrows off: up was on before this step and is off
           // after it, while the delete button stays on.
           window_->boxes().answers().Push(ModalResult::kCancel);
           Click(Button("DelButton2"));
           // An empty queue proves that the box was asked for; if the click had opened none, the
           // answer would still be waiting.
           return window_->boxes().answers().empty();
         },
         {false, false, false, true}},
        {"file clicked above",
         [&] { return ClickFile(true, "DELTA.ZIP"); },
         {true, false, true, true}},
        {"drive picked below",
         [&] {
           auto* combo = W<DriveCombo>("DriveCombo2");
           combo->showPopup();
           QAbstractItemView* view = combo->view();
           // Picks the drive that is already current. The pick must count all the same and lead
           // from the lower directory to the volume's root.
           const QRect rect = view->visualRect(view->model()->index(combo->currentIndex(), 0));
           QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
           return Dirs(false)->Directory() == combo->Volume();
         },
         {true, false, true, false}},
    };
    QCOMPARE(Current(), (States{false, false, false, false}));
    for (const Step& step : steps) {
      // The action runs before the states are read, and step.what names the failing step, which a
      // line number inside the loop could not.
      QVERIFY2(step.act(), step.what);
      QVERIFY2(Current() == step.expected, step.what);
    }
    for (const char* name : {"BitButton1", "BitButton2", "BitButton8"})
      QVERIFY(Button(name)->isEnabled());
  }

  void theTransferButtonsMoveOrCopyTheFileWithItsEntries_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("from_upper");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("move");
    QTest::addRow("DownMove") << "DownMove" << true << "ALPHA.ZIP" << true;
    QTest::addRow("DownCopy") << "DownCopy" << true << "ALPHA.ZIP" << false;
    QTest::addRow("UpMove") << "UpMove" << false << "OTHER.ZIP" << true;
    QTest::addRow("UpCopy") << "UpCopy" << false << "OTHER.ZIP" << false;
  }
  // The target's catalogues are read before the transfer, and the expectation is exact: old
  // content plus the moved entry, byte for byte, at the end. The entry keeps its own indentation
  // and bytes.
  void theTransferButtonsMoveOrCopyTheFileWithItsEntries() {
    QFETCH(QString, button);
    QFETCH(bool, from_upper);
    QFETCH(QString, file);
    QFETCH(bool, move);
    const std::string name = file.toStdString();
    const std::string from = from_upper ? area_->upper() : area_->lower();
    const std::string to = from_upper ? area_->lower() : area_->upper();
    const std::string entry = from_upper
                                  ? CrLf({"ALPHA.ZIP    Erste Zeile", "   |zweite Zeile mit \x84"})
                                  : CrLf({"OTHER.ZIP    anderes", "    |anderer Vorspann"});
    const std::string record = from_upper ? RdcRecord("ALPHA.ZIP", 17) : RdcRecord("OTHER.ZIP", 3);
    const std::string content = *ReadBytes(from + "/" + name);
    const std::string target_bbs = *ReadBytes(to + "/FILES.BBS");
    const std::string target_rdc = *ReadBytes(to + "/FILES.RDC");

    QVERIFY(ClickFile(from_upper, file));
    // This click also turns the arrows towards the first pane and would leave the wanted button
    // disabled; the click after it turns them back while both delete buttons stay on.
    QVERIFY(ClickFile(!from_upper, "FILES.BBS"));  // the other delete button on, too
    QVERIFY(ClickFile(from_upper, file));
    Click(Button(button.toLatin1().constData()));

    QCOMPARE(ReadBytes(to + "/" + name).value_or(""), content);
    QCOMPARE(Exists(from + "/" + name), !move);
    QCOMPARE(ReadBytes(to + "/FILES.BBS").value_or(""), target_bbs + entry);
    QCOMPARE(ReadBytes(to + "/FILES.RDC").value_or(""), target_rdc + record);
    const std::string source_bbs = *ReadBytes(from + "/FILES.BBS");
    // Comparing with move covers both cases in one line: after a move the entry must be missing
    // from the source, after a copy it must still be there.
    QCOMPARE(source_bbs.find(entry) == std::string::npos, move);
    const std::string source_rdc = *ReadBytes(from + "/FILES.RDC");
    QCOMPARE(source_rdc.find(record) == std::string::npos, move);

    const QString done = move ? "Datei erfolgreich verschoben !" : "Datei erfolgreich kopiert !";
    QCOMPARE(Rows(Lines(true)), QStringList({done}));
    QCOMPARE(Rows(Lines(false)), QStringList({done}));
    // Both file lists were read again.
    QVERIFY(Rows(Files(!from_upper)).contains(file));
    QCOMPARE(Rows(Files(from_upper)).contains(file), !move);
    QVERIFY(!Button("DelButton")->isEnabled());
    QVERIFY(!Button("DelButton2")->isEnabled());
  }

  void aTransferOntoAnExistingFileChangesNothing() {
    // Written after the window has read the lower directory, so its list need not show the file.
    // Neither catalogue there knows it either, which leaves the file on disk as the only obstacle.
    area_->WriteFiles(area_->lower(), {"ALPHA.ZIP"});
    const std::string before = *ReadBytes(Lower("ALPHA.ZIP"));
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    Click(Button("DownMove"));
    QCOMPARE(Rows(Lines(true)), QStringList({"Datei existiert im Zielverzeichnis bereits !"}));
    QCOMPARE(Rows(Lines(false)), QStringList({"Datei existiert im Zielverzeichnis bereits !"}));
    QVERIFY(Exists(Upper("ALPHA.ZIP")));
    QCOMPARE(*ReadBytes(Lower("ALPHA.ZIP")), before);
    QCOMPARE(*ReadBytes(Upper("FILES.BBS")), kUpperBbs);
    QCOMPARE(*ReadBytes(Lower("FILES.RDC")), kLowerRdc);
  }

  void deleteAsksFirst_data() {
    QTest::addColumn<bool>("upper");
    QTest::addColumn<ModalResult>("answer");
    QTest::addRow("upper pane, OK") << true << ModalResult::kOk;
    QTest::addRow("upper pane, Cancel") << true << ModalResult::kCancel;
    QTest::addRow("lower pane, OK") << false << ModalResult::kOk;
    QTest::addRow("lower pane, Cancel") << false << ModalResult::kCancel;
  }
  // Both files used here have an entry and a counter record, so a confirmed delete has to rewrite
  // both catalogues, and the message names both.
  void deleteAsksFirst() {
    QFETCH(bool, upper);
    QFETCH(ModalResult, answer);
    const char* file = upper ? "ALPHA.ZIP" : "OTHER.ZIP";
    const std::string path = upper ? Upper(file) : Lower(file);
    const std::string dir = upper ? area_->upper() : area_->lower();
    const std::string bbs = *ReadBytes(dir + "/FILES.BBS");
    const std::string rdc = *ReadBytes(dir + "/FILES.RDC");
    QVERIFY(ClickFile(upper, file));
    QString asked;
    window_->boxes().answers().Push([&](QDialog& box) {
      asked = box.objectName();
      return answer;
    });
    Click(Button(upper ? "DelButton" : "DelButton2"));
    QCOMPARE(asked, QString("MsgBox"));

    const bool yes = answer == ModalResult::kOk;
    QCOMPARE(Exists(path), !yes);
    if (yes) {
      QCOMPARE(Rows(Lines(upper)),
               QStringList({QString::fromUtf8(
                   "Datei gel\u00f6scht und aus FILES.BBS/FILES.RDC ausgetragen")}));
      QVERIFY(ReadBytes(dir + "/FILES.BBS")->find(file) == std::string::npos);
      QVERIFY(ReadBytes(dir + "/FILES.RDC")->find(file) == std::string::npos);
      // The temporary list used for the rewrite must not be left behind; one with content would
      // block the next delete.
      QVERIFY(!Exists(dir + "/FILESNEW.BBS"));
    } else {
      // After a refusal the description is cleared although the file is still there, and the bytes
      // of both catalogues are the same as before.
      QCOMPARE(Lines(upper)->count(), 0);
      QCOMPARE(*ReadBytes(dir + "/FILES.BBS"), bbs);
      QCOMPARE(*ReadBytes(dir + "/FILES.RDC"), rdc);
    }
    QCOMPARE(Rows(Files(upper)).contains(file), !yes);
    QVERIFY(!Files(upper)->SelectedName().has_value());
    // The same in both cases: the selection is gone and the arrows are off, but the pane's delete
    // button stays on, for the upper pane {false, false, true, false}.
    QCOMPARE(Current(), (States{false, false, upper, !upper}));
  }

  void deleteIsAnsweredInTheRealBox_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("deleted");
    QTest::addRow("Klar doch !") << "BitButton1" << true;
    QTest::addRow("Lieber doch nicht...") << "BitButton2" << false;
    QTest::addRow("closed by its frame") << "<frame>" << false;
  }
  // No answer is queued, so the real box opens and Click() does not return until it is closed. The
  // driver must therefore be started before the click; it acts from within the box's event loop.
  void deleteIsAnsweredInTheRealBox() {
    QFETCH(QString, how);
    QFETCH(bool, deleted);
    QVERIFY(ClickFile(true, "BETA.ZIP"));
    ModalDriver driver;
    bool main_window_blocked = false;
    driver.Then("MsgBox", [&](QWidget& box) {
      // Has to be checked while the box is open; once the click has returned there is no modal
      // widget left to ask about.
      main_window_blocked = QApplication::activeModalWidget() == &box && box.isModal();
      if (how == "<frame>") {
        box.close();
      } else {
        Click(Find<QPushButton>(&box, how.toLatin1().constData()));
      }
    });
    driver.Start();
    Click(Button("DelButton"));
    QVERIFY(driver.done());
    QVERIFY(main_window_blocked);
    QCOMPARE(Exists(Upper("BETA.ZIP")), !deleted);
    if (deleted) {
      // BETA.ZIP has no counter record, so the message names FILES.BBS alone, unlike the one for
      // ALPHA.ZIP in deleteAsksFirst().
      QCOMPARE(
          Rows(Lines(true)),
          QStringList({QString::fromUtf8("Datei gel\u00f6scht und aus FILES.BBS ausgetragen")}));
    }
  }

  void deleteShowsTheErrorBoxWhenTheTemporaryListCannotBeMade() {
    // A temporary list with content may be the only copy an interrupted rewrite
    // left: it is never replaced, so the removal cannot start.
    WriteBytes(Upper("FILESNEW.BBS"), "stale\r\n");
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // Answers are used in the order they were pushed: this one confirms the delete, the next meets
    // the error box. The casts there are unchecked and hold only because the second box is a
    // QMessageBox.
    window_->boxes().answers().Push(ModalResult::kOk);
    window_->boxes().answers().Push([&](QDialog& box) {
      icon = static_cast<QMessageBox&>(box).icon();
      text = static_cast<QMessageBox&>(box).text();
      return ModalResult::kOk;
    });
    Click(Button("DelButton"));
    QVERIFY(window_->boxes().answers().empty());
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(text, QString::fromUtf8("Fehler aufgetreten, FILES.BBS nicht ver\u00e4ndert !"));
    // The failure must leave everything as it was: both catalogues and the stale temporary list
    // keep their bytes, and no success message appears.
    QCOMPARE(*ReadBytes(Upper("FILES.BBS")), kUpperBbs);
    QCOMPARE(*ReadBytes(Upper("FILES.RDC")), kUpperRdc);
    QCOMPARE(*ReadBytes(Upper("FILESNEW.BBS")), std::string("stale\r\n"));
    QCOMPARE(Lines(true)->count(), 0);
  }

  void openingADirectoryShowsItsFilesAndKeepsTheCounter() {
    area_->MakeDir(area_->upper() + "/SUB");
    area_->WriteFiles(area_->upper() + "/SUB", {"X.ZIP", "Y.ZIP"});
    Dirs(true)->SetDirectory(area_->upper());  // list the new directory
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));

    // A single click selects and changes nothing else.
    ClickRow(*Dirs(true), RowOf(*Dirs(true), "SUB"));
    QCOMPARE(Files(true)->directory(), area_->upper());
    // The two description lines of ALPHA.ZIP are still shown, which tells the single click apart
    // from opening the directory.
    QCOMPARE(Rows(Lines(true)).size(), 2);

    QVERIFY(OpenDirectory(true, "SUB"));
    QCOMPARE(Dirs(true)->Directory(), area_->upper() + "/SUB");
    QCOMPARE(Files(true)->directory(), area_->upper() + "/SUB");
    QCOMPARE(Rows(Files(true)), QStringList({"X.ZIP", "Y.ZIP"}));
    QVERIFY(!Files(true)->SelectedName().has_value());
    QCOMPARE(Lines(true)->count(), 0);
    // Opening a directory clears the description and the selection but not the counter: the 17 of
    // ALPHA.ZIP stays until the next file click.
    QCOMPARE(Counter(true)->text(), QString("17"));
    QCOMPARE(Current(), (States{false, false, false, false}));

    // ".." by Enter goes back to the parent, in both lists.
    ClickRow(*Dirs(true), RowOf(*Dirs(true), ".."));
    // Return opens the current row just as a double-click does, so the single click before it is
    // needed to make ".." current.
    QTest::keyClick(Dirs(true), Qt::Key_Return);
    QCOMPARE(Dirs(true)->Directory(), area_->upper());
    QCOMPARE(Files(true)->directory(), area_->upper());
    QVERIFY(Rows(Files(true)).contains("ALPHA.ZIP"));
    // The lower pane saw none of it.
    QCOMPARE(Files(false)->directory(), area_->lower());
  }

  void openingThePathLineReadsTheDirectoryAgain() {
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    area_->WriteFiles(area_->upper(), {"NEW.ZIP"});
    // The list does not follow the disk by itself; a new file appears only once the directory is
    // read again.
    QVERIFY(!Rows(Files(true)).contains("NEW.ZIP"));
    QVERIFY(OpenDirectory(true, "<path>"));
    QCOMPARE(Dirs(true)->Directory(), area_->upper());
    QVERIFY(Rows(Files(true)).contains("NEW.ZIP"));
    QCOMPARE(Lines(true)->count(), 0);
    QCOMPARE(Current(), (States{false, false, false, false}));
  }

  // The lower directory lies on the volume mounted at the area's root, so "." leads there and not
  // to "/".
  void openingDotGoesToTheRootOfTheVolume() {
    QVERIFY(OpenDirectory(false, "."));
    QCOMPARE(Dirs(false)->Directory(), area_->root());
    QCOMPARE(Files(false)->directory(), area_->root());
  }

  void pickingTheDriveGoesToItsRoot() {
    area_->MakeDir(area_->upper() + "/SUB");
    Dirs(true)->SetDirectory(area_->upper());
    // The upper directory is the drive's root already. The pane must first stand in SUB, or
    // picking the drive would change nothing that could be seen.
    QVERIFY(OpenDirectory(true, "SUB"));
    QVERIFY(ClickFile(false, "OTHER.ZIP"));
    auto* combo = W<DriveCombo>("DriveCombo1");
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    // The row's rectangle is usable only once the popup is laid out, so the test waits for it
    // before working out where to click.
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kPatienceMs);
    const QRect rect = view->visualRect(view->model()->index(combo->currentIndex(), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTRY_COMPARE_WITH_TIMEOUT(Dirs(true)->Directory(), area_->upper(), kPatienceMs);
    QCOMPARE(Files(true)->directory(), area_->upper());
    QCOMPARE(Lines(true)->count(), 0);
    // The lower pane's file can still go up, now into the new directory.
    QCOMPARE(Current(), (States{false, true, false, true}));
  }

  void infoShowsTheInformationBoxAndChangesNothing() {
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    const States before = Current();
    QString asked;
    window_->boxes().answers().Push([&](QDialog& box) {
      asked = box.objectName();
      return ModalResult::kOk;
    });
    Click(Button("BitButton8"));
    QCOMPARE(asked, QString("infos"));
    QCOMPARE(Current(), before);
    QCOMPARE(Rows(Lines(true)).size(), 2);
    QCOMPARE(Counter(true)->text(), QString("17"));
  }

  // The column "stored" is needed beside "answer" because OK does not suffice: with "relativ" as a
  // path or "2x" as a count the dialog refuses, and the settings file must stay as it was.
  void konfigurationStoresWhatTheOperatorConfirms_data() {
    QTest::addColumn<QString>("spaces");
    QTest::addColumn<QString>("pfad1");
    QTest::addColumn<ModalResult>("answer");
    QTest::addColumn<bool>("stored");
    QTest::addRow("OK with valid entries") << "2"
                                           << "" << ModalResult::kOk << true;
    QTest::addRow("Abbruch") << "2"
                             << "" << ModalResult::kCancel << false;
    QTest::addRow("OK with a relative path, then Abbruch")
        << "2"
        << "relativ" << ModalResult::kOk << false;
    QTest::addRow("OK with a bad count, then Abbruch") << "2x"
                                                       << "" << ModalResult::kOk << false;
  }
  void konfigurationStoresWhatTheOperatorConfirms() {
    QFETCH(QString, spaces);
    QFETCH(QString, pfad1);
    QFETCH(ModalResult, answer);
    QFETCH(bool, stored);
    WriteBytes(Upper("FILES.BBS"), CrLf({"ALPHA.ZIP    Erste Zeile", "  +mit neuem Vorspann",
                                         "   |mit altem Vorspann"}));
    const std::string before = *ReadBytes(area_->settings_path());
    QStringList shown;
    // First records what the dialog offers, then types over it. The dialog arrives here not yet
    // shown, so it is shown for the typing and hidden again before the answer is returned.
    window_->boxes().answers().Push([&](QDialog& box) {
      for (const char* name : {"LongDesc", "Spaces", "Pfad1", "Pfad2"}) {
        shown << box.findChild<QLineEdit*>(name)->text();
      }
      box.show();
      auto* long_desc = box.findChild<QLineEdit*>("LongDesc");
      long_desc->clear();
      TypeText(long_desc, "+");
      auto* count = box.findChild<QLineEdit*>("Spaces");
      count->clear();
      TypeText(count, spaces);
      // An empty cell means that the path field is left alone, not that it is cleared.
      if (!pfad1.isEmpty()) {
        box.findChild<QLineEdit*>("Pfad1")->clear();
        TypeText(box.findChild<QLineEdit*>("Pfad1"), pfad1);
      }
      box.hide();
      return answer;
    });
    // Entries that are not valid bring the dialog back; the operator gives up.
    if (answer == ModalResult::kOk && !stored)
      window_->boxes().answers().Push(ModalResult::kCancel);
    Click(Button("BitButton2"));
    QVERIFY(window_->boxes().answers().empty());
    QCOMPARE(shown, QStringList({"|", "3", QString::fromStdString(area_->upper()),
                                 QString::fromStdString(area_->lower())}));
    if (!stored) {
      QCOMPARE(*ReadBytes(area_->settings_path()), before);
      return;
    }
    // The prefix is put together from two fields: a count of 2 gives two blanks, followed by the
    // "+" typed into LongDesc.
    QCOMPARE(area_->settings.GetContinuationPrefix(), std::string("  +"));
    // The next click uses the new prefix: it is taken off the line that has it;
    // the other indented line belongs to the entry as well and loses its blanks.
    // The panes stay where they are.
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    // "  +mit neuem Vorspann" begins with the new prefix and loses all three characters. "   |mit
    // altem Vorspann" no longer matches, so only its three blanks go and the "|" now shows.
    QCOMPARE(Rows(Lines(true)),
             QStringList({"Erste Zeile", "mit neuem Vorspann", "|mit altem Vorspann"}));
    QCOMPARE(Dirs(true)->Directory(), area_->upper());
  }

  void konfigurationSaysWhyItRefusesTheEntries() {
    const std::string before = *ReadBytes(area_->settings_path());
    QString said;
    bool focused = false;
    window_->boxes().answers().Push([&](QDialog& box) {
      box.show();
      auto* count = box.findChild<QLineEdit*>("Spaces");
      count->clear();
      TypeText(count, "1x");
      box.hide();
      return ModalResult::kOk;
    });
    // Meets the same dialog brought back after the refusal; the reason and the focus can be read
    // only at this second asking.
    window_->boxes().answers().Push([&](QDialog& box) {
      auto* why = box.findChild<QLabel*>("StaticText5");
      // Asks isHidden(), not isVisible(): a label in a dialog that is not on screen is never
      // visible, even when it has not been hidden itself.
      said = why != nullptr && !why->isHidden() ? why->text() : QString();
      // focusWidget() of the box names the child that last took the focus, which works without the
      // box being the active window.
      focused = box.focusWidget() == box.findChild<QLineEdit*>("Spaces");
      return ModalResult::kCancel;
    });
    Click(Button("BitButton2"));
    QVERIFY(window_->boxes().answers().empty());
    QCOMPARE(said, QString("Spaces vorweg: die Zahl der Spaces muss eine ganze Zahl sein "
                           "(dezimal, oder $ und Hex-Ziffern)"));
    QVERIFY(focused);
    QCOMPARE(*ReadBytes(area_->settings_path()), before);
  }

  void konfigurationNamesASettingsFileItMayNotWrite() {
    // Longer than a record: some other file, named by mistake.
    const std::string before = *ReadBytes(area_->settings_path()) + "more";
    WriteBytes(area_->settings_path(), before);
    QString error;
    // Three boxes follow one another: the dialog confirmed unchanged, the error message, and the
    // dialog once more. The callback in the middle casts to QMessageBox and must keep its place.
    window_->boxes().answers().Push(ModalResult::kOk);
    window_->boxes().answers().Push([&](QDialog& box) {
      error = static_cast<QMessageBox&>(box).text();
      return ModalResult::kOk;
    });
    window_->boxes().answers().Push(ModalResult::kCancel);  // the dialog again: Abbruch
    Click(Button("BitButton2"));
    QVERIFY(window_->boxes().answers().empty());
    QVERIFY2(error.contains(QString::fromStdString(area_->settings_path())), qPrintable(error));
    QVERIFY2(error.contains("ist keine Einstellungsdatei"), qPrintable(error));
    QCOMPARE(*ReadBytes(area_->settings_path()), before);
  }

  void aNameThatIsNotUtf8IsHandledUnderItsOwnBytes() {
    // \xC9 followed by "." is not valid UTF-8, so the name survives only where it is handled as
    // bytes. The "." also ends the hex escape; a hex digit in its place would be drawn into it.
    const std::string name = "CAF\xC9.ZIP";
    // Qt's clean-up goes by UTF-8 names and would miss these.
    const dorventa::guitest::RemoveOnExit remove{
        {area_->upper() + "/" + name, area_->lower() + "/" + name}};
    WriteBytes(area_->upper() + "/" + name, "Kaffee");
    WriteBytes(Upper("FILES.BBS"), kUpperBbs + CrLf({name + "     Kaffee"}));
    Dirs(true)->SetDirectory(area_->upper());
    Files(true)->SetDirectory(area_->upper());
    int row = -1;
    // Goes by NameBytes() because the displayed text cannot carry the lone byte, so looking the
    // row up by its text would not be reliable.
    for (int r = 0; r < Files(true)->model()->rowCount(); ++r) {
      if (Files(true)->names().NameBytes(r).toStdString() == name) row = r;
    }
    QVERIFY(row >= 0);
    ClickRow(*Files(true), row);
    QCOMPARE(Rows(Lines(true)), QStringList({"Kaffee"}));
    Click(Button("DownCopy"));
    QCOMPARE(ReadBytes(area_->lower() + "/" + name).value_or(""), std::string("Kaffee"));
    // The entry must arrive in the lower catalogue with the same byte in its name and with its
    // line end.
    QVERIFY(ReadBytes(Lower("FILES.BBS"))->find(name + "     Kaffee\r\n") != std::string::npos);
  }
};

// The class is declared in a .cpp with Q_OBJECT, so moc's output is included right below, after
// the full class definition; without it the program does not link.
DORVENTA_GUI_TEST_MAIN(TestMainWindow)
#include "main_window_test.moc"

// The controls on their own: file list, directory list, drive selector,
// description list, counter field and the glyphs.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QComboBox>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

#include "gui_support.h"
#include "platform/volumes.h"
#include "ui/qt/widgets/counter_field.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/directory_list_box.h"
#include "ui/qt/widgets/drive_combo.h"
#include "ui/qt/widgets/file_list_box.h"
#include "ui/qt/widgets/glyphs.h"

using dorventa::guitest::Area;
using dorventa::guitest::ClickRow;
using dorventa::guitest::DefaultFaultHook;
using dorventa::guitest::DoubleClickRow;
using dorventa::guitest::kPatienceMs;
using dorventa::guitest::MountTableFixture;
using dorventa::guitest::RowOf;
using dorventa::guitest::WriteBytes;
using namespace dorventa::ui::qt;

namespace {

// Tests the window's controls one at a time, mostly against real files made in an Area. A typical
// test fills a directory, hands it to the control with SetDirectory, clicks or types, and then
// compares the shown rows, the selected name and the signals raised. Shown text and file name are
// checked apart, because a name that is no UTF-8 cannot be rebuilt from its text. Mount tables,
// injected faults and removal of odd files come from guard objects that work for their scope, so
// their place in a test matters.
QStringList DisplayedRows(QAbstractItemView& view) {
  QStringList rows;
  for (int row = 0; row < view.model()->rowCount(); ++row) {
    rows << view.model()->index(row, 0).data().toString();
  }
  return rows;
}

// A shown, sized list, so that rows have their places for clicks.
template <class List>
std::unique_ptr<List> ShownList(const char* name) {
  // The list has no parent that would delete it, so the returned pointer is its only owner.
  auto list = std::make_unique<List>(name, nullptr);
  list->resize(200, 300);
  list->show();
  return list;
}

}  // namespace

// The class has no members, so nothing passes from one slot to the next except settings of the
// whole application. That is why the type-ahead tests put the keyboard interval back at their end.
class TestControls : public QObject {
  Q_OBJECT

 private slots:
  // As people read names: case aside, numbers by their value.
  void fileListListsFilesAsPeopleReadThem() {
    Area area;
    const std::string dir = area.MakeDir(area.root() + "/files");
    // The names are written out of order and mix upper and lower case, a leading dot and numbers
    // of different length, so that plain byte order would give another list.
    area.WriteFiles(dir, {"b.zip", ".hidden", "A.ZIP", "a.zip", "Z", "F10.ZIP", "f9.zip"});
    area.MakeDir(dir + "/SUBDIR");
    QVERIFY(::symlink((dir + "/b.zip").c_str(), (dir + "/link-to-file").c_str()) == 0);
    QVERIFY(::symlink((dir + "/SUBDIR").c_str(), (dir + "/link-to-dir").c_str()) == 0);

    FileListBox list("FileListBox1", nullptr);
    list.SetDirectory(dir + "/");
    // f9.zip stands before F10.ZIP because 9 is less than 10. The hidden file and the link to a
    // file are listed; the subdirectory and the link to it are not.
    QCOMPARE(DisplayedRows(list), QStringList({".hidden", "A.ZIP", "a.zip", "b.zip", "f9.zip",
                                               "F10.ZIP", "link-to-file", "Z"}));
    // The directory was given with a slash at its end and comes back without it.
    QCOMPARE(list.directory(), dir);
    QVERIFY(!list.SelectedName().has_value());
  }

  void fileListClickEventComesAfterSelection() {
    Area area;
    area.WriteFiles(area.upper(), {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP"});
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(area.upper());
    std::vector<std::string> seen;
    QObject::connect(list.get(), &FileListBox::leftClicked,
                     [&] { seen.push_back(list->SelectedName().value_or("<none>")); });

    ClickRow(*list, RowOf(*list, "TWO.ZIP"));
    ClickRow(*list, RowOf(*list, "ONE.ZIP"));
    QCOMPARE(seen, (std::vector<std::string>{"TWO.ZIP", "ONE.ZIP"}));

    // The keyboard moves the selection but raises nothing.
    QTest::keyClick(list.get(), Qt::Key_Down);
    // The rows are ONE, THREE, TWO. Down goes from ONE to THREE and End to TWO, so the selection
    // has moved while the number of clicks is still two.
    QTest::keyClick(list.get(), Qt::Key_End);
    QCOMPARE(list->SelectedName().value_or(""), std::string("TWO.ZIP"));
    QCOMPARE(seen.size(), std::size_t{2});

    // A right click is no left click, and selects nothing.
    QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier,
                      list->visualRect(list->model()->index(0, 0)).center());
    // The right click went to the first row, ONE.ZIP, so a selection made by it would show in the
    // next check.
    QCOMPARE(seen.size(), std::size_t{2});
    QCOMPARE(list->SelectedName().value_or(""), std::string("TWO.ZIP"));

    // A click beside the names keeps the selection, and is a click all the same.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(10, list->viewport()->height() - 5));
    // The click lands five pixels above the lower edge, below the three rows. The signal comes a
    // third time, with the name that was selected before.
    QCOMPARE(seen, (std::vector<std::string>{"TWO.ZIP", "ONE.ZIP", "TWO.ZIP"}));

    // Re-reading leaves no item selected.
    list->SetDirectory(area.upper());
    // The directory is the same as before, yet it is read anew, and the old selection is not
    // carried over. Refresh, tested further down, does keep it.
    QVERIFY(!list->SelectedName().has_value());
  }

  void fileListKeepsTheBytesOfNamesThatAreNotUtf8() {
    Area area;
    const std::string latin1_name = "CAF\xC9.ZIP";  // É in Latin-1: not UTF-8
    // Qt's clean-up goes by UTF-8 names and would miss this one.
    const dorventa::guitest::RemoveOnExit remove{{area.upper() + "/" + latin1_name}};
    // The guard that removes this file stands before the line that creates it, so the file also
    // goes when a check below fails and ends the test early.
    WriteBytes(area.upper() + "/" + latin1_name, "x");
    area.WriteFiles(area.upper(), {"B\xC3\xA4R.ZIP"});  // "BäR.ZIP" in UTF-8
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(area.upper());

    const QStringList rows = DisplayedRows(*list);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0], QString::fromUtf8("B\u00e4R.ZIP"));
    // The byte C9 cannot be decoded as UTF-8 and shows as the replacement character U+FFFD.
    QVERIFY(rows[1].contains(QChar(0xFFFD)));

    ClickRow(*list, 1);
    // The selection gives the name's own bytes. The shown text would not do, since it no longer
    // says which byte the replacement character stands for.
    QCOMPARE(list->SelectedName().value_or(""), latin1_name);
    ClickRow(*list, 0);
    QCOMPARE(list->SelectedName().value_or(""), std::string("B\xC3\xA4R.ZIP"));
  }

  void fileListTakesAHundredThousandFiles() {
    Area area;
    const std::string dir = area.MakeDir(area.root() + "/many");
    constexpr int kCount = 100000;
    char name[32];
    for (int i = 0; i < kCount; ++i) {
      // Six digits with leading zeros keep the names in counting order, so the highest number is
      // sure to be in the last row.
      std::snprintf(name, sizeof name, "F%06d.ZIP", i);
      const std::string path = dir + "/" + name;
      FILE* file = std::fopen(path.c_str(), "w");
      QVERIFY(file != nullptr);
      std::fclose(file);
    }
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(dir);
    QCOMPARE(list->model()->rowCount(), kCount);
    QCOMPARE(list->model()->index(kCount - 1, 0).data().toString(), QString("F099999.ZIP"));

    QSignalSpy clicks(list.get(), &FileListBox::leftClicked);
    // The last row is the one farthest from the top; the click there must still raise exactly one
    // signal and give the right name.
    ClickRow(*list, kCount - 1);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(list->SelectedName().value_or(""), std::string("F099999.ZIP"));
  }

  // Typing a name's first letters jumps to the next file whose name begins so,
  // in any letter case, and says so as the cursor keys do.
  void fileListJumpsToTheNameTyped() {
    Area area;
    area.WriteFiles(area.upper(), {"ALPHA.ZIP", "beta.zip", "BETTER.ZIP", "TWO.ZIP", "twelve.zip"});
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(area.upper());
    QSignalSpy moved(list.get(), &FileListBox::selectionMoved);
    // The interval belongs to the whole application, so the old value is kept and set again at the
    // end.
    const int interval = QApplication::keyboardInputInterval();
    // However slowly the keys come here, they are one name.
    QApplication::setKeyboardInputInterval(3600 * 1000);
    // The first match for "bet" is beta.zip. With the next letter the search is "bett", which
    // beta.zip no longer fits, so the selection goes on to BETTER.ZIP.
    QTest::keyClicks(list.get(), "bet");
    QCOMPARE(list->SelectedName().value_or(""), std::string("beta.zip"));
    QTest::keyClicks(list.get(), "t");
    QCOMPARE(list->SelectedName().value_or(""), std::string("BETTER.ZIP"));
    // At least two, for the two files reached; how many signals the letters in between raise is
    // left open.
    QVERIFY(moved.count() >= 2);
    // Each key a new search: it starts behind the current file, and wraps. (An
    // empty search ends the one before, as a pause between the keys would.)
    list->keyboardSearch(QString());
    // The rows run ALPHA, beta, BETTER, twelve, TWO. Behind BETTER the next name with T is
    // twelve.zip, and the search for A then has to wrap from there to the top.
    QTest::keyClick(list.get(), Qt::Key_T, Qt::NoModifier);
    QCOMPARE(list->SelectedName().value_or(""), std::string("twelve.zip"));
    list->keyboardSearch(QString());
    QTest::keyClick(list.get(), Qt::Key_A, Qt::NoModifier);
    QCOMPARE(list->SelectedName().value_or(""), std::string("ALPHA.ZIP"));
    QApplication::setKeyboardInputInterval(interval);
  }

  // Type-ahead over a pane of many files: from the top to a name near its
  // end, one letter at a time; to a name beyond ASCII (which Qt's own search
  // finds); and past the last name, round to the first.
  void fileListTypeAheadReachesAcrossTheWholePane() {
    Area area;
    const std::string dir = area.MakeDir(area.root() + "/many");
    constexpr int kCount = 30000;
    char name[32];
    for (int i = 0; i < kCount; ++i) {
      // Five digits with leading zeros give F00000 to F29999, so that prefixes such as F2999 cover
      // a known run of ten files.
      std::snprintf(name, sizeof name, "F%05d.ZIP", i);
      const std::string path = dir + "/" + name;
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      QVERIFY(fd >= 0);
      ::close(fd);
    }
    area.WriteFiles(dir, {"ALPHA.ZIP", "AN.ZIP", "\xC3\x84RGER.ZIP", "zulu.zip"});  // "ÄRGER.ZIP"
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(dir);
    // The four names written by hand come on top of the numbered ones.
    QCOMPARE(list->model()->rowCount(), kCount + 4);
    list->setFocus();
    const int interval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(3600 * 1000);
    // The first of the ten files that begin with F2999 is F29990. The "8" typed next completes the
    // prefix F29998, which one file has.
    QTest::keyClicks(list.get(), "f2999");
    QCOMPARE(list->SelectedName().value_or(""), std::string("F29990.ZIP"));
    QTest::keyClicks(list.get(), "8");
    QCOMPARE(list->SelectedName().value_or(""), std::string("F29998.ZIP"));
    list->keyboardSearch(QString());
    // A letter QTest cannot type, as the keyboard sends it.
    QKeyEvent umlaut(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier, QString(QChar(0xE4)));
    // The event carries the small letter while the file name has the capital one, so the search
    // must ignore case beyond ASCII as well.
    QApplication::sendEvent(list.get(), &umlaut);
    QTest::keyClicks(list.get(), "r");
    QCOMPARE(list->SelectedName().value_or(""), std::string("\xC3\x84RGER.ZIP"));
    // (An empty search ends the one before and moves on by one row, wrapping.)
    list->keyboardSearch(QString());
    QTest::keyClicks(list.get(), "z");
    QCOMPARE(list->SelectedName().value_or(""), std::string("zulu.zip"));
    list->keyboardSearch(QString());
    // The empty search moved on one row from zulu.zip, which shows that the umlaut sorts behind z
    // here and that its file is the last row.
    QCOMPARE(list->SelectedName().value_or(""), std::string("\xC3\x84RGER.ZIP"));
    // From the last row the search has to wrap round to find ALPHA.ZIP in the first.
    QTest::keyClicks(list.get(), "a");
    QCOMPARE(list->SelectedName().value_or(""), std::string("ALPHA.ZIP"));
    // Moves on by one row, from ALPHA.ZIP to AN.ZIP. No name begins with n, so the word typed next
    // finds nothing and the selection stays there.
    list->keyboardSearch(QString());
    QTest::keyClicks(list.get(), "nothing");
    QCOMPARE(list->SelectedName().value_or(""), std::string("AN.ZIP"));
    QApplication::setKeyboardInputInterval(interval);
  }

  // A directory without files: the keys find nothing to move to, and files
  // that come and go later are followed.
  void fileListOfAnEmptyDirectory() {
    Area area;
    const std::string dir = area.MakeDir(area.root() + "/empty");
    // A subdirectory is no file, so the list counts as empty although the directory is not.
    area.MakeDir(dir + "/ONLY-A-DIRECTORY");
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(dir);
    QCOMPARE(list->model()->rowCount(), 0);
    list->setFocus();
    for (Qt::Key key : {Qt::Key_End, Qt::Key_Home, Qt::Key_PageDown, Qt::Key_Down, Qt::Key_A}) {
      QTest::keyClick(list.get(), key);
    }
    QVERIFY(!list->SelectedName().has_value());
    QVERIFY(list->SelectedNames().empty());

    // The spy has to exist before Refresh is called. Its wait() counts only signals that come
    // while it waits, so the refresh has to end from the event loop and not inside the call.
    QSignalSpy refreshed(list.get(), &FileListBox::refreshed);
    area.WriteFiles(dir, {"NEW.ZIP"});
    list->Refresh();
    QVERIFY(refreshed.wait(kPatienceMs));
    QCOMPARE(DisplayedRows(*list), QStringList({"NEW.ZIP"}));
    // Back from one file to none: the refresh must also be able to take away the last row.
    QVERIFY(::unlink((dir + "/NEW.ZIP").c_str()) == 0);
    list->Refresh();
    QVERIFY(refreshed.wait(kPatienceMs));
    QCOMPARE(list->model()->rowCount(), 0);
  }

  // A reading on the side that fails midway leaves the list empty, as an
  // unreadable directory does, and no longer reading; the next one fills it.
  void fileListReadOnTheSideThatFailsEnds() {
    Area area;
    area.WriteFiles(area.upper(), {"ONE.ZIP", "TWO.ZIP"});
    FileListBox list("FileListBox1", nullptr);
    {
      const DefaultFaultHook raise([](dorventa::platform::FsOp op, const std::string&) -> int {
        // Only the listing throws; for other operations the hook returns 0, which lets them go on
        // as usual.
        if (op == dorventa::platform::FsOp::List) throw std::bad_alloc();
        return 0;
      });
      // Asked for before SetDirectory, and asked for again before the second reading below: it
      // holds for the next reading only.
      list.ReadNextOnTheSide();
      list.SetDirectory(area.upper());
      list.BeginReading();
      // Awaited inside the block, so that the fault hook is still in place when the reading comes
      // to list the directory.
      list.AwaitReading();
    }
    QVERIFY(!list.reading());
    QCOMPARE(list.model()->rowCount(), 0);
    // The hook is gone by now. The same calls on the same list must work, so the failure may leave
    // nothing behind that blocks a new reading.
    list.ReadNextOnTheSide();
    list.SetDirectory(area.upper());
    list.BeginReading();
    list.AwaitReading();
    QVERIFY(!list.reading());
    QCOMPARE(DisplayedRows(list), QStringList({"ONE.ZIP", "TWO.ZIP"}));
  }

  // Files that come and go around the selected ones, longer and shorter names
  // than theirs and names that are no UTF-8: the rows change in place, every
  // name stays whole and the selection stays with its files.
  void fileListRefreshedAroundTheSelection() {
    Area area;
    const std::string dir = area.MakeDir(area.root() + "/area");
    area.WriteFiles(dir,
                    {"A.ZIP", "AN-OLD-UPLOAD-WITH-A-LONG-NAME.ZIP", "M.ZIP", "N.ZIP", "X.ZIP"});
    const std::string odd = "\xFF\xFE-NOT-UTF-8";
    // As the name is no UTF-8, the file needs its own removal; the guard is set up before the file
    // is written.
    const dorventa::guitest::RemoveOnExit remove{{dir + "/" + odd}};
    auto list = ShownList<FileListBox>("FileListBox1");
    list->SetDirectory(dir);
    ClickRow(*list, RowOf(*list, "M.ZIP"));
    // Adds X.ZIP to the selection without making it the current row. SelectedName therefore still
    // means M.ZIP, while SelectedNames gives both.
    list->selectionModel()->select(list->model()->index(RowOf(*list, "X.ZIP"), 0),
                                   QItemSelectionModel::Select);
    // A model reset would clear the view's selection, so a count of zero shows that rows were
    // taken out and put in one by one.
    QSignalSpy resets(list->model(), &QAbstractItemModel::modelReset);
    QSignalSpy refreshed(list.get(), &FileListBox::refreshed);

    // One file goes from before M.ZIP and one from between the selected two, and new ones arrive
    // in both places and at the end, so changes fall on each side of the selection.
    QVERIFY(::unlink((dir + "/AN-OLD-UPLOAD-WITH-A-LONG-NAME.ZIP").c_str()) == 0);
    QVERIFY(::unlink((dir + "/N.ZIP").c_str()) == 0);
    area.WriteFiles(dir, {"B.ZIP", "MM-A-NEW-UPLOAD-OF-A-LONGER-NAME.ZIP", "Z.ZIP"});
    WriteBytes(dir + "/" + odd, "x");
    list->Refresh();
    QVERIFY(refreshed.wait(kPatienceMs));
    QCOMPARE(resets.count(), 0);
    const std::vector<std::string> expected{
        "A.ZIP", "B.ZIP", "M.ZIP", "MM-A-NEW-UPLOAD-OF-A-LONGER-NAME.ZIP", "X.ZIP", "Z.ZIP", odd};
    QCOMPARE(list->model()->rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < list->model()->rowCount(); ++row) {
      // Compared as bytes and not as shown text, because the last name would lose its first two
      // bytes in the text.
      QCOMPARE(list->names().NameBytes(row).toStdString(), expected[static_cast<std::size_t>(row)]);
    }
    QCOMPARE(list->SelectedName().value_or(""), std::string("M.ZIP"));
    // Both files keep their selection, and the one clicked is still the current one.
    QCOMPARE(list->SelectedNames(), (std::vector<std::string>{"M.ZIP", "X.ZIP"}));
  }

  // The model's own search, which the type-ahead asks, finds what Qt's would
  // find, for names in ASCII and beyond it: letters that fold to ASCII ones
  // (the Kelvin sign), umlauts, bytes that are no UTF-8.
  void fileListSearchFindsWhatQtsWould() {
    FileNameModel model;
    // Some names are split into two literals because a hex escape takes in every hex digit that
    // follows: without the break, the E of ELVIN would belong to the escape.
    model.SetNames(
        {"\xE2\x84\xAA"
         "ELVIN.ZIP",
         "a", "ab.zip", "B\xC3\xA4R.ZIP",
         "b\xC3\xA4"
         "der",
         "BAR", "CAF\xC9.ZIP", "caf", "kilo.zip", "K", "z-1", "Z-10"});
    // The texts differ in case and length. Some go beyond ASCII, one holds the replacement
    // character of an undecodable byte, and "q" begins no name at all.
    const QStringList searches = {
        "k",        "K",  "ke",  "KI",        "a",  "AB",  "abc",   "b", "B\u00e4",
        "b\u00c4d", "ba", "caf", "CAF\uFFFD", "z-", "Z-1", "z-10.", "q", QString(QChar(0x212A))};
    for (const QString& text : searches) {
      // The search starts at the given row and wraps, so each text is tried from every row; the
      // first hit depends on where it begins.
      for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex start = model.index(row);
        const QModelIndexList ours = model.match(start, Qt::DisplayRole, text);
        // Naming the base class calls Qt's own search past the model's override, which makes it
        // the measure for the result.
        const QModelIndexList qts = model.QAbstractListModel::match(start, Qt::DisplayRole, text);
        QVERIFY2(ours == qts, qPrintable(text + " from row " + QString::number(row)));
      }
    }
    // Other searches are Qt's own.
    QCOMPARE(model.match(model.index(0), Qt::DisplayRole, "a", -1).size(), 2);
    // An exact match minds the case, so "AB.ZIP" does not find "ab.zip".
    QCOMPARE(model.match(model.index(0), Qt::DisplayRole, "AB.ZIP", 1, Qt::MatchExactly).size(), 0);
  }

  void directoryListShowsPathDotsAndSubdirectories_data() {
    QTest::addColumn<bool>("at_volume_root");
    QTest::addRow("inside a volume") << false;
    QTest::addRow("at a volume's root") << true;
  }
  void directoryListShowsPathDotsAndSubdirectories() {
    QFETCH(bool, at_volume_root);
    Area area;
    const std::string dir = area.root() + "/tree";
    area.MakeDir(dir + "/zeta");
    area.MakeDir(dir + "/Alpha");
    area.MakeDir(dir + "/.hidden");
    area.MakeDir(dir + "/alpha");
    // A plain file in the directory, which must not turn up among the rows.
    area.WriteFiles(dir, {"NOT-A-DIR.ZIP"});
    // A mount that no drive selector offers still makes its directory a volume's root.
    const MountTableFixture mounts(
        area.root(),
        {"/dev/vda1 / ext4 rw 0 0", at_volume_root ? "tmpfs " + dir + " tmpfs rw 0 0"
                                                   : "tmpfs " + dir + "/zeta tmpfs rw 0 0"});

    DirectoryListBox list("DirectoryListBox1", nullptr);
    // In the mount table the extra volume is either the directory itself or its child zeta. A
    // volume mounted below must not make the directory a root. The slash added in the second case
    // must be gone from Directory().
    list.SetDirectory(dir + (at_volume_root ? "" : "/"));
    QCOMPARE(list.Directory(), dir);
    const QString path = QString::fromStdString(dir);
    if (at_volume_root) {
      // At the root of a volume the two dot lines are missing; the path line and the
      // subdirectories stay.
      QCOMPARE(DisplayedRows(list), QStringList({path, ".hidden", "Alpha", "alpha", "zeta"}));
    } else {
      QCOMPARE(DisplayedRows(list),
               QStringList({path, ".", "..", ".hidden", "Alpha", "alpha", "zeta"}));
    }
  }

  void directoryListOfAnUnreadableDirectoryShowsOnlyItsPath_data() {
    QTest::addColumn<QString>("kind");
    QTest::addRow("missing directory") << "missing";
    QTest::addRow("a plain file") << "file";
    QTest::addRow("no permission") << "closed";
    QTest::addRow("listing refused by the file layer") << "refused";
  }
  void directoryListOfAnUnreadableDirectoryShowsOnlyItsPath() {
    QFETCH(QString, kind);
    // In these two rows no directory is made: nothing exists at the path, or a plain file does.
    const bool missing = kind == "missing" || kind == "file";
    // Permission bits do not stop root from reading, so the row would prove nothing there.
    if (kind == "closed" && ::geteuid() == 0)
      QSKIP("root reads every directory; the refused row stands in");
    Area area;
    const std::string dir = area.root() + "/closed";
    if (kind == "file") WriteBytes(dir, "not a directory");
    // Gives the directory something to show, so that a listing that succeeded after all would add
    // a row and fail the test.
    if (!missing) area.MakeDir(dir + "/inner");
    if (kind == "closed") QVERIFY(::chmod(dir.c_str(), 0) == 0);
    // The same refusal for everyone, root included, through the file layer.
    const DefaultFaultHook refuse([&](dorventa::platform::FsOp op, const std::string& path) {
      // Only the refused row gets the error, and only for listing this one directory; 0 lets the
      // rest through.
      return kind == "refused" && op == dorventa::platform::FsOp::List && path == dir ? EACCES : 0;
    });
    DirectoryListBox list("DirectoryListBox1", nullptr);
    list.SetDirectory(dir);
    QCOMPARE(DisplayedRows(list), QStringList({QString::fromStdString(dir)}));
    // Gives the permissions back, so that the directory can be read and removed again afterwards.
    if (kind == "closed") ::chmod(dir.c_str(), 0700);
  }

  void directoryListOpensByEnterOrDoubleClick_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("by_enter");
    QTest::addColumn<QString>("expected");  // relative to the area
    for (bool enter : {false, true}) {
      const char* how = enter ? "Enter" : "double-click";
      // The tree lies two levels below the volume's root, so that ".." (one level up, vol/a) and
      // "." (the root, vol) lead to different places.
      QTest::addRow("%s on a subdirectory", how) << "inner" << enter << "vol/a/tree/inner";
      QTest::addRow("%s on ..", how) << ".." << enter << "vol/a";
      QTest::addRow("%s on .", how) << "." << enter << "vol";
      QTest::addRow("%s on the path line", how) << "<path>" << enter << "vol/a/tree";
    }
  }
  void directoryListOpensByEnterOrDoubleClick() {
    QFETCH(QString, line);
    QFETCH(bool, by_enter);
    QFETCH(QString, expected);
    Area area;
    const std::string tree = area.MakeDir(area.root() + "/vol/a/tree");
    area.MakeDir(tree + "/inner");
    // The second volume, vo, is a prefix of vol as text but not as a path. Taking it for the
    // volume that holds the tree would send "." to the wrong directory.
    const MountTableFixture mounts(
        area.root(), {"/dev/vda1 / ext4 rw 0 0", "/dev/sdb1 " + area.root() + "/vol ext4 rw 0 0",
                      "/dev/sdc1 " + area.root() + "/vo ext4 rw 0 0"});
    auto list = ShownList<DirectoryListBox>("DirectoryListBox1");
    list->SetDirectory(tree);
    QSignalSpy opened(list.get(), &DirectoryListBox::itemOpened);

    // The path line is always the first row, and its text depends on where the area lies, so the
    // table uses a mark for it.
    const int row = line == "<path>" ? 0 : RowOf(*list, line);
    QVERIFY(row >= 0);
    // A single click only selects.
    ClickRow(*list, row);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(list->Directory(), tree);

    if (by_enter) {
      QTest::keyClick(list.get(), Qt::Key_Return);
    } else {
      DoubleClickRow(*list, row);
    }
    // One signal in each case, even on the path line, where the directory stays the same.
    QCOMPARE(opened.count(), 1);
    const std::string want = area.root() + "/" + expected.toStdString();
    QCOMPARE(list->Directory(), want);
    QCOMPARE(DisplayedRows(*list).front(), QString::fromStdString(want));
  }

  void directoryListCursorKeysRaiseNothing() {
    Area area;
    const std::string tree = area.MakeDir(area.root() + "/tree");
    area.MakeDir(tree + "/a");
    area.MakeDir(tree + "/b");
    auto list = ShownList<DirectoryListBox>("DirectoryListBox1");
    list->SetDirectory(tree);
    QSignalSpy opened(list.get(), &DirectoryListBox::itemOpened);
    list->setFocus();
    // The rows are the path, ".", "..", a and b, so the keys pass over lines that Enter or a
    // double click would open.
    for (int i = 0; i < 4; ++i) QTest::keyClick(list.get(), Qt::Key_Down);
    QTest::keyClick(list.get(), Qt::Key_Up);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(list->Directory(), tree);
  }

  void driveComboListsVolumesAndSelectsTheOneHoldingAPath() {
    DriveCombo combo("DriveCombo1", nullptr);
    combo.SetVolumes({"/", "/mnt/data", "/mnt/data/inner", "/srv"});
    QCOMPARE(combo.count(), 4);
    QCOMPARE(combo.itemText(0), QString("/"));

    struct Case {
      const char* path;
      const char* volume;
    };
    // The longest mount point that holds the path wins: /mnt/data/inner before /mnt/data.
    // /mnt/database only begins with the same letters, so it belongs to the root, as does a path
    // under no other volume.
    for (const Case& c :
         {Case{"/srv/bbs/files", "/srv"}, Case{"/mnt/data/inner/x", "/mnt/data/inner"},
          Case{"/mnt/database", "/"}, Case{"/mnt/data", "/mnt/data"}, Case{"/home/user", "/"}}) {
      combo.SelectVolumeOf(c.path);
      QCOMPARE(combo.Volume(), std::string(c.volume));
    }
    // The drives of the mount table, by default, and again when the list opens.
    Area area;
    // Sorted by path, and without the proc entry, the one below /run/user and the one on
    // /etc/hosts. In a mount table a blank is written as \040, which must come back as a blank.
    std::vector<std::string> expected = {"/", "/media/sysop/USB STICK", "/srv/bbs"};
    {
      const MountTableFixture mounts(
          area.root(),
          {"/dev/vda1 / ext4 rw 0 0", "proc /proc proc rw 0 0", "tmpfs /run/user/1000 tmpfs rw 0 0",
           "/dev/sdb1 /srv/bbs ext4 rw 0 0", "/dev/vda1 /etc/hosts ext4 rw 0 0",
           "/dev/sdc1 /media/sysop/USB\\040STICK vfat rw 0 0"});
      DriveCombo mounted("DriveCombo2", nullptr);
      QCOMPARE(mounted.volumes(), expected);
      QCOMPARE(mounted.itemText(1), QString("/media/sysop/USB STICK"));
    }
    {
      // Here the selector is built before the mount table is replaced, so /net/x can only come
      // from a new reading when the list opens.
      DriveCombo mounted("DriveCombo2", nullptr);
      const MountTableFixture mounts(area.root(),
                                     {"/dev/vda1 / ext4 rw 0 0", "server:/x /net/x nfs4 rw 0 0"});
      mounted.showPopup();
      QCOMPARE(mounted.volumes(), (std::vector<std::string>{"/", "/net/x"}));
      mounted.hidePopup();
    }
  }

  // At the window's sizes a long name or path is cut; its tool tip (the bubble
  // help) shows it whole.
  void longNamesAndPathsShowWholeInTheirToolTips() {
    Area area;
    const std::string dir =
        area.MakeDir(area.root() + "/dorventa-sample-areas/the-long-named-upload-area");
    const std::string file = "FILES.BBS.removed-20270104-131500";
    const std::string sub = "a-subdirectory-with-a-long-name";
    area.WriteFiles(dir, {file});
    area.MakeDir(dir + "/" + sub);

    FileListBox files("FileListBox1", nullptr);
    files.resize(117, 121);
    files.SetDirectory(dir);
    files.show();
    // Once the window is exposed the viewport has its real width, which the next comparison needs.
    QVERIFY(QTest::qWaitForWindowExposed(&files, kPatienceMs));
    const QModelIndex row = files.model()->index(RowOf(files, QString::fromStdString(file)), 0);
    // Makes sure that the name really is too wide for the list; otherwise the tool tip would be
    // tested on a name that is not cut.
    QVERIFY(files.fontMetrics().horizontalAdvance(QString::fromStdString(file)) >
            files.viewport()->width());
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), QString::fromStdString(file));

    DirectoryListBox directories("DirectoryListBox1", nullptr);
    directories.resize(125, 121);
    directories.SetDirectory(dir);
    directories.show();
    QVERIFY(QTest::qWaitForWindowExposed(&directories, kPatienceMs));
    const QString path = QString::fromStdString(dir);
    QVERIFY(directories.fontMetrics().horizontalAdvance(path) > directories.viewport()->width());
    QCOMPARE(directories.item(0)->toolTip(), path);
    // The directory has a single subdirectory, which therefore stands in the last row, below the
    // path and the dots.
    const int last = directories.count() - 1;
    QCOMPARE(directories.item(last)->text(), QString::fromStdString(sub));
    QCOMPARE(directories.item(last)->toolTip(), QString::fromStdString(sub));

    DriveCombo combo("DriveCombo1", nullptr);
    combo.resize(49, 22);
    combo.SetVolumes({"/", "/media/sysop/THE LONG LABEL OF A STICK"});
    combo.SelectVolumeOf("/media/sysop/THE LONG LABEL OF A STICK/files");
    // The closed selector shows the tip of the chosen volume, while each line of its open list
    // carries its own.
    QCOMPARE(combo.toolTip(), QString("/media/sysop/THE LONG LABEL OF A STICK"));
    QCOMPARE(combo.itemData(1, Qt::ToolTipRole).toString(),
             QString("/media/sysop/THE LONG LABEL OF A STICK"));
  }

  void driveComboRaisesVolumePickedAlsoForTheSameVolume() {
    DriveCombo combo("DriveCombo1", nullptr);
    combo.resize(49, 24);
    combo.show();
    QSignalSpy picked(&combo, &DriveCombo::volumePicked);
    combo.SelectVolumeOf("/");
    QCOMPARE(picked.count(), 0);  // setting the volume is no pick

    combo.showPopup();
    QAbstractItemView* view = combo.view();
    QTRY_VERIFY_WITH_TIMEOUT(view->isVisible(), kPatienceMs);
    // Clicks the entry that is already chosen. A combo box reports no change of index then, so the
    // signal must come from the pick itself.
    const QRect rect = view->visualRect(view->model()->index(combo.currentIndex(), 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTRY_COMPARE_WITH_TIMEOUT(picked.count(), 1, kPatienceMs);
    QCOMPARE(combo.Volume(), std::string("/"));
  }

  void descriptionListShowsCodePage850AndKeepsTheBytes() {
    DescriptionListBox list("ListBox1", nullptr);
    // In code page 850, 94 is ö, E1 is ß, 81 is ü and 84 is ä. The literal is split because the e
    // that follows E1 would be read as part of the escape.
    list.Append(
        "Gr\x94\xE1"
        "ere Level f\x81r \x84lter");
    list.Append("");
    list.Append("same");
    // Empty and repeated lines are lines of their own; none may be dropped or merged.
    list.Append("same");
    QCOMPARE(DisplayedRows(list),
             QStringList({QString::fromUtf8("Gr\u00f6\u00dfere Level f\u00fcr \u00e4lter"), "",
                          "same", "same"}));
    QCOMPARE(list.lines(), (std::vector<std::string>{"Gr\x94\xE1"
                                                     "ere Level f\x81r \x84lter",
                                                     "", "same", "same"}));
    list.Clear();
    QCOMPARE(list.count(), 0);
  }

  void descriptionListLooksAsItShould() {
    DescriptionListBox list("ListBox1", nullptr);
    QCOMPARE(list.palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x00));
    QVERIFY(QFontInfo(list.font()).fixedPitch());
    QCOMPARE(list.font().pointSize(), 10);
    // The bar is there even when each line fits, so the list's usable height does not change with
    // its text.
    QCOMPARE(list.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(list.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list.wordWrap());

    // A line wider than the list is reached by the scroll bar.
    list.resize(200, 100);
    list.show();
    list.Append(std::string(200, 'x'));
    // A maximum above zero means that there is something to scroll to. It is retried because the
    // view may lay out its rows only after the line was added.
    QTRY_VERIFY_WITH_TIMEOUT(list.horizontalScrollBar()->maximum() > 0, kPatienceMs);
  }

  void counterFieldIsReadOnly() {
    CounterField field("EntryField1", nullptr);
    QCOMPARE(field.text(), QString("n/a"));
    QVERIFY(field.isReadOnly());
    field.show();
    // The field is shown and has the focus asked for, so that the keys are refused by the field
    // itself and do not merely miss it. SetText, the program's own way in, still works.
    field.setFocus();
    QTest::keyClicks(&field, "123");
    QCOMPARE(field.text(), QString("n/a"));
    field.SetText("4711");
    QCOMPARE(field.text(), QString("4711"));
  }

  void glyphsAreDistinctTwentyByTwentyPicturesInSixteenColours() {
    const QSet<QRgb> palette = {
        qRgb(0, 0, 0),          qRgb(0x80, 0, 0),    qRgb(0, 0x80, 0),    qRgb(0x80, 0x80, 0),
        qRgb(0, 0, 0x80),       qRgb(0x80, 0, 0x80), qRgb(0, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0),
        qRgb(0x80, 0x80, 0x80), qRgb(0xFF, 0, 0),    qRgb(0, 0xFF, 0),    qRgb(0xFF, 0xFF, 0),
        qRgb(0, 0, 0xFF),       qRgb(0xFF, 0, 0xFF), qRgb(0, 0xFF, 0xFF), qRgb(0xFF, 0xFF, 0xFF)};
    std::vector<QImage> seen;
    for (Glyph glyph : {Glyph::kScissors, Glyph::kRedCross, Glyph::kQuestionMark, Glyph::kBlueBall,
                        Glyph::kUpArrow, Glyph::kDownArrow, Glyph::kGreenTick}) {
      // Brought to one format with separate alpha, so that the pixels can be read alike and the
      // pictures compared with each other.
      const QImage image = GlyphPixmap(glyph).toImage().convertToFormat(QImage::Format_ARGB32);
      QCOMPARE(image.size(), QSize(20, 20));
      int drawn = 0;
      for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
          const QRgb pixel = image.pixel(x, y);
          if (qAlpha(pixel) == 0) continue;
          // A pixel is either fully clear, and skipped above, or fully opaque; a blended edge
          // would give a colour outside the palette.
          QCOMPARE(qAlpha(pixel), 255);
          QVERIFY2(palette.contains(qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel))),
                   qPrintable(QString::number(pixel, 16)));
          ++drawn;
        }
      }
      // More than 40 of the 400 pixels must be drawn, so an empty or nearly empty picture fails.
      QVERIFY(drawn > 40);
      for (const QImage& other : seen) QVERIFY(image != other);
      // Added only after the comparison, so that no picture is compared with itself; in the end
      // each of the seven has been held against the others.
      seen.push_back(image);
    }
  }
};

// The class is declared in a source file and not in a header, so the moc output is included below
// it, where the class is already known.
DORVENTA_GUI_TEST_MAIN(TestControls)
#include "controls_test.moc"

// The window follows its areas while other programs change them: an upload
// appears, a file goes, a catalogue is written, appended to or replaced, and
// the pane's list, description and counter follow, with the selection and the
// scroll position kept. The changes are made from the test, as a board would
// make them; the test waits for what the window shows, never for a time.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractItemModel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <cstdio>

#include "gui_support.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/counter_field.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/file_list_box.h"

using dorventa::guitest::Area;
using dorventa::guitest::ClickRow;
using dorventa::guitest::CrLf;
using dorventa::guitest::Find;
using dorventa::guitest::kPatienceMs;
using dorventa::guitest::RdcRecord;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::RowOf;
using dorventa::guitest::WindowFixture;
using dorventa::guitest::WriteBytes;
using namespace dorventa::ui::qt;

namespace {

QStringList Rows(const QAbstractItemView* view) {
  QStringList rows;
  for (int row = 0; row < view->model()->rowCount(); ++row) {
    rows << view->model()->index(row, 0).data().toString();
  }
  return rows;
}

void Append(const std::string& path, std::string_view bytes) {
  WriteBytes(path, ReadBytes(path).value_or("") + std::string(bytes));
}

// Replaces a file as a board does: the new content under another name, then
// renamed over the old one.
void ReplaceByRename(const std::string& path, std::string_view bytes) {
  const std::string next = path.substr(0, path.rfind('/')) + "/FILESNEW.BBS";
  WriteBytes(next, bytes);
  QVERIFY(std::rename(next.c_str(), path.c_str()) == 0);
}

// A file held open, as a board's reader may hold the catalogue that another
// program replaces: the old file lives on, and a watch on it sees nothing more.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~HeldOpen() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool open() const { return fd_ >= 0; }

 private:
  int fd_;
};

// The name of a file of the big area.
QString Numbered(int i) {
  return QStringLiteral("F%1.ZIP").arg(i, 6, 10, QLatin1Char('0'));
}

}  // namespace

class WatchTest : public QObject, public WindowFixture {
  Q_OBJECT

  QString TopRow(FileListBox* files) { return files->indexAt(QPoint(0, 0)).data().toString(); }

 private slots:
  void init() {
    area_ = std::make_unique<Area>();
    area_->WriteFiles(area_->upper(), {"ALPHA.ZIP", "BETA.ZIP", "GAMMA.ZIP"});
    WriteBytes(Upper("FILES.BBS"), CrLf({"BETA.ZIP     Beta", "ALPHA.ZIP    Erste Zeile"}));
    WriteBytes(Upper("FILES.RDC"), RdcRecord("ALPHA.ZIP", 17));
    area_->WriteFiles(area_->lower(), {"LOWER.ZIP"});
    area_->StoreSettings();
  }
  void cleanup() { CloseWindow(); }

  // The directory and its catalogues, and nothing per file.
  void aPaneWatchesItsDirectoryAndItsCatalogues() {
    QVERIFY(OpenWindow());
    QStringList watched = Files(true)->watched();
    watched.sort();
    const QString upper = QString::fromStdString(area_->upper());
    QCOMPARE(watched, QStringList({upper, upper + "/FILES.BBS", upper + "/FILES.RDC"}));
    QCOMPARE(Files(false)->watched(), QStringList({QString::fromStdString(area_->lower())}));
  }

  void filesThatComeAndGoAreFollowed_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("rows");
    QTest::addRow("an upload") << "upload"
                               << QStringList({"ALPHA.ZIP", "BETA.ZIP", "DELTA.ZIP", "FILES.BBS",
                                               "FILES.RDC", "GAMMA.ZIP"});
    QTest::addRow("a file removed")
        << "remove" << QStringList({"ALPHA.ZIP", "FILES.BBS", "FILES.RDC", "GAMMA.ZIP"});
    QTest::addRow("a file renamed")
        << "rename"
        << QStringList({"ALPHA.ZIP", "FILES.BBS", "FILES.RDC", "GAMMA.ZIP", "ZETA.ZIP"});
    QTest::addRow("a catalogue that came")
        << "lower catalogue" << QStringList({"FILES.BBS", "LOWER.ZIP"});
  }
  void filesThatComeAndGoAreFollowed() {
    QFETCH(QString, change);
    QFETCH(QStringList, rows);
    QVERIFY(OpenWindow());
    const bool upper = change != "lower catalogue";
    QSignalSpy resets(Files(upper)->model(), &QAbstractItemModel::modelReset);
    if (change == "upload") area_->WriteFiles(area_->upper(), {"DELTA.ZIP"});
    if (change == "remove") QVERIFY(::unlink(Upper("BETA.ZIP").c_str()) == 0);
    if (change == "rename")
      QVERIFY(std::rename(Upper("BETA.ZIP").c_str(), Upper("ZETA.ZIP").c_str()) == 0);
    if (change == "lower catalogue")
      WriteBytes(area_->lower() + "/FILES.BBS", CrLf({"LOWER.ZIP    unten"}));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(Files(upper)), rows, kPatienceMs);
    QCOMPARE(resets.count(), 0);  // updated in place, never emptied
    if (change == "lower catalogue") {
      // A catalogue that came is watched from now on: its next change shows.
      QVERIFY(ClickFile(false, "LOWER.ZIP"));
      QCOMPARE(Lines(false)->lines(), std::vector<std::string>({"unten"}));
      WriteBytes(area_->lower() + "/FILES.BBS", CrLf({"LOWER.ZIP    neu"}));
      QTRY_COMPARE_WITH_TIMEOUT(Lines(false)->lines(), std::vector<std::string>({"neu"}),
                                kPatienceMs);
    }
  }

  // The file on show follows its catalogues; a catalogue replaced by a rename
  // is a new file, which is followed as well from then on.
  void theDescriptionAndCounterOnShowFollow_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("counter");
    QTest::addRow("FILES.BBS appended to")
        << "append" << QStringList({"Erste Zeile", "angehaengt"}) << "17";
    QTest::addRow("FILES.BBS replaced by a rename")
        << "replace" << QStringList({"Ersetzt"}) << "17";
    QTest::addRow("FILES.RDC rewritten") << "count" << QStringList({"Erste Zeile"}) << "18";
  }
  void theDescriptionAndCounterOnShowFollow() {
    QFETCH(QString, change);
    QFETCH(QStringList, lines);
    QFETCH(QString, counter);
    QVERIFY(OpenWindow());
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QCOMPARE(Lines(true)->lines(), std::vector<std::string>({"Erste Zeile"}));
    QCOMPARE(Counter(true)->text(), QString("17"));
    if (change == "append") Append(Upper("FILES.BBS"), CrLf({"   |angehaengt"}));
    std::optional<HeldOpen> old_catalogue;
    if (change == "replace") {
      old_catalogue.emplace(Upper("FILES.BBS"));
      QVERIFY(old_catalogue->open());
      ReplaceByRename(Upper("FILES.BBS"), CrLf({"ALPHA.ZIP    Ersetzt"}));
    }
    if (change == "count") WriteBytes(Upper("FILES.RDC"), RdcRecord("ALPHA.ZIP", 18));
    QTRY_COMPARE_WITH_TIMEOUT(Rows(Lines(true)), lines, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(Counter(true)->text(), counter, kPatienceMs);
    QCOMPARE(Files(true)->SelectedName().value_or(""), std::string("ALPHA.ZIP"));
    QVERIFY(Find<QPushButton>(window_.get(), "DownMove")->isEnabled());
    QVERIFY(Find<QPushButton>(window_.get(), "DelButton")->isEnabled());
    // And once more: the catalogue as it is now is watched, replaced or not.
    Append(Upper("FILES.BBS"), CrLf({"   |noch eine"}));
    lines << "noch eine";
    QTRY_COMPARE_WITH_TIMEOUT(Rows(Lines(true)), lines, kPatienceMs);
  }

  // A board's upload among many files: the files selected stay selected, the
  // current one current, and the file at the top of the view stays at the top.
  // Few changes are made row by row; many make the list start anew with
  // everything put back.
  void theSelectionAndScrollPositionStay_data() {
    QTest::addColumn<int>("uploads");  // every other file gets a neighbour
    QTest::addColumn<bool>("in_place");
    QTest::addColumn<int>("digits");  // of the files' numbers, 0: as they come
    QTest::addRow("one upload in front") << 1 << true << 6;
    QTest::addRow("uploads all over the list") << 150 << false << 6;
    // F9.ZIP before F10.ZIP: the panes' order is not the bytes'.
    QTest::addRow("uploads all over a list of plain numbers") << 150 << false << 0;
  }
  void theSelectionAndScrollPositionStay() {
    QFETCH(int, uploads);
    QFETCH(bool, in_place);
    QFETCH(int, digits);
    auto numbered = [digits](int i) {
      return QStringLiteral("F%1.ZIP").arg(i, digits, 10, QLatin1Char('0'));
    };
    for (int i = 0; i < 400; ++i) WriteBytes(area_->upper() + "/" + numbered(i).toStdString(), "x");
    QVERIFY(OpenWindow());
    FileListBox* files = Files(true);
    QVERIFY(ClickFile(true, numbered(200)));
    const QModelIndex second = files->model()->index(RowOf(*files, numbered(203)), 0);
    files->selectionModel()->select(second, QItemSelectionModel::Select);
    files->scrollTo(files->model()->index(RowOf(*files, numbered(190)), 0),
                    QAbstractItemView::PositionAtTop);
    QCOMPARE(TopRow(files), numbered(190));
    const std::vector<std::string> selected = files->SelectedNames();
    QCOMPARE(selected.size(), std::size_t{2});
    const std::vector<std::string> lines = Lines(true)->lines();
    QSignalSpy resets(files->model(), &QAbstractItemModel::modelReset);

    const int rows = files->model()->rowCount();
    // All written before the event loop runs again: the window sees them at once.
    for (int i = 0; i < uploads; ++i) {
      // In front of the top row, and (for many) on every side of it.
      const QString name = uploads == 1 ? QStringLiteral("A.ZIP") : numbered(i * 2) + "A";
      WriteBytes(area_->upper() + "/" + name.toStdString(), "upload");
    }
    QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), rows + uploads, kPatienceMs);
    QCOMPARE(resets.count(), in_place ? 0 : 1);
    QCOMPARE(files->SelectedNames(), selected);
    QCOMPARE(files->SelectedName().value_or(""), numbered(200).toStdString());
    QCOMPARE(TopRow(files), numbered(190));
    QCOMPARE(Lines(true)->lines(), lines);
    QCOMPARE(Counter(true)->text(), QString("n/f"));
  }

  // The file on show goes: the pane shows no file, and nothing acts on it.
  void whenTheFileOnShowGoesThePaneShowsNone() {
    QVERIFY(OpenWindow());
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QVERIFY(::unlink(Upper("ALPHA.ZIP").c_str()) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(RowOf(*Files(true), "ALPHA.ZIP"), -1, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(Counter(true)->text(), QString("n/a"), kPatienceMs);
    QCOMPARE(Lines(true)->count(), 0);
    QVERIFY(!Files(true)->SelectedName().has_value());
    for (const char* name : {"DownMove", "DownCopy", "DelButton"}) {
      QVERIFY2(!Find<QPushButton>(window_.get(), name)->isEnabled(), name);
    }
  }

  // A watched directory that goes, and one that cannot be watched at all: the
  // window lists what there is and goes on.
  void aDirectoryThatGoesOrCannotBeWatchedBreaksNothing() {
    QVERIFY(OpenWindow());
    QVERIFY(ClickFile(true, "ALPHA.ZIP"));
    QVERIFY(QDir(QString::fromStdString(area_->upper())).removeRecursively());
    QTRY_COMPARE_WITH_TIMEOUT(Files(true)->model()->rowCount(), 0, kPatienceMs);
    QTRY_COMPARE_WITH_TIMEOUT(Counter(true)->text(), QString("n/a"), kPatienceMs);
    QVERIFY(!Find<QPushButton>(window_.get(), "DelButton")->isEnabled());

    // A name that is not UTF-8 has no path the watcher can take: listed all
    // the same, and still shown anew when the operator opens it.
    const std::string odd = area_->root() + "/odd\xFF";
    // QTemporaryDir cannot remove a name it cannot spell.
    struct RemoveOdd {
      std::string dir;
      ~RemoveOdd() {
        for (const char* name : {"/INSIDE.ZIP", "/LATER.ZIP"}) ::unlink((dir + name).c_str());
        ::rmdir(dir.c_str());
      }
    } remove_odd{odd};
    QVERIFY(::mkdir(odd.c_str(), 0700) == 0);
    WriteBytes(odd + "/INSIDE.ZIP", "x");
    Files(false)->SetDirectory(odd);
    QCOMPARE(Rows(Files(false)), QStringList({"INSIDE.ZIP"}));
    WriteBytes(odd + "/LATER.ZIP", "x");
    Files(false)->SetDirectory(odd);
    QCOMPARE(Rows(Files(false)), QStringList({"INSIDE.ZIP", "LATER.ZIP"}));
    QVERIFY(window_->isVisible());
  }

  // A hundred thousand files cost two watches, and an upload among them shows
  // without the list starting anew.
  void aHundredThousandFilesAreFollowedByTheirDirectory() {
    constexpr int kFiles = 100000;
    for (int i = 0; i < kFiles; ++i) {
      const std::string path = area_->upper() + "/" + Numbered(i).toStdString();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      QVERIFY(fd >= 0);
      ::close(fd);
    }
    QVERIFY(OpenWindow());
    FileListBox* files = Files(true);
    QCOMPARE(files->model()->rowCount(), kFiles + 5);
    QCOMPARE(files->watched().size(), 3);
    QVERIFY(ClickFile(true, Numbered(50000)));
    files->scrollTo(files->currentIndex(), QAbstractItemView::PositionAtTop);
    QSignalSpy resets(files->model(), &QAbstractItemModel::modelReset);
    WriteBytes(area_->upper() + "/" + Numbered(12345).toStdString() + "A", "upload");
    QTRY_COMPARE_WITH_TIMEOUT(files->model()->rowCount(), kFiles + 6, kPatienceMs);
    QCOMPARE(resets.count(), 0);
    QCOMPARE(files->SelectedName().value_or(""), Numbered(50000).toStdString());
    QCOMPARE(TopRow(files), Numbered(50000));
  }
};

DORVENTA_GUI_TEST_MAIN(WatchTest)
#include "watch_test.moc"

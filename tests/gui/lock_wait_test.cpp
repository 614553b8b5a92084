// A move into an area whose FILES.BBS a board holds locked: the window's
// progress dialog says "Warte auf FILES.BBS …" at once; the board letting go
// lets the move go on, and "Abbrechen" calls the wait off with nothing changed.
// The board is this test, which takes the locks a board takes. The file
// layer's own wait is set far beyond the test's patience, so that only the
// board or the operator ends it.

#include <QLabel>
#include <QPushButton>
#include <QtTest>
#include <chrono>

#include "catalog/messages.h"
#include "gui_support.h"
#include "support/board_lock.h"
#include "ui/qt/command_runner.h"
#include "ui/qt/translation.h"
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
using dorventa::guitest::RdcRecord;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::RowOf;
using dorventa::guitest::WindowFixture;
using dorventa::guitest::WriteBytes;
using dorventa::testing::BoardLock;
using namespace dorventa::ui::qt;
namespace l10n = dorventa::l10n;
namespace messages = dorventa::catalog::messages;

class LockWaitTest : public QObject, public WindowFixture {
  Q_OBJECT

 private slots:
  void init() {
    area_ = std::make_unique<Area>();
    area_->WriteFiles(area_->upper(), {"ALPHA.ZIP"});
    WriteBytes(Upper("FILES.BBS"), CrLf({"ALPHA.ZIP    Erste Zeile"}));
    WriteBytes(Upper("FILES.RDC"), RdcRecord("ALPHA.ZIP", 17));
    area_->WriteFiles(area_->lower(), {"LOWER.ZIP"});
    WriteBytes(Lower("FILES.BBS"), CrLf({"LOWER.ZIP    unten"}));
    area_->StoreSettings();
    area_->fs.SetLockWait(std::chrono::milliseconds(10 * kPatienceMs));
  }
  void cleanup() {
    CloseWindow();
    UseLanguage(l10n::Language::kGerman);
  }

  void aMoveWaitsForALockedCatalogue_data() {
    QTest::addColumn<bool>("call_off");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("said");
    QTest::addRow("the board lets go")
        << false << false << QString::fromUtf8("Warte auf FILES.BBS \u2026");
    QTest::addRow("the operator calls it off")
        << true << false << QString::fromUtf8("Warte auf FILES.BBS \u2026");
    QTest::addRow("called off in English")
        << true << true << QString::fromUtf8("Waiting for FILES.BBS \u2026");
  }
  void aMoveWaitsForALockedCatalogue() {
    QFETCH(bool, call_off);
    QFETCH(bool, english);
    QFETCH(QString, said);
    if (english) QVERIFY(UseLanguage(l10n::Language::kEnglish));
    QVERIFY(OpenWindow());
    auto* files = Find<FileListBox>(window_.get(), "FileListBox1");
    ClickRow(*files, RowOf(*files, "ALPHA.ZIP"));
    const std::optional<std::string> upper_bbs = ReadBytes(Upper("FILES.BBS"));
    const std::optional<std::string> lower_bbs = ReadBytes(Lower("FILES.BBS"));

    auto board = std::make_unique<BoardLock>(Lower("FILES.BBS"));
    QVERIFY(board->locked());
    // The progress dialog would come only after a long while by itself: what
    // shows it here is the wait.
    window_->runner().SetShowDelay(std::chrono::milliseconds(10 * kPatienceMs));
    QString wait_text;
    QString wait_place;
    bool wait_visible = false;
    connect(&window_->runner(), &QtCommandRunner::waitShown, this, [&](ProgressBox* box) {
      auto* label = box->findChild<QLabel*>("LockWait");
      wait_text = label->text();
      wait_visible = label->isVisible();
      wait_place = box->findChild<QLabel*>("LockWaitPlace")->text();
      if (call_off) {
        Click(box->findChild<QPushButton*>("StopButton"));
      } else {
        board.reset();
      }
    });
    // The move runs in the runner's own event loop; this returns once it has ended.
    Click(Find<QPushButton>(window_.get(), "DownMove"));

    QCOMPARE(wait_text, said);
    QVERIFY(wait_visible);
    QCOMPARE(wait_place, QString::fromStdString(area_->lower()));
    QVERIFY(!window_->runner().running());
    QVERIFY(!window_->handlers().busy());
    QCOMPARE(window_->findChild<ProgressBox*>(), nullptr);
    auto* upper_lines = Find<DescriptionListBox>(window_.get(), "ListBox1");
    auto* lower_lines = Find<DescriptionListBox>(window_.get(), "ListBox2");
    if (call_off) {
      const std::vector<std::string> stopped{std::string(messages::kStopped)};
      QCOMPARE(upper_lines->lines(), stopped);
      QCOMPARE(lower_lines->lines(), stopped);
      QVERIFY(Exists(Upper("ALPHA.ZIP")));
      QVERIFY(!Exists(Lower("ALPHA.ZIP")));
      QCOMPARE(ReadBytes(Upper("FILES.BBS")), upper_bbs);
      QCOMPARE(ReadBytes(Lower("FILES.BBS")), lower_bbs);
      QCOMPARE(QDir(QString::fromStdString(area_->lower())).entryList(QDir::Files | QDir::Hidden),
               QStringList({"FILES.BBS", "LOWER.ZIP"}));
    } else {
      QCOMPARE(lower_lines->lines(), std::vector<std::string>({std::string(messages::kMoved)}));
      QVERIFY(!Exists(Upper("ALPHA.ZIP")));
      QVERIFY(Exists(Lower("ALPHA.ZIP")));
      QVERIFY(ReadBytes(Lower("FILES.BBS")).value_or("").find("ALPHA.ZIP    Erste Zeile") !=
              std::string::npos);
    }
  }
};

DORVENTA_GUI_TEST_MAIN(LockWaitTest)
#include "lock_wait_test.moc"

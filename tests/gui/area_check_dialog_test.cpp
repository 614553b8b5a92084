// "Bereich prüfen ...": the context menu of each pane's file list (right click
// and the menu key) opens the report dialog of that pane's area, whose buttons
// run the repairs; the main window's layout stays as it is.

#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/file_list_box.h"

using dorventa::guitest::Area;
using dorventa::guitest::Click;
using dorventa::guitest::CrLf;
using dorventa::guitest::Find;
using dorventa::guitest::kPatienceMs;
using dorventa::guitest::ModalDriver;
using dorventa::guitest::RdcRecord;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::TypeText;
using dorventa::guitest::WindowFixture;
using dorventa::guitest::WriteBytes;
using namespace dorventa::ui::qt;

namespace {

const std::string kUpperBbs =
    CrLf({"ALPHA.ZIP    Erste Zeile", "GONE.ZIP     Weg", "   |auch weg"});

class TestAreaCheckDialog : public QObject, public WindowFixture {
  Q_OBJECT

 private:
  QMenu* Menu(bool upper) {
    return Find<QMenu>(window_.get(), upper ? "FileListBox1Menu" : "FileListBox2Menu");
  }
  // The right mouse button's context menu request on a pane's file list.
  void RightClick(bool upper) {
    QWidget* viewport = Files(upper)->viewport();
    const QPoint at(5, 5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
  }
  // Opens the report dialog from a pane's context menu, runs `act` in it, and
  // returns the report's text as the dialog showed it first. Each repair `act`
  // starts asks first: `answers` say yes (true) or no to them in turn, and
  // `questions` gets what they asked.
  QString OpenDialog(bool upper, const std::function<void(QWidget&)>& act,
                     const std::vector<bool>& answers = {}, QStringList* questions = nullptr) {
    QString first_report;
    ModalDriver driver;
    driver.Then("AreaCheckDialog", [&](QWidget& dialog) {
      first_report = dialog.findChild<QPlainTextEdit*>("Report")->toPlainText();
      act(dialog);
      Click(dialog.findChild<QPushButton*>("Close"));
    });
    for (bool yes : answers) {
      driver.Then("RepairQuestion", [yes, questions](QWidget& box) {
        auto& ask = static_cast<QMessageBox&>(box);
        if (questions != nullptr) questions->append(ask.text());
        Click(ask.button(yes ? QMessageBox::Ok : QMessageBox::Cancel));
      });
    }
    driver.Start();
    QMenu* menu = Menu(upper);
    RightClick(upper);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs); }();
    menu->findChild<QAction*>("CheckArea")->trigger();
    menu->close();
    [&] {
      QTRY_VERIFY2_WITH_TIMEOUT(driver.done(), qPrintable(driver.waiting_for()), kPatienceMs);
    }();
    return first_report;
  }

 private slots:
  void init() {
    area_ = std::make_unique<Area>();
    area_->WriteFiles(area_->upper(), {"ALPHA.ZIP", "NEU.ZIP"});
    WriteBytes(Upper("FILES.BBS"), kUpperBbs);
    WriteBytes(Upper("FILES.RDC"), RdcRecord("ALPHA.ZIP", 1) + RdcRecord("GONE.ZIP", 2));
    area_->WriteFiles(area_->lower(), {"OTHER.ZIP"});
    area_->StoreSettings();
    QVERIFY(OpenWindow());
  }
  void cleanup() { CloseWindow(); }

  void rightClickAndMenuKeyOpenTheMenu() {
    for (bool upper : {true, false}) {
      QMenu* menu = Menu(upper);
      QVERIFY(menu != nullptr);
      QCOMPARE(menu->findChild<QAction*>("CheckArea")->text(),
               QStringLiteral("Bereich pr\u00fcfen ..."));
      RightClick(upper);
      QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs);
      menu->close();
      QTRY_VERIFY_WITH_TIMEOUT(!menu->isVisible(), kPatienceMs);
      // The menu key: the window system delivers it to the window as a
      // keyboard context menu request, which goes to the focus widget.
      window_->activateWindow();
      Files(upper)->setFocus();
      QTRY_VERIFY_WITH_TIMEOUT(Files(upper)->hasFocus(), kPatienceMs);
      const QPoint centre = window_->rect().center();
      QContextMenuEvent key(QContextMenuEvent::Keyboard, centre, window_->mapToGlobal(centre));
      QApplication::sendEvent(window_->windowHandle(), &key);
      QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), kPatienceMs);
      menu->close();
    }
  }

  void dialogListsThePanesAreaAndItsRepairsMendIt() {
    const QString report = OpenDialog(
        true,
        [&](QWidget& dialog) {
          auto* add = dialog.findChild<QPushButton*>("AddMissing");
          auto* remove = dialog.findChild<QPushButton*>("RemoveOrphans");
          auto* recover = dialog.findChild<QPushButton*>("RecoverTemp");
          QVERIFY(add->isEnabled());
          QVERIFY(remove->isEnabled());
          QVERIFY(!recover->isEnabled());
          Click(remove);
          QVERIFY(!remove->isEnabled());
          TypeText(dialog.findChild<QLineEdit*>("Placeholder"),
                   QStringLiteral("Neu: \u00fcbernommen"));
          Click(add);
          QVERIFY(!add->isEnabled());
          const QString after = dialog.findChild<QPlainTextEdit*>("Report")->toPlainText();
          QVERIFY2(after.contains(QStringLiteral(
                       "erledigt: Eintrag f\u00fcr NEU.ZIP in FILES.BBS erg\u00e4nzt")),
                   qPrintable(after));
          QVERIFY2(after.endsWith(QStringLiteral("1 Bereich gepr\u00fcft: in Ordnung")),
                   qPrintable(after));
        },
        {true, true});
    QVERIFY2(report.contains(QStringLiteral("Dateien ohne Eintrag in FILES.BBS: 1\n    NEU.ZIP")),
             qPrintable(report));
    QVERIFY2(report.contains(QStringLiteral("Eintr\u00e4ge ohne Datei: 1\n    Zeile 2: GONE.ZIP")),
             qPrintable(report));
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), CrLf({"ALPHA.ZIP    Erste Zeile",
                                                  "NEU.ZIP      Neu: \x81"
                                                  "bernommen"}));
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), RdcRecord("ALPHA.ZIP", 1));
  }

  // A repair asks before it changes anything; no leaves the area as it was.
  // Beside a leftover temporary list it says that the leftovers go first.
  void aRepairAsksFirstAndNoChangesNothing() {
    QStringList questions;
    OpenDialog(
        true,
        [&](QWidget& dialog) {
          auto* remove = dialog.findChild<QPushButton*>("RemoveOrphans");
          Click(remove);
          QVERIFY(remove->isEnabled());
        },
        {false}, &questions);
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), kUpperBbs);
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].contains(QStringLiteral("ohne Datei entfernen")),
             qPrintable(questions[0]));
    QVERIFY2(!questions[0].contains(QStringLiteral("Zuerst")), qPrintable(questions[0]));

    WriteBytes(Upper("FILESNEW.BBS"), kUpperBbs + CrLf({"NEU.ZIP      Aus dem Rest"}));
    questions.clear();
    OpenDialog(
        true, [&](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("AddMissing")); }, {true},
        &questions);
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].startsWith(QStringLiteral("Zuerst werden die Reste aufger\u00e4umt")),
             qPrintable(questions[0]));
    // The leftover held the whole list and NEU.ZIP's entry: it took the list's place.
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), kUpperBbs + CrLf({"NEU.ZIP      Aus dem Rest"}));
  }

  void lowerPaneChecksItsOwnArea() {
    bool add = false;
    bool remove = true;
    bool recover = true;
    const QString report = OpenDialog(false, [&](QWidget& dialog) {
      add = dialog.findChild<QPushButton*>("AddMissing")->isEnabled();
      remove = dialog.findChild<QPushButton*>("RemoveOrphans")->isEnabled();
      recover = dialog.findChild<QPushButton*>("RecoverTemp")->isEnabled();
    });
    QCOMPARE(report, QString::fromStdString(area_->lower()) +
                         QStringLiteral(": 1 Befund (1 Datei, 0 Eintr\u00e4ge, 0 Datens\u00e4tze)\n"
                                        "  Dateien ohne Eintrag in FILES.BBS: 1\n"
                                        "    OTHER.ZIP\n"
                                        "1 Bereich gepr\u00fcft: 1 Befund"));
    QVERIFY(add);
    QVERIFY(!remove);
    QVERIFY(!recover);
    // Only looked at: neither area changed.
    QCOMPARE(QDir(QString::fromStdString(area_->lower()))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"OTHER.ZIP"}));
    QCOMPARE(ReadBytes(Upper("FILES.BBS")), kUpperBbs);
    QCOMPARE(ReadBytes(Upper("FILES.RDC")), RdcRecord("ALPHA.ZIP", 1) + RdcRecord("GONE.ZIP", 2));
  }
};

}  // namespace

DORVENTA_GUI_TEST_MAIN(TestAreaCheckDialog)
#include "area_check_dialog_test.moc"

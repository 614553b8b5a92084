// The program's run: the first start (settings dialog, then the information
// box, before the main window is shown), the end by "Ende" or the window's
// frame, the error box for an error a handler raises, and the command line.

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"
#include "platform/file_system.h"
#include "support/language_words.h"
#include "ui/qt/widgets/directory_list_box.h"

using dorventa::app::Application;
using dorventa::app::Arguments;
using dorventa::app::ParseArguments;
using dorventa::app::RunMainWindow;
using dorventa::guitest::Area;
using dorventa::guitest::Click;
using dorventa::guitest::Find;
using dorventa::guitest::ModalDriver;
using dorventa::guitest::ReadBytes;
using dorventa::guitest::TypeText;
using dorventa::ui::qt::DirectoryListBox;

namespace {

// The cast is unchecked: the running QCoreApplication must exist and be an Application before a
// test calls this.
Application& App() {
  return *static_cast<Application*>(QCoreApplication::instance());
}

// Counts the main window only once it is visible. A "Form1" that is built but still hidden gives
// false, which is what the first-start tests need to tell the two apart.
bool MainWindowShown() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == "Form1" && window->isVisible()) return true;
  }
  return false;
}

// The QVERIFY leaves only this helper: a missing field is recorded as a failure, but the calling
// step runs on. Clearing comes first so that an earlier entry, such as the "-3" in Spaces, does
// not mix with the text typed next.
void Fill(QWidget& dialog, const char* field, const QString& text) {
  auto* entry = dialog.findChild<QLineEdit*>(field);
  QVERIFY(entry != nullptr);
  entry->clear();
  TypeText(entry, text);
}

}  // namespace

// Qt Test runs each private slot as a test, with rows from the slot of the same name ending in
// _data. RunMainWindow returns only when the run is over, so a test queues its clicks on a
// ModalDriver beforehand, one step per expected window in order of appearance. The steps mostly
// copy what they see into locals that are compared after the run, because a QVERIFY inside a
// lambda would leave just the lambda.
class TestApp : public QObject {
  Q_OBJECT

 private slots:
  // Runs after each test and data row, also when a QVERIFY returned early. The handlers set below
  // capture a local by reference, so one left in place could write to a variable that is gone.
  void cleanup() { App().SetTerminate(nullptr); }

  // Five steps must come in exactly this order: the settings dialog three times (refused, closed,
  // accepted), the information box, then the main window.
  void theFirstStartAsksForSettingsThenShowsTheInfoBoxThenTheWindow() {
    Area area;
    QVERIFY(!dorventa::guitest::Exists(area.settings_path()));
    ModalDriver driver;
    // The flags start as false, so a step that did not run cannot pass the checks at the end.
    bool hidden_at_dialog = false;
    bool abbruch_disabled = false;
    bool hidden_at_info = false;
    bool stored_at_info = false;
    QStringList kept;
    std::string upper_shown;
    std::string lower_shown;
    // OK without entries: refused, the dialog comes back.
    driver.Then("configform", [&](QWidget& box) {
      hidden_at_dialog = !MainWindowShown();
      abbruch_disabled = !Find<QPushButton>(&box, "BitButton2")->isEnabled();
      // The "-3" also serves as a marker: the next two steps read it back to see that the dialog
      // kept its entries.
      Fill(box, "Spaces", "-3");
      Click(Find<QPushButton>(&box, "BitButton1"));
    });
    // Closing by the frame brings it back, too, with the entries as left.
    driver.Then("configform", [&](QWidget& box) {
      kept << box.findChild<QLineEdit*>("Spaces")->text();
      box.close();
    });
    driver.Then("configform", [&](QWidget& box) {
      kept << box.findChild<QLineEdit*>("Spaces")->text();
      Fill(box, "LongDesc", "|");
      // With "|" as LongDesc, 31 gives the continuation prefix compared at the end: 31 spaces and
      // the bar, 32 characters.
      Fill(box, "Spaces", "31");
      Fill(box, "Pfad1", QString::fromStdString(area.upper()));
      Fill(box, "Pfad2", QString::fromStdString(area.lower()));
      Click(Find<QPushButton>(&box, "BitButton1"));
    });
    driver.Then("infos", [&](QWidget& box) {
      hidden_at_info = !MainWindowShown();
      // Has to be read here: a check after the run would not show that the settings were stored
      // before the information box came.
      stored_at_info = area.settings.SettingsFileValid();
      Click(Find<QPushButton>(&box, "BitButton1"));
    });
    driver.Then("Form1", [&](QWidget& window) {
      upper_shown = Find<DirectoryListBox>(&window, "DirectoryListBox1")->Directory();
      lower_shown = Find<DirectoryListBox>(&window, "DirectoryListBox2")->Directory();
      Click(Find<QPushButton>(&window, "BitButton1"));  // "Ende"
    });
    // Must come before RunMainWindow, which blocks until the window is closed.
    driver.Start();

    const int status = RunMainWindow(App(), {area.settings_path(), false});
    // Checked ahead of the values, so that a window that did not appear is reported by name and
    // not as a puzzling mismatch further down.
    QVERIFY2(driver.done(), qPrintable("did not come: " + driver.waiting_for()));
    QCOMPARE(status, 0);
    QVERIFY(hidden_at_dialog);
    QVERIFY(abbruch_disabled);
    // One entry from after the refusal and one from after the close by the frame: neither reset
    // the field.
    QCOMPARE(kept, QStringList({"-3", "-3"}));
    QVERIFY(hidden_at_info);
    QVERIFY(stored_at_info);
    QCOMPARE(upper_shown, area.upper());
    QCOMPARE(lower_shown, area.lower());
    QCOMPARE(area.settings.GetContinuationPrefix(), std::string(31, ' ') + "|");
  }

  void aValidSettingsFileOpensTheWindowDirectly() {
    Area area;
    area.StoreSettings();
    ModalDriver driver;
    QString first;
    driver.Then("Form1", [&](QWidget& window) {
      // A settings dialog or information box still open over the main window would show up as the
      // active modal widget. If the step does not run, the string stays empty and the comparison
      // fails as well.
      first = QApplication::activeModalWidget() ? "a box" : "the window";
      window.close();
    });
    driver.Start();
    QCOMPARE(RunMainWindow(App(), {area.settings_path(), false}), 0);
    QVERIFY(driver.done());
    QCOMPARE(first, QString("the window"));
  }

  void endeAndTheWindowsCloseEndTheProgramAndLeaveTheSettingsAlone_data() {
    QTest::addColumn<bool>("by_ende");
    QTest::addRow("Ende") << true;
    QTest::addRow("closed by the frame") << false;
  }
  void endeAndTheWindowsCloseEndTheProgramAndLeaveTheSettingsAlone() {
    QFETCH(bool, by_ende);
    Area area;
    area.StoreSettings();
    const QString path = QString::fromStdString(area.settings_path());
    const std::string bytes = *ReadBytes(area.settings_path());
    // The time is kept besides the bytes because rewriting the file with the same content would
    // leave the bytes equal.
    const QDateTime modified = QFileInfo(path).lastModified();
    ModalDriver driver;
    driver.Then("Form1", [&](QWidget& window) {
      if (by_ende) {
        Click(Find<QPushButton>(&window, "BitButton1"));
      } else {
        window.close();
      }
    });
    driver.Start();
    QCOMPARE(RunMainWindow(App(), {area.settings_path(), false}), 0);
    QVERIFY(driver.done());
    QVERIFY(!MainWindowShown());
    QCOMPARE(*ReadBytes(area.settings_path()), bytes);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
  }

  void anErrorRaisedInAHandlerIsShownAndEndsTheProgram() {
    Area area;
    area.StoreSettings();
    int ended_with = 0;
    // The handler just records the status, so the test process lives on and can compare it.
    App().SetTerminate([&](int status) { ended_with = status; });
    QString title;
    QString text;
    ModalDriver driver;
    driver.Then("Form1", [&](QWidget& window) {
      // The settings file goes away while the program runs: "Konfiguration"
      // cannot read it.
      QVERIFY(std::remove(area.settings_path().c_str()) == 0);
      Click(Find<QPushButton>(&window, "BitButton2"));
      // The recording handler does not end the process, so the step closes the window itself to
      // let the run finish.
      window.close();
    });
    driver.Then("ExceptionBox", [&](QWidget& box) {
      title = box.windowTitle();
      text = static_cast<QMessageBox&>(box).text();
      Click(static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
    });
    driver.Start();
    // The return value is not looked at here; the status is taken from the terminate handler.
    RunMainWindow(App(), {area.settings_path(), false});
    QVERIFY2(driver.done(), qPrintable("did not come: " + driver.waiting_for()));
    QCOMPARE(title, QString("Exception occured"));
    QVERIFY2(text.contains(QString::fromStdString(area.settings_path())), qPrintable(text));
    QVERIFY2(text.contains("beendet"), qPrintable(text));
    QCOMPARE(ended_with, dorventa::app::kFatalStatus);
    // Guards the line above: were kFatalStatus 0, the initial value of ended_with would match it
    // even if the handler had not been called.
    QVERIFY(ended_with != 0);
  }

  void anErrorAtTheFirstStartIsShownBeforeTheWindowEverAppears() {
    Area area;
    // The settings file's directory does not exist: storing fails.
    const std::string path = area.root() + "/missing/KALDURIN.INI";
    int ended_with = 0;
    App().SetTerminate([&](int status) { ended_with = status; });
    bool window_seen = false;
    QString text;
    ModalDriver driver;
    driver.Then("configform", [&](QWidget& box) {
      Fill(box, "LongDesc", "|");
      // This single entry is enough for the dialog to go on to storing, where the missing
      // directory raises the error.
      Click(Find<QPushButton>(&box, "BitButton1"));
    });
    driver.Then("ExceptionBox", [&](QWidget& box) {
      // Sampled while the error box is open. No step for "Form1" is queued, so nothing here would
      // close a main window that came up later.
      window_seen = MainWindowShown();
      text = static_cast<QMessageBox&>(box).text();
      Click(static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
    });
    driver.Start();
    const int status = RunMainWindow(App(), {path, false});
    QVERIFY2(driver.done(), qPrintable("did not come: " + driver.waiting_for()));
    // The fatal status has to arrive both ways, as the run's result and through the terminate
    // handler.
    QCOMPARE(status, dorventa::app::kFatalStatus);
    QCOMPARE(ended_with, dorventa::app::kFatalStatus);
    QVERIFY(!window_seen);
    QVERIFY2(text.contains(QString::fromStdString(path)), qPrintable(text));
  }

  void theCommandLineIsRead_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("settings");  // "<none>" when not given
    QTest::addColumn<bool>("help");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("error");
    QTest::addRow("nothing") << QStringList() << "<none>" << false << false << false;
    QTest::addRow("--settings FILE")
        << QStringList({"--settings", "/a/b.ini"}) << "/a/b.ini" << false << false << false;
    QTest::addRow("--settings=FILE")
        << QStringList({"--settings=/a/b.ini"}) << "/a/b.ini" << false << false << false;
    QTest::addRow("--settings without a file")
        << QStringList({"--settings"}) << "<none>" << false << false << true;
    QTest::addRow("--settings= empty")
        << QStringList({"--settings="}) << "" << false << false << true;
    QTest::addRow("--help") << QStringList({"--help"}) << "<none>" << true << false << false;
    QTest::addRow("--version") << QStringList({"--version"}) << "<none>" << false << true << false;
    QTest::addRow("unknown") << QStringList({"--bogus"}) << "<none>" << false << false << true;
    QTest::addRow("a stray operand") << QStringList({"file"}) << "<none>" << false << false << true;
  }
  void theCommandLineIsRead() {
    QFETCH(QStringList, args);
    QFETCH(QString, settings);
    QFETCH(bool, help);
    QFETCH(bool, version);
    QFETCH(bool, error);
    // Holds the arguments without the program's name; the row "nothing" passes an empty vector.
    std::vector<std::string> raw;
    for (const QString& arg : args) raw.push_back(arg.toStdString());
    const Arguments parsed = ParseArguments(raw);
    QCOMPARE(parsed.settings_file.has_value() ? QString::fromStdString(*parsed.settings_file)
                                              : QString("<none>"),
             settings);
    QCOMPARE(parsed.help, help);
    QCOMPARE(parsed.version, version);
    // Compares only whether there is a message, not its wording; theProgramRefusesUnknownArguments
    // checks the wording of one.
    QCOMPARE(!parsed.error.empty(), error);
  }

  // The flag is off unless given, and it takes no value: the "--settings" behind it is still read
  // as an option with its file.
  void asRootInSharedAreasIsAnOptionOfItsOwn() {
    const Arguments plain = ParseArguments({"--settings", "K.INI"});
    QVERIFY(!plain.as_root_in_shared_areas);
    const Arguments parsed = ParseArguments({"--as-root-in-shared-areas", "--settings", "K.INI"});
    QVERIFY(parsed.as_root_in_shared_areas);
    QVERIFY(parsed.error.empty());
    QCOMPARE(QString::fromStdString(parsed.settings_file.value_or("")), QString("K.INI"));
    QVERIFY(dorventa::app::UsageText().contains("--as-root-in-shared-areas"));
  }

  // --version prints the caption and --help the usage, each alone on standard
  // output; with the window's platform and without any display alike (and in
  // English), as neither needs a window.
  void theProgramAnswersVersionAndHelp_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("headless");
    QTest::addColumn<QByteArray>("out");
    const QByteArray caption("Dorventa v1.3 (7.11.96)\n");
    const QByteArray usage = dorventa::app::UsageText().toUtf8();
    QTest::addRow("--version") << "--version" << false << caption;
    QTest::addRow("--help") << "--help" << false << usage;
    QTest::addRow("--version without a display") << "--version" << true << caption;
    // English is named explicitly because the headless run sets LANG to en_US.UTF-8; the row with
    // the window's platform expects the default text.
    QTest::addRow("--help without a display")
        << "--help" << true
        << dorventa::app::UsageText(dorventa::l10n::Language::kEnglish).toUtf8();
  }
  void theProgramAnswersVersionAndHelp() {
    QFETCH(QString, argument);
    QFETCH(bool, headless);
    QFETCH(QByteArray, out);
    QProcess program;
    if (headless) {
      QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
      // LC_ALL goes because it takes precedence over LANG, set below. QT_QPA_PLATFORM goes because
      // it could select a platform that works without a display and so hide a need for one.
      for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "LC_ALL"}) {
        bare.remove(QString::fromLatin1(name));
      }
      bare.insert(QStringLiteral("LANG"), QStringLiteral("en_US.UTF-8"));
      program.setProcessEnvironment(bare);
    }
    program.start(DORVENTA_GUI, {argument});
    // Also false when the program could not be started. The exit status is checked before the
    // code, which means something only after a normal exit.
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QCOMPARE(program.readAllStandardOutput(), out);
    QCOMPARE(program.readAllStandardError(), QByteArray());
  }

  void theUsageNamesEveryOption() {
    const QString english = dorventa::app::UsageText(dorventa::l10n::Language::kEnglish);
    QVERIFY2(english.startsWith("Usage: dorventa [--settings FILE] [--as-root-in-shared-areas]\n"
                                "       dorventa --help | --version\n"),
             qPrintable(english));
    const QString german = dorventa::app::UsageText(dorventa::l10n::Language::kGerman);
    QVERIFY2(german.startsWith("Aufruf: dorventa [--settings FILE] [--as-root-in-shared-areas]\n"
                               "        dorventa --help | --version\n"),
             qPrintable(german));
    for (const QString& usage : {english, german}) {
      for (const char* option : {"--settings FILE  ", "--as-root-in-shared-areas\n"}) {
        // The leading line break demands a line that begins with the option. The synopsis does not
        // match, as "[" stands in front of the options there.
        QVERIFY2(usage.contains(QLatin1String("\n") + QLatin1String(option)), option);
      }
    }
    // Each in its language.
    for (const QString& line : english.split('\n')) {
      // The check is crosswise, German words in the English text and English words in the German
      // one, and goes line by line so that a failure prints the offending line.
      QVERIFY2(dorventa::testing::GermanWordIn(line.toStdString()).empty(), qPrintable(line));
    }
    for (const QString& line : german.split('\n')) {
      QVERIFY2(dorventa::testing::EnglishWordIn(line.toStdString()).empty(), qPrintable(line));
    }
  }

  void theProgramRefusesUnknownArguments() {
    QProcess program;
    program.start(DORVENTA_GUI, {"--no-such-option"});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    // A wrong command line ends with 2, and standard output stays empty: message and usage both go
    // to standard error.
    QCOMPARE(program.exitCode(), 2);
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
    // The platform's own warnings, if any, may come first.
    const QByteArray err = program.readAllStandardError();
    // Only the end is compared, but exactly: the message, an empty line, then the whole usage. The
    // expected message is German, so the program must run in that language here.
    QVERIFY2(err.endsWith("dorventa: unbekanntes Argument: --no-such-option\n\n" +
                          dorventa::app::UsageText().toUtf8()),
             err.constData());
  }
};

// TestApp declares Q_OBJECT in a .cpp file, so the generated app_test.moc has to be included here;
// without it the class's meta-object code would be missing.
DORVENTA_GUI_TEST_MAIN(TestApp)
#include "app_test.moc"

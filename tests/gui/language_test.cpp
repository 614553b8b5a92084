// The window in each language: German (the source) for German and C locales,
// English for English ones. The caption and the files written are the same in
// every language; every German text of the forms has an English one.

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <map>
#include <optional>

#include "gui_support.h"
#include "l10n/localize.h"
#include "support/language_words.h"
#include "support/scoped_env.h"
#include "ui/qt/area_check_dialog.h"
#include "ui/qt/command_runner.h"
#include "ui/qt/config.h"
#include "ui/qt/edit_boxes.h"
#include "ui/qt/info.h"
#include "ui/qt/qt_boxes.h"
#include "ui/qt/translation.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/vf_un2.h"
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
using dorventa::guitest::WriteBytes;
using dorventa::testing::ScopedEnv;
using dorventa::ui::ModalResult;
using namespace dorventa::ui::qt;

namespace {

// The texts of a form (caption, labels, buttons and their tool tips), by object name.
std::map<QString, QString> Texts(QWidget& form) {
  // These two keys are present even when the texts are empty, so the maps of two languages stay
  // the same size.
  std::map<QString, QString> texts{{QStringLiteral("caption"), form.windowTitle()},
                                   {QStringLiteral("tip"), form.toolTip()}};
  for (QWidget* child : form.findChildren<QWidget*>()) {
    const QString name = child->objectName();
    // The lists and the drive selector show paths and data, not texts of the form.
    if (auto* label = qobject_cast<QLabel*>(child)) {
      texts[name] = label->text();
    } else if (auto* button = qobject_cast<QAbstractButton*>(child)) {
      texts[name] = button->text();
    } else {
      continue;
    }
    // Tool tips count for labels and buttons only, as the other children were skipped above. A tip
    // present in just one language shows up later as a missing key or a different map size.
    if (!child->toolTip().isEmpty()) texts[name + QStringLiteral(" tip")] = child->toolTip();
  }
  return texts;
}

// Builds the forms afresh in the language in force and collects their texts, so SetLocale has to
// come first. Nothing is shown on the screen.
std::map<QString, QString> TextsOfEachForm() {
  std::map<QString, QString> all;
  Area area;
  area.WriteFiles(area.upper(), {"A.ZIP"});
  area.StoreSettings();
  // Declared before the dialogs that take it as parent: locals go in reverse order, so the dialogs
  // are gone before the window. The other way round, the window would delete children that live on
  // the stack.
  MainWindow window(area.fs, area.settings);
  Tinfos infos(&window);
  TMsgBox question(&window, "FILE.ZIP", "/srv/neu");
  Tconfigform config(&window);
  BatchConfirmBox batch(&window, {"A.ZIP", "B.ZIP"}, "/srv/neu");
  RenameBox rename(&window, "FILE.ZIP", "/srv/neu");
  // The area check on an area with a file that has no entry: a group that the
  // dialog's button mends.
  AreaCheckDialog check(area.fs, area.settings, area.upper(), nullptr, &window);
  dorventa::ui::DescriptionProblem problem;
  problem.kind = dorventa::ui::DescriptionProblem::Kind::kLineTooLong;
  problem.line = 2;
  problem.limit = 255;
  DescriptionBox description(&window, "FILE.ZIP", "Text", problem);
  SharedProgress progress;
  progress.Start(5000000, 3);
  // The caption goes through the translation here; as a bare literal it would be handed to the box
  // in German in both runs.
  ProgressBox progress_box(&window, QCoreApplication::translate("QtCommandRunner", "Kopieren"),
                           progress);
  for (QWidget* form :
       std::initializer_list<QWidget*>{&window, &infos, &question, &config, &batch, &rename,
                                       &description, &progress_box, &check}) {
    // The form's name is part of the key because forms share control names: the question and the
    // info box both have a StaticText1, and one would overwrite the other.
    for (const auto& [name, text] : Texts(*form)) all[form->objectName() + "/" + name] = text;
  }
  // The report without the area's path, which is no text of the program.
  all["AreaCheckDialog/Report"] = Find<QPlainTextEdit>(&check, "Report")
                                      ->toPlainText()
                                      .remove(QString::fromStdString(area.upper()));
  // The commands of the file lists' context menus, and the keys they name.
  for (QAction* action : window.findChildren<QAction*>()) {
    // An action without a name has no key of its own to be compared under.
    if (action->objectName().isEmpty()) continue;
    all["menu/" + action->objectName()] = action->text();
    if (!action->shortcut().isEmpty()) {
      all["menu/" + action->objectName() + " key"] =
          action->shortcut().toString(QKeySequence::NativeText);
    }
  }
  return all;
}

}  // namespace

// Tests that depend on the language pick it with SetLocale before they build a window or box. Qt
// Test calls cleanup() after each test and after each data row, also when a check failed, so no
// language carries over into the next one.
class TestLanguage : public QObject {
  Q_OBJECT

  // Sets the three locale variables for the test (an empty string removes one)
  // and takes the language they ask for, as the program does at its start.
  void SetLocale(const QString& lc_all, const QString& lc_messages, const QString& lang) {
    // The first call in a test creates the guard, later ones only change its value. The value to
    // restore thus stays the one from before the test, even when SetLocale runs twice.
    auto set = [](std::optional<ScopedEnv>& variable, const char* name, const QString& value) {
      // Kept in a local of its own, as the pointer below refers to its bytes.
      const QByteArray bytes = value.toUtf8();
      const char* text = value.isEmpty() ? nullptr : bytes.constData();
      if (variable) {
        variable->Set(text);
      } else {
        variable.emplace(name, text);
      }
    };
    set(lc_all_, "LC_ALL", lc_all);
    set(lc_messages_, "LC_MESSAGES", lc_messages);
    set(lang_, "LANG", lang);
    // Only after all three are set: the language follows from them together, and a half-changed
    // set could give the wrong one.
    UseLanguage(dorventa::l10n::CurrentLanguage());
  }

  std::optional<ScopedEnv> lc_all_;
  std::optional<ScopedEnv> lc_messages_;
  std::optional<ScopedEnv> lang_;

 private slots:
  // The locale variables as they were before the test, and their language.
  void cleanup() {
    // The guards go before the language is read again; otherwise CurrentLanguage would still see
    // the test's values. The program's main sets LC_ALL to C.UTF-8, so this leads back to German.
    lc_all_.reset();
    lc_messages_.reset();
    lang_.reset();
    UseLanguage(dorventa::l10n::CurrentLanguage());
  }

  void theWindowFollowsTheLocale_data() {
    QTest::addColumn<QString>("lc_all");
    QTest::addColumn<QString>("lc_messages");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<bool>("english");
    // With the other two variables removed, LANG alone decides.
    QTest::addRow("en") << ""
                        << ""
                        << "en_US.UTF-8" << true;
    QTest::addRow("de") << ""
                        << ""
                        << "de_DE.UTF-8" << false;
    QTest::addRow("C") << ""
                       << ""
                       << "C" << false;
    // LC_ALL comes first: its C hides the English LANG, and C means the source language, so German
    // is expected.
    QTest::addRow("LC_ALL=C beats LANG=en") << "C"
                                            << ""
                                            << "en_US.UTF-8" << false;
    // With LC_ALL removed, LC_MESSAGES is asked before LANG, so en_GB wins over de_DE.
    QTest::addRow("LC_MESSAGES=en beats LANG=de") << ""
                                                  << "en_GB.UTF-8"
                                                  << "de_DE.UTF-8" << true;
  }

  void theWindowFollowsTheLocale() {
    QFETCH(QString, lc_all);
    QFETCH(QString, lc_messages);
    QFETCH(QString, lang);
    QFETCH(bool, english);
    SetLocale(lc_all, lc_messages, lang);

    Area area;
    area.WriteFiles(area.upper(), {"ALPHA.ZIP", "BARE.ZIP"});
    // One entry with a continuation line; BARE.ZIP is left out so that its click below brings up
    // the message line. The byte 0x84 is the DOS code page's ä.
    const std::string bbs = CrLf({"ALPHA.ZIP    Erste Zeile", "   |mit \x84"});
    WriteBytes(area.upper() + "/FILES.BBS", bbs);
    WriteBytes(area.upper() + "/FILES.RDC", RdcRecord("ALPHA.ZIP", 9));
    area.StoreSettings();
    MainWindow window(area.fs, area.settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, kPatienceMs));

    QCOMPARE(window.windowTitle(), QStringLiteral("Dorventa v1.3 (7.11.96)"));
    auto text = [&](const char* name) { return Find<QAbstractButton>(&window, name)->text(); };
    QCOMPARE(text("BitButton1"), english ? QStringLiteral("Exit") : QStringLiteral("Ende"));
    QCOMPARE(text("DownMove"), english ? QStringLiteral("Move") : QStringLiteral("Verschieben"));
    QCOMPARE(text("UpCopy"), english ? QStringLiteral("Copy") : QStringLiteral("Kopieren"));
    QCOMPARE(text("DelButton"),
             english ? QStringLiteral("Delete file") : QString::fromUtf8("Lösche Datei"));

    auto* files = Find<FileListBox>(&window, "FileListBox1");
    auto* lines = Find<DescriptionListBox>(&window, "ListBox1");
    // A file without an entry: the message line in the reader's language, the
    // line itself kept in German.
    ClickRow(*files, RowOf(*files, QStringLiteral("BARE.ZIP")));
    QCOMPARE(lines->count(), 1);
    QCOMPARE(lines->item(0)->text(),
             english ? QStringLiteral("File description not found in FILES.BBS !")
                     : QStringLiteral("Dateibeschreibung nicht in FILES.BBS vorhanden !"));
    QCOMPARE(lines->lines(),
             std::vector<std::string>{"Dateibeschreibung nicht in FILES.BBS vorhanden !"});
    // Description lines are shown as they are.
    ClickRow(*files, RowOf(*files, QStringLiteral("ALPHA.ZIP")));
    QCOMPARE(lines->item(0)->text(), QStringLiteral("Erste Zeile"));
    // From "   |mit \x84" the prefix of three spaces and the bar is cut off and the byte 0x84
    // becomes ä. In the first line, likewise, the file name and its padding are gone.
    QCOMPARE(lines->item(1)->text(), QString::fromUtf8("mit ä"));

    // ALPHA.ZIP is still selected from the click above. The copy has ended when click() returns,
    // so its results can be checked right away.
    Find<QPushButton>(&window, "DownCopy")->click();
    QCOMPARE(lines->item(0)->text(), english ? QStringLiteral("File copied successfully !")
                                             : QStringLiteral("Datei erfolgreich kopiert !"));
    // The whole file can be compared because ALPHA.ZIP has the only entry in the source and the
    // lower directory had no catalogue. A missing file reads as an empty string here and fails the
    // comparison.
    QCOMPARE(ReadBytes(area.lower() + "/FILES.BBS").value_or(""), bbs);
    QCOMPARE(ReadBytes(area.lower() + "/FILES.RDC").value_or(""), RdcRecord("ALPHA.ZIP", 9));
    // A copy must leave the source catalogue as it was.
    QCOMPARE(ReadBytes(area.upper() + "/FILES.BBS").value_or(""), bbs);
  }

  void theBoxesFollowTheLocale() {
    SetLocale({}, {}, QStringLiteral("en_US.UTF-8"));
    QWidget owner;
    QtBoxes boxes(&owner);
    QString title, text;
    // Queued before ShowError, so that the box is answered by this function and does not wait for
    // a user. It reads the texts while the box still exists, as they cannot be asked for
    // afterwards.
    boxes.answers().Push([&](QDialog& box) {
      title = box.windowTitle();
      text = static_cast<QMessageBox&>(box).text();
      return ModalResult::kOk;
    });
    // The message is passed as German DOS bytes and must still find its English text. The escape
    // ends after 84 because n is no hex digit; a letter from a to f there would be read as part of
    // it.
    boxes.ShowError("Fehler aufgetreten, FILES.BBS nicht ver\x84ndert !");
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, QStringLiteral("An error occurred, FILES.BBS was not changed !"));

    TMsgBox question(&owner, "FILE.ZIP", "/srv/files");
    QCOMPARE(Find<QLabel>(&question, "StaticText1")->text(), QStringLiteral("Are you sure ?"));
    // Only the fixed words are translated; the file name and the directory are put in unchanged.
    QCOMPARE(Find<QLabel>(&question, "StaticText2")->text(),
             QStringLiteral("Delete file: FILE.ZIP in /srv/files"));
    Tinfos infos(&owner);
    QCOMPARE(Find<QLabel>(&infos, "StaticText1")->text(),
             QStringLiteral("Dorventa v1.3 (7.11.96)"));
    QCOMPARE(Find<QLabel>(&infos, "StaticText4")->text(),
             QStringLiteral("Faults and wishes: see README"));
    Tconfigform config(&owner);
    QCOMPARE(Find<QAbstractButton>(&config, "BitButton2")->text(), QStringLiteral("Cancel"));
  }

  // Every German text has an English one, except those that read the same in
  // both languages.
  void everyTextOfTheFormsIsTranslated() {
    SetLocale({}, {}, QStringLiteral("de_DE.UTF-8"));
    // Each call makes its own temporary area. Its path is cut from the report, or two reports
    // would differ by the path alone and an untranslated one would pass.
    const std::map<QString, QString> german = TextsOfEachForm();
    SetLocale({}, {}, QStringLiteral("en_US.UTF-8"));
    const std::map<QString, QString> english = TextsOfEachForm();
    // Equal sizes, together with the lookup of each German key below, mean that both maps have the
    // same keys.
    QCOMPARE(english.size(), german.size());
    // A text listed here must be identical in both languages, not merely allowed to be. The empty
    // string stands for captions and tool tips that are not set.
    const QStringList same = {QString(),
                              QStringLiteral("OK"),
                              QStringLiteral("Info"),
                              QStringLiteral("ReqDLCnt:"),
                              QStringLiteral("n/a"),
                              QStringLiteral("Dorventa v1.3 (7.11.96)"),
                              QStringLiteral("F2"),
                              QStringLiteral("F5"),
                              QStringLiteral("F6")};
    int compared = 0;
    for (const auto& [name, text] : german) {
      // Checked before at(), which throws on a missing key and would not say which text it was.
      QVERIFY2(english.count(name) == 1, qPrintable(name));
      if (same.contains(text)) {
        QCOMPARE(english.at(name), text);
        continue;
      }
      ++compared;
      // A text without a translation falls back to its German source, so equality here means that
      // the English one is missing.
      QVERIFY2(english.at(name) != text, qPrintable(name + ": " + text));
    }
    // Guards against an empty success: if the walk over the forms found hardly any texts, the loop
    // above would pass without having compared much.
    QVERIFY(compared >= 30);
    // Neither language holds a word of the other.
    for (const auto& [name, text] : german) {
      if (same.contains(text)) continue;
      const std::string found = dorventa::testing::EnglishWordIn(text.toStdString());
      QVERIFY2(found.empty(),
               qPrintable(name + ": \"" + text + "\" says " + QString::fromStdString(found)));
    }
    // A text may differ from the German one and still be half translated, which the inequality
    // above does not notice.
    for (const auto& [name, text] : english) {
      if (same.contains(text)) continue;
      const std::string found = dorventa::testing::GermanWordIn(text.toStdString());
      QVERIFY2(found.empty(),
               qPrintable(name + ": \"" + text + "\" says " + QString::fromStdString(found)));
    }
    // The keys are named as a German or an English keyboard names them.
    QCOMPARE(german.at("menu/DeleteFiles key"), QStringLiteral("Entf"));
    // The names come from QKeySequence::NativeText, so they change only if the key names are
    // translated along with the forms.
    QCOMPARE(english.at("menu/DeleteFiles key"), QStringLiteral("Del"));
    QCOMPARE(german.at("menu/EditDescription key"), QStringLiteral("Eingabe"));
    QCOMPARE(english.at("menu/EditDescription key"), QStringLiteral("Return"));
    // The window mends by its buttons: the report names no option of the command line.
    for (const std::map<QString, QString>* texts : {&german, &english}) {
      const QString report = texts->at("AreaCheckDialog/Report");
      // Finding the file's name proves that the report is filled; an empty one would pass the next
      // check for nothing.
      QVERIFY2(report.contains(QStringLiteral("A.ZIP")), qPrintable(report));
      QVERIFY2(!report.contains(QStringLiteral("--")), qPrintable(report));
    }
    QVERIFY(german.at("AreaCheckDialog/Report")
                .contains(QStringLiteral("Dateien ohne Eintrag in FILES.BBS: 1")));
    QVERIFY(english.at("AreaCheckDialog/Report")
                .contains(QStringLiteral("Files without an entry in FILES.BBS: 1")));
  }

  void backToGermanRemovesTheTranslation() {
    // English is set first so that there is a translation to remove. If it stayed installed, the
    // question below would still read "Are you sure ?".
    SetLocale({}, {}, QStringLiteral("en_US.UTF-8"));
    SetLocale({}, {}, QStringLiteral("de_DE.UTF-8"));
    TMsgBox question(nullptr, "FILE.ZIP", "/srv/files");
    QCOMPARE(Find<QLabel>(&question, "StaticText1")->text(),
             QStringLiteral("Sind Sie sich sicher ?"));
    QCOMPARE(Find<QLabel>(&question, "StaticText2")->text(),
             QString::fromUtf8("Datei löschen: FILE.ZIP in /srv/files"));
  }

  void theWindowHasTheProgramIcon() {
    const QIcon icon = QApplication::windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    // Each size has to be in the icon itself, not scaled from another.
    for (int size : {16, 32, 48, 256}) QVERIFY(sizes.contains(QSize(size, size)));
    Area area;
    area.StoreSettings();
    MainWindow window(area.fs, area.settings);
    QVERIFY(!window.windowIcon().isNull());
    // pixmap() may return less than the size asked for, so the result is measured.
    QCOMPARE(window.windowIcon().pixmap(32).size(), QSize(32, 32));
  }
};

// The macro defines main. The moc output has to be included after the class, since the class is
// declared in this source file and not in a header.
DORVENTA_GUI_TEST_MAIN(TestLanguage)
#include "language_test.moc"

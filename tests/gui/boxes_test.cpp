// The three boxes and the error box: their modal results when the operator
// presses a button or closes them by the frame, the settings dialog's fields,
// and the seam that answers boxes without showing them.

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include "gui_support.h"
#include "settings/settings_dialog.h"
#include "ui/qt/config.h"
#include "ui/qt/info.h"
#include "ui/qt/qt_boxes.h"
#include "ui/qt/vf_un2.h"

using dorventa::guitest::Click;
using dorventa::guitest::Find;
using dorventa::guitest::ModalDriver;
using dorventa::guitest::TypeText;
using dorventa::settings::SettingsEntries;
using dorventa::ui::ModalResult;
using namespace dorventa::ui::qt;

// Checks what the confirmation, info, settings and error boxes return and show. Most tests call
// QtBoxes, whose Run calls block until the box is closed, so a ModalDriver gets one step per
// expected box and is started before the call. Its done() afterwards proves that the steps ran.
// Where a box must not be shown, a function pushed into answers() gets the dialog and returns the
// result in the operator's place. The other tests build TMsgBox or Tconfigform directly and reach
// the child widgets by object name.
Q_DECLARE_METATYPE(ModalResult)

namespace {

// What the operator does to a box: press a button (by object name), close the
// box by its frame, or press Escape.
void Act(QWidget& box, const QString& how) {
  // The angle brackets keep these two words apart from object names; any other text is looked up
  // as the name of a push button.
  if (how == "<frame>") {
    box.close();
  } else if (how == "<escape>") {
    QTest::keyClick(&box, Qt::Key_Escape);
  } else {
    // A failed check returns from this helper only. The failure is recorded, but the test that
    // called it runs on.
    auto* button = box.findChild<QPushButton*>(how);
    QVERIFY2(button != nullptr, qPrintable(how));
    QVERIFY(button->isEnabled());
    Click(button);
  }
}

// Gives null when the dialog has no line edit of that name, so a caller that takes the name from a
// data table checks the result first.
QLineEdit* Field(QWidget& dialog, const QString& name) {
  return dialog.findChild<QLineEdit*>(name);
}

}  // namespace

// The class has no members: each test builds its own boxes or dialogs as locals, so the slots do
// not depend on their order. QtTest runs a slot once for each row that the slot of the same name
// ending in _data adds.
class TestBoxes : public QObject {
  Q_OBJECT

 private slots:
  // A row names the box by its object name, then what the operator does as Act understands it,
  // then the result. Closing by the frame counts as cancel even for the info box, where nothing is
  // refused by it.
  void boxesEndWithTheCommandOfWhatClosedThem_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    QTest::addColumn<ModalResult>("expected");
    QTest::addRow("MsgBox: Klar doch !") << "MsgBox"
                                         << "BitButton1" << ModalResult::kOk;
    QTest::addRow("MsgBox: Lieber doch nicht...") << "MsgBox"
                                                  << "BitButton2" << ModalResult::kCancel;
    QTest::addRow("MsgBox: frame") << "MsgBox"
                                   << "<frame>" << ModalResult::kCancel;
    QTest::addRow("MsgBox: Escape") << "MsgBox"
                                    << "<escape>" << ModalResult::kCancel;
    QTest::addRow("infos: OK") << "infos"
                               << "BitButton1" << ModalResult::kOk;
    QTest::addRow("infos: frame") << "infos"
                                  << "<frame>" << ModalResult::kCancel;
    QTest::addRow("configform: OK") << "configform"
                                    << "BitButton1" << ModalResult::kOk;
    QTest::addRow("configform: Abbruch") << "configform"
                                         << "BitButton2" << ModalResult::kCancel;
    QTest::addRow("configform: frame") << "configform"
                                       << "<frame>" << ModalResult::kCancel;
  }
  void boxesEndWithTheCommandOfWhatClosedThem() {
    QFETCH(QString, box);
    QFETCH(QString, how);
    QFETCH(ModalResult, expected);
    QWidget owner;
    // The owner is declared before the boxes and so outlives them, as locals are destroyed in
    // reverse order.
    QtBoxes boxes(&owner);
    ModalDriver driver;
    bool was_modal = false;
    driver.Then(box.toLatin1().constData(), [&](QWidget& shown) {
      // Read before Act, since the box may be gone once it has been closed. The finding is kept in
      // a variable because a check in here would leave only the lambda, not the test.
      was_modal = shown.isModal() && shown.parentWidget() == &owner;
      Act(shown, how);
    });
    driver.Start();

    // Just a starting value; each of the three branches overwrites it.
    ModalResult result = ModalResult::kOk;
    if (box == "MsgBox") {
      result = boxes.RunConfirmation("FILE.ZIP", "/srv/files");
    } else if (box == "infos") {
      result = boxes.RunInfo();
    } else {
      // The temporary owner of the dialog lives until the end of this statement, so the dialog
      // exists for the whole of Run and is destroyed right after it.
      result = boxes.CreateSettingsDialog()->Run();
    }
    // Checked before the result, so that a box that never came up is reported by its name and not
    // as a wrong result.
    QVERIFY2(driver.done(), qPrintable("no box " + driver.waiting_for()));
    QVERIFY(was_modal);
    QCOMPARE(result, expected);
  }

  void settingsDialogWithoutAbbruchStillEndsWithCancelByItsFrame() {
    QWidget owner;
    QtBoxes boxes(&owner);
    std::unique_ptr<dorventa::ui::SettingsDialog> dialog = boxes.CreateSettingsDialog();
    // Set on the dialog before it runs, and left so for both runs below.
    dialog->SetCancelEnabled(false);
    ModalDriver driver;
    bool abbruch_disabled = false;
    driver.Then("configform", [&](QWidget& shown) {
      abbruch_disabled = !Find<QPushButton>(&shown, "BitButton2")->isEnabled();
      Click(Find<QPushButton>(&shown, "BitButton2"));  // a disabled button does nothing
      shown.close();
    });
    // Run again: the same dialog comes back with what was typed.
    driver.Then("configform", [&](QWidget& shown) {
      // The field is still empty from the first run, so this one character becomes the whole entry
      // that is compared at the end.
      QTest::keyClicks(Field(shown, "LongDesc"), "|");
      Click(Find<QPushButton>(&shown, "BitButton1"));
    });
    driver.Start();
    // The two runs use up the two steps in order: the first ends by the frame with cancel, the
    // second by the OK button.
    QCOMPARE(dialog->Run(), ModalResult::kCancel);
    QVERIFY(abbruch_disabled);
    QCOMPARE(dialog->Run(), ModalResult::kOk);
    QVERIFY(driver.done());
    QCOMPARE(dialog->Entries().LongDesc, std::string("|"));
  }

  void twoConfirmationsEachCreateAndDestroyTheirOwnBox() {
    QWidget owner;
    QtBoxes boxes(&owner);
    ModalDriver driver;
    // A QPointer turns null when its widget is destroyed, so it tells a destroyed box from one
    // that is merely hidden.
    QPointer<QWidget> first;
    QPointer<QWidget> second;
    driver.Then("MsgBox", [&](QWidget& shown) {
      first = &shown;
      Click(Find<QPushButton>(&shown, "BitButton2"));
    });
    driver.Then("MsgBox", [&](QWidget& shown) {
      // The first box is gone by the time the second one is shown.
      QVERIFY(first.isNull());
      second = &shown;
      Click(Find<QPushButton>(&shown, "BitButton1"));
    });
    driver.Start();
    QCOMPARE(boxes.RunConfirmation("FILE.ZIP", "/srv/files"), ModalResult::kCancel);
    QCOMPARE(boxes.RunConfirmation("FILE.ZIP", "/srv/files"), ModalResult::kOk);
    QVERIFY(driver.done());
    QVERIFY(second.isNull());
    // The boxes are children of the owner, so a box that was only hidden and not deleted would
    // still be found here.
    QVERIFY(owner.findChildren<QDialog*>().isEmpty());
  }

  // The third row is there to overflow the label, so that both branches of the test below have a
  // case: text shown whole and text shortened.
  void confirmationNamesTheFileAndItsDirectory_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("dir");
    QTest::addRow("short") << "ALPHA.ZIP"
                           << "/srv/bbs/files";
    QTest::addRow("umlauts") << QString::fromUtf8("M\u00dcLL.ZIP")
                             << QString::fromUtf8("/srv/\u00e4rger");
    QTest::addRow("too long for one line")
        << "A_VERY_LONG_FILE_NAME_OF_A_DOWNLOAD.ZIP"
        << "/srv/bbs/files/area-with-a-long-name/and/deeper/still";
  }
  void confirmationNamesTheFileAndItsDirectory() {
    QFETCH(QString, name);
    QFETCH(QString, dir);
    TMsgBox box(nullptr, name.toStdString(), dir.toStdString());
    box.show();
    // The size is the same in every row. A long name has to be shortened inside the box and must
    // not widen it.
    QCOMPARE(box.size(), QSize(382, 131));
    auto* question = Find<QLabel>(&box, "StaticText1");
    auto* file = Find<QLabel>(&box, "StaticText2");
    QVERIFY(question != nullptr && file != nullptr);
    QCOMPARE(question->text(), QString("Sind Sie sich sicher ?"));
    // The question's verb comes first, the directory's end last.
    const QString whole = QString::fromUtf8("Datei löschen: ") + name + " in " + dir;
    QCOMPARE(file->toolTip(), whole);
    // The line fits its label: whole when it can, else shortened in the middle
    // so that the start of the name and the end of the directory still show.
    QVERIFY(file->fontMetrics().horizontalAdvance(file->text()) <= file->width());
    // The label's own font decides the branch, so the test does not assume how wide a text comes
    // out on a given machine.
    if (file->fontMetrics().horizontalAdvance(whole) <= file->width()) {
      QCOMPARE(file->text(), whole);
    } else {
      // These texts fit the third row only: its name begins with "A_" and its directory ends with
      // "still". The two shorter rows therefore have to fit the label whole. U+2026 is the
      // ellipsis that stands for the part left out.
      QVERIFY(file->text().startsWith(QString::fromUtf8("Datei löschen: A_")));
      QVERIFY(file->text().endsWith("still"));
      QVERIFY(file->text().contains(QChar(0x2026)));
    }
    // Between the question and the buttons, inside the frame, overlapping neither.
    const QRect band = file->geometry();
    // The band is the label's whole rectangle, not just its text, so even its blank ends must stay
    // clear of the neighbours.
    QVERIFY(box.rect().contains(band));
    QVERIFY(!band.intersects(question->geometry()));
    for (const char* button : {"BitButton1", "BitButton2"}) {
      QVERIFY(!band.intersects(Find<QPushButton>(&box, button)->geometry()));
    }
    QVERIFY(!band.intersects(Find<QLabel>(&box, "Picture1")->geometry()));
  }

  void settingsDialogSaysWhyItRefusedTheEntries() {
    Tconfigform dialog(nullptr);
    dialog.show();
    // Size and places are taken before the refusal, as the measure for what may change afterwards:
    // only the height.
    const QSize before = dialog.size();
    std::vector<QRect> places;
    for (const char* name : {"LongDesc", "Spaces", "Pfad1", "Pfad2", "BitButton1", "BitButton2"}) {
      places.push_back(Find<QWidget>(&dialog, name)->geometry());
    }
    auto* why = Find<QLabel>(&dialog, "StaticText5");
    QVERIFY(why != nullptr);
    // The label exists from the start but is hidden until there is something to say.
    QVERIFY(!why->isVisible());

    // A message of the program's, in code page 850, shown in the user's language.
    const std::string text =
        "Spaces vorweg: die Zahl der Spaces muss eine ganze Zahl sein (dezimal, oder $ und "
        "Hex-Ziffern)";
    dialog.ShowRejection(dorventa::settings::EntryField::kSpaces, text);
    QVERIFY(why->isVisible());
    QCOMPARE(why->text(), QString::fromStdString(text));
    // The focus moves to the field that was refused, so the operator can correct it at once. The
    // cast gives both sides the same type, which QCOMPARE needs.
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(Field(dialog, "Spaces")));
    // The form grows below; nothing in it moves, and the line lies inside it.
    QCOMPARE(dialog.width(), before.width());
    QVERIFY(dialog.height() > before.height());
    QVERIFY(dialog.rect().contains(why->geometry()));
    // Starting at or below the old bottom edge, the message lies wholly in the strip the form has
    // gained and covers no field.
    QVERIFY(why->geometry().top() >= before.height());
    std::size_t i = 0;
    for (const char* name : {"LongDesc", "Spaces", "Pfad1", "Pfad2", "BitButton1", "BitButton2"}) {
      // The index pairs each widget with its stored place, so this list of names must keep the
      // order of the one above.
      QCOMPARE(Find<QWidget>(&dialog, name)->geometry(), places[i++]);
    }
    // A second refusal replaces the first.
    dialog.ShowRejection(dorventa::settings::EntryField::kPfad2, "Startverzeichnis 2: both");
    QCOMPARE(why->text(), QString("Startverzeichnis 2: both"));
    QCOMPARE(dialog.focusWidget(), static_cast<QWidget*>(Field(dialog, "Pfad2")));
  }

  void queuedAnswersStandInForTheOperatorWithoutShowingTheBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<ModalResult>("answer");
    // Two answers for each of three boxes make six rows, so neither result can be a fixed one.
    for (ModalResult answer : {ModalResult::kOk, ModalResult::kCancel}) {
      const char* said = answer == ModalResult::kOk ? "OK" : "Cancel";
      QTest::addRow("MsgBox %s", said) << "MsgBox" << answer;
      QTest::addRow("infos %s", said) << "infos" << answer;
      QTest::addRow("configform %s", said) << "configform" << answer;
    }
  }
  void queuedAnswersStandInForTheOperatorWithoutShowingTheBox() {
    QFETCH(QString, box);
    QFETCH(ModalResult, answer);
    QWidget owner;
    QtBoxes boxes(&owner);
    QString seen;
    // Starts as true, so the check for a hidden box passes only if the answering function really
    // ran.
    bool shown = true;
    boxes.answers().Push([&](QDialog& asked) {
      seen = asked.objectName();
      shown = asked.isVisible();
      return answer;
    });
    // Starts as the opposite of the expected answer: if the call did not pass the answer on, the
    // comparison would fail.
    ModalResult result = answer == ModalResult::kOk ? ModalResult::kCancel : ModalResult::kOk;
    if (box == "MsgBox") {
      result = boxes.RunConfirmation("FILE.ZIP", "/srv/files");
    } else if (box == "infos") {
      result = boxes.RunInfo();
    } else {
      result = boxes.CreateSettingsDialog()->Run();
    }
    QCOMPARE(result, answer);
    QCOMPARE(seen, box);
    QVERIFY(!shown);
    // The answer was used up by the one box; left in the queue it would answer the next box too.
    QVERIFY(boxes.answers().empty());
  }

  void errorBoxIsAWarningWithTheTextFromCodePage850() {
    QWidget owner;
    QtBoxes boxes(&owner);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    boxes.answers().Push([&](QDialog& box) {
      // The answering function gets a plain QDialog; the cast relies on the error box being a
      // QMessageBox.
      auto& message = static_cast<QMessageBox&>(box);
      icon = message.icon();
      text = message.text();
      return ModalResult::kOk;
    });
    // Byte 84 hex is the code page 850 letter that comes out as U+00E4 in the text compared below.
    boxes.ShowError("Fehler aufgetreten, FILES.BBS nicht ver\x84ndert !");
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(text, QString::fromUtf8("Fehler aufgetreten, FILES.BBS nicht ver\u00e4ndert !"));

    // Shown for real, it waits until the operator closes it.
    ModalDriver driver;
    driver.Then("ErrorBox", [&](QWidget& box) {
      text = static_cast<QMessageBox&>(box).text();
      Click(static_cast<QMessageBox&>(box).button(QMessageBox::Ok));
    });
    driver.Start();
    // Returns once the driver's step has pressed OK. That step also stores the text, which
    // replaces the one left from the queued call.
    boxes.ShowError("second");
    QVERIFY(driver.done());
    QCOMPARE(text, QString("second"));
  }

  void settingsDialogStartsWithItsInitialTexts() {
    Tconfigform dialog(nullptr);
    // In the order of the entries: LongDesc and Spaces are empty, and both paths start at the root
    // directory.
    QCOMPARE(dialog.Entries(), (SettingsEntries{"", "", "/", "/"}));
    QCOMPARE(Field(dialog, "LongDesc")->text(), QString());
    QCOMPARE(Field(dialog, "Pfad1")->text(), QString("/"));
    QVERIFY(Find<QPushButton>(&dialog, "BitButton2")->isEnabled());
    dialog.SetCancelEnabled(false);
    QVERIFY(!Find<QPushButton>(&dialog, "BitButton2")->isEnabled());
    dialog.SetCancelEnabled(true);
    QVERIFY(Find<QPushButton>(&dialog, "BitButton2")->isEnabled());
  }

  void settingsDialogFieldsRefuseWhatGoesBeyondTheirLimits_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addRow("LongDesc: a second character") << "LongDesc"
                                                  << "ab"
                                                  << "a";
    QTest::addRow("LongDesc: an umlaut")
        << "LongDesc" << QString::fromUtf8("\u00e4") << QString::fromUtf8("\u00e4");
    // The euro sign has no place in code page 850 and is dropped alone; the bar typed after it is
    // still accepted.
    QTest::addRow("LongDesc: not in code page 850")
        << "LongDesc" << QString::fromUtf8("\u20ac|") << "|";
    QTest::addRow("Spaces: a third character") << "Spaces"
                                               << "123"
                                               << "12";
    // The sign counts as one of the two characters, so a negative number has one digit left.
    QTest::addRow("Spaces: minus and digit") << "Spaces"
                                             << "-9"
                                             << "-9";
    QTest::addRow("Spaces: hexadecimal") << "Spaces"
                                         << "$F"
                                         << "$F";
    // The slash and 299 letters make 300 characters of one byte each, of which the first 255 stay.
    const QString long_path = "/" + QString(299, 'a');
    QTest::addRow("Pfad1: 300 characters") << "Pfad1" << long_path << long_path.left(255);
    QTest::addRow("Pfad2: 300 characters") << "Pfad2" << long_path << long_path.left(255);
    // Umlauts take two bytes each in a path: 127 of them fit behind the slash.
    const QString umlaut_path = "/" + QString(200, QChar(0xE4));
    // One byte for the slash and 127 times two for the umlauts make exactly 255, hence 128
    // characters; the limit counts bytes, not letters.
    QTest::addRow("Pfad1: 255 bytes") << "Pfad1" << umlaut_path << umlaut_path.left(128);
  }
  void settingsDialogFieldsRefuseWhatGoesBeyondTheirLimits() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Tconfigform dialog(nullptr);
    dialog.show();
    QLineEdit* entry = Field(dialog, field);
    QVERIFY(entry != nullptr);
    // The path fields start with a slash, which would otherwise stand before the typed text and
    // take up one byte of the limit.
    entry->clear();
    entry->setFocus();
    TypeText(entry, typed);
    QCOMPARE(entry->text(), shown);
    const SettingsEntries entries = dialog.Entries();
    if (field == "Pfad1" || field == "Pfad2") {
      const std::string& path = field == "Pfad1" ? entries.Pfad1 : entries.Pfad2;
      QVERIFY(path.size() <= dorventa::settings::kPathLimit);
      // Going back from bytes to text also shows that the limit did not cut an umlaut in half.
      QCOMPARE(QString::fromStdString(path), shown);
    }
  }

  void settingsDialogGivesLongDescInCodePage850AndPathsAsTheirBytes() {
    Tconfigform dialog(nullptr);
    // LongDesc holds one code page 850 byte. The first path has bytes that are no UTF-8, and the
    // second has an umlaut as two UTF-8 bytes.
    const SettingsEntries stored{"\x84", "-3", "/srv/\xFF\xFE-latin", "/srv/b\xC3\xA4r"};
    dialog.SetEntries(stored);
    QCOMPARE(Field(dialog, "LongDesc")->text(), QString::fromUtf8("\u00e4"));
    QCOMPARE(Field(dialog, "Pfad2")->text(), QString::fromUtf8("/srv/b\u00e4r"));
    // Untouched, a path that is not UTF-8 comes back as it was.
    QCOMPARE(dialog.Entries(), stored);

    // Once the field is edited, the new text counts and the bytes kept for the old path no longer
    // do.
    Field(dialog, "Pfad1")->setText("/neu");
    QCOMPARE(dialog.Entries().Pfad1, std::string("/neu"));
  }

  void settingsDialogShowsAStoredCountBeyondTwoCharactersWhole() {
    Tconfigform dialog(nullptr);
    // The two-character limit holds for typing only. Cut to "10", the stored count would come back
    // from Entries as another number.
    dialog.SetEntries({"|", "100", "/", "/"});
    QCOMPARE(Field(dialog, "Spaces")->text(), QString("100"));
    QCOMPARE(dialog.Entries().Spaces, std::string("100"));
  }
};

DORVENTA_GUI_TEST_MAIN(TestBoxes)
#include "boxes_test.moc"

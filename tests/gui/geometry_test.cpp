// The four windows as laid out: every control's rectangle, text, bubble help,
// enabled state, glyph, font and colour, and each window's size and place.

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QtTest>

#include "gui_support.h"
#include "ui/qt/config.h"
#include "ui/qt/info.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/vf_un2.h"
#include "ui/qt/widgets/glyph_button.h"

using dorventa::guitest::Area;
using namespace dorventa::ui::qt;

Q_DECLARE_METATYPE(Glyph)

namespace {

// Marks a row whose control is not a GlyphButton. It has to differ from the int value of every
// Glyph used in the tables, because the test reads any other value as a demand for a glyph.
constexpr int kNoGlyph = -1;

// Height used to turn the tables' bottom-up y into Qt's top-down y. The values repeat the client
// heights in windowsHaveTheirCaptionSizeAndPlace_data, so both places must change together. Any
// unlisted name gets 101, so a misspelt window shows up as a wrong position rather than as an
// error.
int ClientHeight(const QString& window) {
  if (window == "Form1") return 439;
  if (window == "MsgBox") return 131;
  if (window == "infos") return 223;
  return 101;  // configform
}

}  // namespace

// QtTest runs the private slots: a slot ending in _data fills a table, and the slot of the same
// name without the suffix then runs once for each row, reading it with QFETCH. The windows are
// built once and shared by all tests, so a test must only read them; one that clicked or typed
// would change what later tests find.
class TestGeometry : public QObject {
  Q_OBJECT

 public:
  // Maps a table's window name to the live window. The pointer is borrowed from the unique_ptr
  // members, so it is valid only between initTestCase and cleanupTestCase. Any name not listed
  // yields the configuration window. It stays outside the slots section so that QtTest does not
  // run it as a test.
  QWidget* Window(const QString& name) {
    if (name == "Form1") return form_.get();
    if (name == "MsgBox") return message_.get();
    if (name == "infos") return infos_.get();
    return config_.get();
  }

 private slots:
  // Runs once, before the first test. The area comes first because the main window is built from
  // its fs and settings. The expected texts and enabled states describe the windows as they stand
  // right after this, with no input given.
  void initTestCase() {
    area_ = std::make_unique<Area>();
    form_ = std::make_unique<MainWindow>(area_->fs, area_->settings);
    message_ = std::make_unique<TMsgBox>(nullptr, "FILE.ZIP", "/srv/files");
    infos_ = std::make_unique<Tinfos>(nullptr);
    config_ = std::make_unique<Tconfigform>(nullptr);
  }
  // Runs once after the last test and tears down in reverse order of creation, so the main window
  // is gone before the area whose fs and settings it was given.
  void cleanupTestCase() {
    config_.reset();
    infos_.reset();
    message_.reset();
    form_.reset();
    area_.reset();
  }

  // Positions are given from the bottom-left corner of the client area, y up.
  void everyControlLiesWhereTheFormPutsIt_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("drop_down");  // the height includes a drop-down list

    // The members stand in the order of the columns above. Ordinary rows leave out the last one
    // and get false; only the two drive combos set it.
    struct Row {
      const char* window;
      const char* control;
      int x, y, width, height;
      bool drop_down = false;
    };
    const Row rows[] = {
        {"Form1", "GroupBox1", 12, 252, 753, 176},
        {"Form1", "DriveCombo1", 20, 260, 49, 161, true},
        {"Form1", "DirectoryListBox1", 72, 300, 125, 121},
        {"Form1", "DelButton", 72, 264, 125, 30},
        {"Form1", "FileListBox1", 200, 300, 117, 121},
        {"Form1", "StaticText1", 204, 272, 65, 16},
        {"Form1", "EntryField1", 276, 268, 41, 21},
        {"Form1", "ListBox1", 320, 260, 441, 161},
        {"Form1", "GroupBox2", 12, 20, 757, 181},
        {"Form1", "DriveCombo2", 20, 28, 49, 165, true},
        {"Form1", "DirectoryListBox2", 72, 68, 125, 125},
        {"Form1", "DelButton2", 72, 32, 125, 30},
        {"Form1", "FileListBox2", 200, 68, 117, 124},
        {"Form1", "StaticText2", 204, 40, 65, 16},
        {"Form1", "EntryField2", 276, 36, 41, 21},
        {"Form1", "ListBox2", 320, 28, 441, 165},
        {"Form1", "BitButton1", 12, 212, 85, 29},
        {"Form1", "BitButton8", 104, 212, 73, 29},
        {"Form1", "BitButton2", 184, 212, 133, 29},
        {"Form1", "UpMove", 324, 212, 109, 29},
        {"Form1", "DownMove", 440, 212, 109, 29},
        {"Form1", "UpCopy", 556, 212, 105, 29},
        {"Form1", "DownCopy", 668, 212, 101, 29},
        {"MsgBox", "BitButton1", 20, 24, 149, 30},
        {"MsgBox", "BitButton2", 212, 24, 149, 30},
        {"MsgBox", "StaticText1", 88, 76, 253, 33},
        {"MsgBox", "StaticText2", 20, 55, 341, 16},
        {"MsgBox", "Picture1", 36, 72, 33, 35},
        {"MsgBox", "GroupBox1", 8, 8, 365, 120},
        {"infos", "StaticText1", 56, 192, 215, 16},
        {"infos", "StaticText3", 40, 166, 245, 16},
        {"infos", "StaticText5", 61, 140, 202, 16},
        {"infos", "StaticText6", 67, 124, 191, 16},
        {"infos", "StaticText7", 82, 108, 160, 16},
        {"infos", "StaticText2", 30, 72, 265, 16},
        {"infos", "StaticText4", 78, 56, 168, 16},
        {"infos", "GroupBox1", 20, 44, 289, 172},
        {"infos", "BitButton1", 112, 8, 100, 30},
        {"configform", "StaticText1", 16, 76, 97, 16},
        {"configform", "LongDesc", 128, 72, 89, 20},
        {"configform", "StaticText2", 256, 76, 97, 16},
        {"configform", "Spaces", 360, 72, 89, 20},
        {"configform", "StaticText3", 16, 46, 107, 16},
        {"configform", "Pfad1", 128, 44, 321, 20},
        {"configform", "StaticText4", 16, 18, 107, 16},
        {"configform", "Pfad2", 128, 16, 321, 20},
        {"configform", "BitButton1", 460, 64, 89, 30},
        {"configform", "BitButton2", 460, 16, 89, 30},
    };
    for (const Row& row : rows) {
      // The window is part of the row's tag because control names repeat: StaticText1 exists in
      // all four windows. The values must be streamed in the order and with the types of the
      // addColumn calls, since QtTest checks each one against its column.
      QTest::addRow("%s/%s", row.window, row.control) << row.window << row.control << row.x << row.y
                                                      << row.width << row.height << row.drop_down;
    }
  }
  void everyControlLiesWhereTheFormPutsIt() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, drop_down);
    QWidget* form = Window(window);
    // The search goes by object name and returns null when there is no match, so renaming a
    // control in its window fails its row here.
    auto* widget = form->findChild<QWidget*>(control);
    QVERIFY2(widget != nullptr, qPrintable(control));
    // Every control is a child of the window's client area.
    QCOMPARE(widget->parentWidget(), form);
    // Flips y to Qt's top-down axis. DelButton in Form1 has y 264 and height 30, so its top is 439
    // - 264 - 30 = 145. For DriveCombo1 the full height with the list counts: 439 - 260 - 161 =
    // 18.
    const int top = ClientHeight(window) - y - height;
    if (drop_down) {
      // The box sits at the top of its rectangle; its list opens below it.
      QCOMPARE(widget->geometry().topLeft(), QPoint(x, top));
      QCOMPARE(widget->width(), width);
      // The row's height covers box and list together, so the closed box has no exact value to
      // match; it only has to be smaller, leaving room for the list.
      QVERIFY(widget->height() > 0 && widget->height() < height);
      // The cast is unchecked, so drop_down may be set only on rows whose control really is a
      // QComboBox.
      auto* combo = static_cast<QComboBox*>(widget);
      QVERIFY(combo->maxVisibleItems() >= 1);
    } else {
      QCOMPARE(widget->geometry(), QRect(x, top, width, height));
    }
  }

  // Only windows with a group box have rows; configform has none.
  void theGroupBoxesLieBehindTheControlsTheyFrame_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("group");
    QTest::addRow("Form1/GroupBox1") << "Form1"
                                     << "GroupBox1";
    QTest::addRow("Form1/GroupBox2") << "Form1"
                                     << "GroupBox2";
    QTest::addRow("MsgBox/GroupBox1") << "MsgBox"
                                      << "GroupBox1";
    QTest::addRow("infos/GroupBox1") << "infos"
                                     << "GroupBox1";
  }
  // Checks the stacking order. Among sibling widgets Qt draws later children over earlier ones,
  // and the topmost one receives the mouse, so a frame stacked above its controls would get their
  // clicks.
  void theGroupBoxesLieBehindTheControlsTheyFrame() {
    QFETCH(QString, window);
    QFETCH(QString, group);
    QWidget* form = Window(window);
    auto* frame = form->findChild<QGroupBox*>(group);
    QVERIFY(frame != nullptr);
    QVERIFY(frame->title().isEmpty());
    const QObjectList& stack = form->children();  // back to front
    const qsizetype frame_at = stack.indexOf(frame);
    for (QObject* child : stack) {
      auto* widget = qobject_cast<QWidget*>(child);
      // Passes over children that are not widgets, the frame itself and other group boxes, whose
      // order among each other does not matter here.
      if (widget == nullptr || widget == frame || qobject_cast<QGroupBox*>(widget)) continue;
      // Only controls lying wholly inside the frame are compared. BitButton1 in Form1 sits at y
      // 212, between the two frames, so its place in the stack is left open.
      if (frame->geometry().contains(widget->geometry())) {
        QVERIFY2(stack.indexOf(widget) > frame_at, qPrintable(widget->objectName()));
      }
    }
  }

  void everyControlHasItsTextHelpStateAndGlyph_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("help");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("glyph");

    struct Row {
      const char* window;
      const char* control;
      const char* text;  // UTF-8
      const char* help;
      bool enabled;
      int glyph;
    };
    // The glyph column is an int rather than a Glyph so that it can also carry kNoGlyph.
    const int scissors = static_cast<int>(Glyph::kScissors);
    const int cross = static_cast<int>(Glyph::kRedCross);
    const int tick = static_cast<int>(Glyph::kGreenTick);
    const int up = static_cast<int>(Glyph::kUpArrow);
    const int down = static_cast<int>(Glyph::kDownArrow);
    const Row rows[] = {
        {"Form1", "DelButton", "L\u00f6sche Datei", "l\u00f6scht die Datei physikalisch", false,
         scissors},
        {"Form1", "DelButton2", "L\u00f6sche Datei", "", false, scissors},
        {"Form1", "StaticText1", "ReqDLCnt:", "", true, kNoGlyph},
        {"Form1", "StaticText2", "ReqDLCnt:", "", true, kNoGlyph},
        {"Form1", "EntryField1", "n/a", "", true, kNoGlyph},
        {"Form1", "EntryField2", "n/a", "", true, kNoGlyph},
        {"Form1", "BitButton1", "Ende", "Beendet das Programm", true, cross},
        {"Form1", "BitButton8", "Info", "Infos", true, static_cast<int>(Glyph::kQuestionMark)},
        {"Form1", "BitButton2", "Konfiguration", "", true, static_cast<int>(Glyph::kBlueBall)},
        {"Form1", "UpMove", "Verschieben", "", false, up},
        {"Form1", "DownMove", "Verschieben", "", false, down},
        {"Form1", "UpCopy", "Kopieren", "", false, up},
        {"Form1", "DownCopy", "Kopieren", "", false, down},
        {"MsgBox", "BitButton1", "Klar doch !", "", true, tick},
        {"MsgBox", "BitButton2", "Lieber doch nicht...", "", true, cross},
        {"MsgBox", "StaticText1", "Sind Sie sich sicher ?", "Frage", true, kNoGlyph},
        {"infos", "StaticText1", "Dorventa v1.3 (7.11.96)", "", true, kNoGlyph},
        {"infos", "StaticText3", "Dieses Programm darf frei kopiert werden.", "", true, kNoGlyph},
        {"infos", "StaticText5", "Es wird keine Haftung f\u00fcr Sch\u00e4den", "", true, kNoGlyph},
        {"infos", "StaticText6", "\u00fcbernommen, die durch Nutzung", "", true, kNoGlyph},
        {"infos", "StaticText7", "dieser Software entstehen !", "", true, kNoGlyph},
        {"infos", "StaticText2", "Dorventa - Pflege der Dateibereiche", "", true, kNoGlyph},
        {"infos", "StaticText4", "Fehler und W\u00fcnsche: siehe README", "", true, kNoGlyph},
        {"infos", "BitButton1", "OK", "", true, tick},
        {"configform", "StaticText1", "LongDesc-Char:", "", true, kNoGlyph},
        {"configform", "StaticText2", "Spaces vorweg:", "", true, kNoGlyph},
        {"configform", "StaticText3", "Startverzeichnis 1:", "", true, kNoGlyph},
        {"configform", "StaticText4", "Startverzeichnis 2:", "", true, kNoGlyph},
        {"configform", "LongDesc", "", "", true, kNoGlyph},
        {"configform", "Spaces", "", "", true, kNoGlyph},
        {"configform", "Pfad1", "/", "", true, kNoGlyph},
        {"configform", "Pfad2", "/", "", true, kNoGlyph},
        {"configform", "BitButton1", "OK", "", true, tick},
        {"configform", "BitButton2", "Abbruch", "", true, cross},
    };
    for (const Row& row : rows) {
      // The umlauts are stored as UTF-8, where one letter takes two bytes, so the text is decoded
      // before it is compared with the QString a widget returns.
      QTest::addRow("%s/%s", row.window, row.control)
          << row.window << row.control << QString::fromUtf8(row.text) << QString::fromUtf8(row.help)
          << row.enabled << row.glyph;
    }
  }
  void everyControlHasItsTextHelpStateAndGlyph() {
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QFETCH(QString, help);
    QFETCH(bool, enabled);
    QFETCH(int, glyph);
    auto* widget = Window(window)->findChild<QWidget*>(control);
    QVERIFY2(widget != nullptr, qPrintable(control));
    // Each widget class keeps its text behind its own accessor, so the type picks the call. A row
    // naming a list or combo box would end in QFAIL; such controls belong only in the position
    // table.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      QCOMPARE(button->text(), text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      QCOMPARE(label->text(), text);
    } else if (auto* field = qobject_cast<QLineEdit*>(widget)) {
      QCOMPARE(field->text(), text);
    } else {
      QFAIL("a control without text");
    }
    // An empty help entry is a check too: it requires that the control has no bubble help. A null
    // QString from toolTip() equals an empty one.
    QCOMPARE(widget->toolTip(), help);
    QCOMPARE(widget->isEnabled(), enabled);
    auto* glyph_button = qobject_cast<GlyphButton*>(widget);
    // Works both ways: a row with a glyph requires a GlyphButton, and a row with kNoGlyph fails if
    // the control is one.
    QCOMPARE(glyph_button != nullptr, glyph != kNoGlyph);
    if (glyph_button != nullptr) {
      QCOMPARE(static_cast<int>(glyph_button->glyph()), glyph);
      QCOMPARE(glyph_button->iconSize(), QSize(20, 20));
    }
  }

  void windowsHaveTheirCaptionSizeAndPlace_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("client");
    // Size including the window frame. In all four rows it is 8 wider and 32 taller than the
    // client size, as in 787 x 471 against 779 x 439. Only the expected position uses it.
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("bottom_left");  // (-1, -1): centred
    QTest::addRow("Form1") << "Form1"
                           << "Dorventa v1.3 (7.11.96)" << QSize(779, 439) << QSize(787, 471)
                           << QPoint(-1, -1);
    QTest::addRow("MsgBox") << "MsgBox"
                            << "Frage" << QSize(382, 131) << QSize(390, 163) << QPoint(148, 267);
    QTest::addRow("infos") << "infos"
                           << "Infos" << QSize(324, 223) << QSize(332, 255) << QPoint(212, 196);
    QTest::addRow("configform") << "configform"
                                << "Konfiguration" << QSize(565, 101) << QSize(573, 133)
                                << QPoint(120, 249);
  }
  void windowsHaveTheirCaptionSizeAndPlace() {
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, client);
    QFETCH(QSize, outer);
    QFETCH(QPoint, bottom_left);
    QWidget* form = Window(window);
    QCOMPARE(form->objectName(), window);
    QCOMPARE(form->windowTitle(), caption);
    QCOMPARE(form->size(), client);
    // Fixed size: the operator cannot resize it, and it has no maximise button.
    QCOMPARE(form->minimumSize(), client);
    QCOMPARE(form->maximumSize(), client);
    QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(form->windowFlags() & Qt::WindowSystemMenuHint);
    // The full screen rectangle, not the part left free by panels. Its origin need not be (0, 0)
    // when there are several screens, which is why x() and y() are added below.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The negative x alone selects centring. On a 1024 x 768 screen at the origin, Form1 is
    // expected at (1024 - 787) / 2 = 118 and (768 - 471) / 2 = 148, both rounded down. MsgBox is
    // placed from the bottom-left corner: x is 148, and y is 768 - 267 - 163 = 338.
    const QPoint expected =
        bottom_left.x() < 0
            ? QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                     screen.y() + (screen.height() - outer.height()) / 2)
            : QPoint(screen.x() + bottom_left.x(),
                     screen.y() + screen.height() - bottom_left.y() - outer.height());
    // For a top-level window pos() is the corner of the frame, not of the client area, so the
    // outer size is the right one for the sum above.
    QCOMPARE(form->pos(), expected);
  }

  void windowsUseTheirFontsAndColours_data() {
    QTest::addColumn<QString>("window");
    QTest::addRow("Form1") << "Form1";
    QTest::addRow("MsgBox") << "MsgBox";
    QTest::addRow("infos") << "infos";
    QTest::addRow("configform") << "configform";
  }
  void windowsUseTheirFontsAndColours() {
    QFETCH(QString, window);
    QWidget* form = Window(window);
    QCOMPARE(form->palette().color(QPalette::Window), QColor(0xCC, 0xCC, 0xCC));
    QVERIFY(form->autoFillBackground());
    // Direct children only: list and combo boxes contain helper widgets of their own, such as
    // viewports, which these rules do not cover.
    for (QWidget* widget : form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      const QString name = widget->objectName();
      const QFont font = widget->font();
      if (name == "ListBox1" || name == "ListBox2") {
        QCOMPARE(font.pointSize(), 10);
        // QFontInfo describes the font actually found, not the one asked for, so the result also
        // depends on the fonts installed on the machine running the test.
        QVERIFY(QFontInfo(font).fixedPitch());
        QCOMPARE(widget->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0x00));
      } else if (window == "MsgBox" && name == "StaticText1") {
        QCOMPARE(font.pointSize(), 16);
        QCOMPARE(widget->palette().color(QPalette::WindowText), QColor(0xFF, 0x00, 0x00));
      } else {
        // QVERIFY2 instead of QCOMPARE, so that a failure names the control; one row walks through
        // a whole window.
        QVERIFY2(font.pointSize() == 8, qPrintable(name));
        QVERIFY2(!QFontInfo(font).fixedPitch(), qPrintable(name));
      }
      if (qobject_cast<QAbstractButton*>(widget)) {
        QCOMPARE(widget->palette().color(QPalette::Button), QColor(0xCC, 0xCC, 0xCC));
      }
      if (auto* field = qobject_cast<QLineEdit*>(widget)) {
        QCOMPARE(field->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(field->palette().color(QPalette::Text), QColor(Qt::black));
      }
    }
  }

  // Fills its table by calling the other data slot, so a window added there is covered here as
  // well.
  void labelsShowTheirWholeText_data() { windowsUseTheirFontsAndColours_data(); }
  void labelsShowTheirWholeText() {
    QFETCH(QString, window);
    for (QLabel* label : Window(window)->findChildren<QLabel*>()) {
      // Skips labels with nothing to measure, such as Picture1, which shows a pixmap.
      if (label->text().isEmpty()) continue;
      // Measures the text as a single line in the label's own font. contentsRect() leaves out
      // frame and margins, so it is the room the text really has; a longer caption or wider font
      // would be cut off.
      const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text());
      QVERIFY2(needed <= label->contentsRect().width(), qPrintable(label->objectName()));
      QCOMPARE(label->font().pointSize(),
               window == "MsgBox" && label->objectName() == "StaticText1" ? 16 : 8);
    }
  }

  void entryFieldsHaveTheirLimits_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    // Greatest number of characters the field accepts. 32767 is QLineEdit's default, so the two
    // read-only fields match as long as no limit is set on them.
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("read_only");
    QTest::addRow("LongDesc") << "configform"
                              << "LongDesc" << 1 << false;
    QTest::addRow("Spaces") << "configform"
                            << "Spaces" << 2 << false;
    QTest::addRow("Pfad1") << "configform"
                           << "Pfad1" << 255 << false;
    QTest::addRow("Pfad2") << "configform"
                           << "Pfad2" << 255 << false;
    QTest::addRow("EntryField1") << "Form1"
                                 << "EntryField1" << 32767 << true;
    QTest::addRow("EntryField2") << "Form1"
                                 << "EntryField2" << 32767 << true;
  }
  void entryFieldsHaveTheirLimits() {
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(int, limit);
    QFETCH(bool, read_only);
    auto* entry = Window(window)->findChild<QLineEdit*>(field);
    QVERIFY(entry != nullptr);
    QCOMPARE(entry->maxLength(), limit);
    QCOMPARE(entry->isReadOnly(), read_only);
    // StrongFocus means the field can be reached by Tab as well as by a click. The read-only
    // fields are left unchecked.
    if (!read_only) QCOMPARE(entry->focusPolicy(), Qt::StrongFocus);
  }

  void theMainWindowsBubbleHelpIsTheMakersNotice() {
    // The same text as StaticText2 in the infos window, so a change of wording touches both
    // tables.
    QCOMPARE(Window("Form1")->toolTip(), QString("Dorventa - Pflege der Dateibereiche"));
  }

  // Compares both the picture and the button's icon with GlyphPixmap instead of with each other,
  // so a failure shows which of the two is off.
  void thePictureShowsTheQuestionMarkOfTheInfoButton() {
    auto* picture = Window("MsgBox")->findChild<QLabel*>("Picture1");
    auto* info = Window("Form1")->findChild<QAbstractButton*>("BitButton8");
    QVERIFY(picture != nullptr && info != nullptr);
    QCOMPARE(picture->pixmap().toImage(), GlyphPixmap(Glyph::kQuestionMark).toImage());
    // Images of different pixel formats never compare equal, even when they look the same, and an
    // icon may hand back another format than the pixmap it was made from. Both sides are therefore
    // converted to one format first.
    QCOMPARE(
        info->icon().pixmap(20, 20).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
        GlyphPixmap(Glyph::kQuestionMark)
            .toImage()
            .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }

 private:
  // Declared first so that it is destroyed last even when the members are released by the
  // destructor instead of cleanupTestCase.
  std::unique_ptr<Area> area_;
  std::unique_ptr<MainWindow> form_;
  std::unique_ptr<TMsgBox> message_;
  std::unique_ptr<Tinfos> infos_;
  std::unique_ptr<Tconfigform> config_;
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file: the
// generated code needs the complete class definition in front of it.
DORVENTA_GUI_TEST_MAIN(TestGeometry)
#include "geometry_test.moc"

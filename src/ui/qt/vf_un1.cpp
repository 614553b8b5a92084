/*
 * Builds the main window's controls at fixed places and connects their signals to the handlers in
 * ui::TForm1, which do the work. The order of construction matters: the controls come first
 * because the handlers take references to them, then the handlers, then Wire(), whose connections
 * refer to the handlers. The undo actions are made before the file menus that show them. Showing
 * the window runs the set-up once, and the first painting starts the readings on the side.
 */
#include "ui/qt/vf_un1.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "archive/diz_reader.h"
#include "journal/texts.h"
#include "l10n/localize.h"
#include "ui/qt/area_check_dialog.h"
#include "ui/qt/widgets/counter_field.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/directory_list_box.h"
#include "ui/qt/widgets/drive_combo.h"
#include "ui/qt/widgets/file_list_box.h"
#include "ui/qt/widgets/glyph_button.h"
#include "ui/qt/widgets/look.h"
#include "version.h"

namespace dorventa::ui::qt {

namespace {

// The client area in pixels. The height is also the base for every y below, since y counts upwards
// from the bottom edge.
constexpr int kClientWidth = 779;
constexpr int kClientHeight = 439;
// Used only to centre the window on the screen: 8 wider and 32 higher than the client area.
constexpr QSize kOuterSize{787, 471};

/// Where one pane's controls lie; the lower pane's frame and lists are a little
/// larger than the upper pane's.
struct PaneLayout {
  // Each y is the distance from the bottom of the client area to the control's lower edge. The
  // upper group with y 252 and height 176 thus has its top at 439 - 252 - 176 = 11.
  int group_y, group_width, group_height;
  int drive_y, drive_height;  // the drive selector's height includes its list
  int list_y, directory_height, file_height;
  int del_y;
  int label_y;
  int counter_y;
  int description_y, description_height;
};

// The values follow the order of the fields. Both panes keep the same distances from group_y
// (drive 8, list 48, delete button 12, label 20, counter 16, descriptions 8), so moving a pane
// means changing all its y values by the same amount. The directory and description lists end at
// the same height: 300 + 121 = 260 + 161 = 421 above, 68 + 125 = 28 + 165 = 193 below.
constexpr PaneLayout kUpperPane{252, 753, 176, 260, 161, 300, 121, 121, 264, 272, 268, 260, 161};
constexpr PaneLayout kLowerPane{20, 757, 181, 28, 165, 68, 125, 124, 32, 40, 36, 28, 165};

void Place(QWidget& control, int x, int y, int width, int height) {
  PlaceControl(control, kClientHeight, x, y, width, height);
}

/// A drive selector in a rectangle that includes its drop-down list: the box
/// itself sits at the top, and the list opens below it within the rectangle.
void PlaceDriveCombo(DriveCombo& combo, int x, int y, int width, int height) {
  // The box takes its natural height, but never more than the rectangle has.
  const int box_height = std::min(height, combo.sizeHint().height());
  const QRect whole = FromBottomLeft(kClientHeight, x, y, width, height);
  combo.setGeometry(whole.x(), whole.y(), width, box_height);
  const int row_height = combo.fontMetrics().height() + 4;
  // Only whole rows count: with a height of 161, a box of 25 and rows of 20 pixels, (161 - 25) /
  // 20 gives 6. When the box fills the rectangle the division gives 0, and one row is still
  // allowed.
  combo.setMaxVisibleItems(std::max(1, (height - box_height) / row_height));
}

}  // namespace

// boxes_ and runner_ get the window while it is still being built. handlers_ stays null until the
// controls exist.
MainWindow::MainWindow(platform::FileSystem& fs, settings::SettingsFile& settings, QWidget* parent)
    : QWidget(parent), fs_(fs), settings_(settings), boxes_(this), runner_(this) {
  SetUpForm(*this, "Form1",
            QString::fromUtf8(kCaption.data(), static_cast<qsizetype>(kCaption.size())),
            QSize(kClientWidth, kClientHeight));
  setToolTip(QCoreApplication::translate("MainWindow", "Dorventa - Pflege der Dateibereiche"));

  BuildPane(true);
  BuildPane(false);
  BuildButtonRow();
  // The frames lie behind the controls they hold.
  GroupBox1->lower();
  GroupBox2->lower();

  // The handlers work directly on these controls, upper pane first, and share the window's boxes,
  // runner and side reader. Swapping the two groups would make each pane's events act on the other
  // pane.
  handlers_ = std::make_unique<ui::TForm1>(
      fs, settings,
      ui::WindowControls{
          {*DriveCombo1, *DirectoryListBox1, *FileListBox1, *ListBox1, *EntryField1, *DelButton},
          {*DriveCombo2, *DirectoryListBox2, *FileListBox2, *ListBox2, *EntryField2, *DelButton2},
          *UpMove,
          *DownMove,
          *UpCopy,
          *DownCopy},
      boxes_, &runner_, &reader_);
  // Needs handlers_: the connections keep a reference to the object it points to, so handlers_
  // must not be replaced afterwards.
  Wire();
  move(CentredScreenPosition(kOuterSize));
}

// The members go before the base class: first reader_, later handlers_, both while the controls
// they work with still exist. The controls are child widgets, which QWidget's destructor deletes.
MainWindow::~MainWindow() = default;

// Creates one pane's controls as children of the window, not of the group box, so that all
// positions count from the same client area. The object names differ between the panes, the rest
// comes from the pane's layout.
void MainWindow::BuildPane(bool upper) {
  const PaneLayout& at = upper ? kUpperPane : kLowerPane;
  auto* group = new QGroupBox(this);
  group->setObjectName(upper ? QStringLiteral("GroupBox1") : QStringLiteral("GroupBox2"));
  Place(*group, 12, at.group_y, at.group_width, at.group_height);

  auto* drive = new DriveCombo(upper ? "DriveCombo1" : "DriveCombo2", this);
  PlaceDriveCombo(*drive, 20, at.drive_y, 49, at.drive_height);

  auto* directories = new DirectoryListBox(upper ? "DirectoryListBox1" : "DirectoryListBox2", this);
  Place(*directories, 72, at.list_y, 125, at.directory_height);

  auto* del = new GlyphButton(upper ? "DelButton" : "DelButton2",
                              QCoreApplication::translate("MainWindow", "Lösche Datei"),
                              Glyph::kScissors, this);
  Place(*del, 72, at.del_y, 125, 30);
  // Off from the start; this class does not turn it on, but the handlers hold a reference to it.
  del->setEnabled(false);
  if (upper) {
    del->setToolTip(QCoreApplication::translate("MainWindow", "löscht die Datei physikalisch"));
  }

  auto* files = new FileListBox(upper ? "FileListBox1" : "FileListBox2", this);
  Place(*files, 200, at.list_y, 117, at.file_height);

  auto* label = new QLabel(QCoreApplication::translate("MainWindow", "ReqDLCnt:"), this);
  label->setObjectName(upper ? QStringLiteral("StaticText1") : QStringLiteral("StaticText2"));
  Place(*label, 204, at.label_y, 65, 16);
  // Comes after Place(), which gives the label the width its text has to fit.
  FitTextToWidth(*label);

  auto* counter = new CounterField(upper ? "EntryField1" : "EntryField2", this);
  Place(*counter, 276, at.counter_y, 41, 21);

  auto* descriptions = new DescriptionListBox(upper ? "ListBox1" : "ListBox2", this);
  Place(*descriptions, 320, at.description_y, 441, at.description_height);

  // The member pointers have no initial value, so both panes must be built before anything reads
  // them, beginning with the lower() calls and the handlers' references in the constructor.
  if (upper) {
    GroupBox1 = group;
    DriveCombo1 = drive;
    DirectoryListBox1 = directories;
    DelButton = del;
    FileListBox1 = files;
    StaticText1 = label;
    EntryField1 = counter;
    ListBox1 = descriptions;
  } else {
    GroupBox2 = group;
    DriveCombo2 = drive;
    DirectoryListBox2 = directories;
    DelButton2 = del;
    FileListBox2 = files;
    StaticText2 = label;
    EntryField2 = counter;
    ListBox2 = descriptions;
  }
}

// The row lies between the panes: its top is at 439 - 212 - 29 = 198, below the upper group's end
// at 187 and above the lower group's start at 238. The buttons stand 7 pixels apart (12 + 85 + 7 =
// 104), so widening one means moving those to its right.
void MainWindow::BuildButtonRow() {
  constexpr int kRowY = 212;
  constexpr int kRowHeight = 29;
  auto button = [this](const char* name, const char* text, Glyph glyph, int x, int width) {
    auto* b = new GlyphButton(name, QCoreApplication::translate("MainWindow", text), glyph, this);
    Place(*b, x, kRowY, width, kRowHeight);
    return b;
  };
  // `button` translates the texts; QT_TRANSLATE_NOOP marks them for the
  // translation tools.
  BitButton1 =
      button("BitButton1", QT_TRANSLATE_NOOP("MainWindow", "Ende"), Glyph::kRedCross, 12, 85);
  BitButton1->setToolTip(QCoreApplication::translate("MainWindow", "Beendet das Programm"));
  BitButton8 =
      button("BitButton8", QT_TRANSLATE_NOOP("MainWindow", "Info"), Glyph::kQuestionMark, 104, 73);
  BitButton8->setToolTip(QCoreApplication::translate("MainWindow", "Infos"));
  BitButton2 = button("BitButton2", QT_TRANSLATE_NOOP("MainWindow", "Konfiguration"),
                      Glyph::kBlueBall, 184, 133);
  UpMove =
      button("UpMove", QT_TRANSLATE_NOOP("MainWindow", "Verschieben"), Glyph::kUpArrow, 324, 109);
  DownMove = button("DownMove", QT_TRANSLATE_NOOP("MainWindow", "Verschieben"), Glyph::kDownArrow,
                    440, 109);
  UpCopy = button("UpCopy", QT_TRANSLATE_NOOP("MainWindow", "Kopieren"), Glyph::kUpArrow, 556, 105);
  DownCopy =
      button("DownCopy", QT_TRANSLATE_NOOP("MainWindow", "Kopieren"), Glyph::kDownArrow, 668, 101);
  // Copying and moving start disabled, like the delete buttons.
  for (GlyphButton* b : {UpMove, DownMove, UpCopy, DownCopy}) b->setEnabled(false);
}

void MainWindow::Wire() {
  ui::TForm1& h = *handlers_;
  connect(FileListBox1, &FileListBox::leftClicked, this, [&h] { h.FileListBox1OnLMouseClick(); });
  connect(FileListBox2, &FileListBox::leftClicked, this, [&h] { h.FileListBox2OnLMouseClick(); });
  connect(FileListBox1, &FileListBox::selectionMoved, this,
          [&h] { h.FileListBox1OnSelectionChanged(); });
  connect(FileListBox2, &FileListBox::selectionMoved, this,
          [&h] { h.FileListBox2OnSelectionChanged(); });
  connect(FileListBox1, &FileListBox::refreshed, this, [&h] { h.FileListBox1OnRefreshed(); });
  connect(FileListBox2, &FileListBox::refreshed, this, [&h] { h.FileListBox2OnRefreshed(); });
  connect(DirectoryListBox1, &DirectoryListBox::itemOpened, this,
          [&h] { h.DirectoryListBox1OnItemSelected(); });
  connect(DirectoryListBox2, &DirectoryListBox::itemOpened, this,
          [&h] { h.DirectoryListBox2OnItemSelected(); });
  connect(DriveCombo1, &DriveCombo::volumePicked, this, [&h] { h.DriveCombo1OnSelectListItem(); });
  connect(DriveCombo2, &DriveCombo::volumePicked, this, [&h] { h.DriveCombo2OnSelectListItem(); });
  connect(DelButton, &QPushButton::clicked, this, [&h] { h.DelButtonOnLMouseClick(); });
  connect(DelButton2, &QPushButton::clicked, this, [&h] { h.DelButton2OnLMouseClick(); });
  connect(DownMove, &QPushButton::clicked, this, [&h] { h.DownMoveOnLMouseClick(); });
  connect(DownCopy, &QPushButton::clicked, this, [&h] { h.DownCopyOnLMouseClick(); });
  connect(UpMove, &QPushButton::clicked, this, [&h] { h.UpMoveOnLMouseClick(); });
  connect(UpCopy, &QPushButton::clicked, this, [&h] { h.UpCopyOnLMouseClick(); });
  connect(BitButton2, &QPushButton::clicked, this, [&h] { h.BitButton2OnLMouseClick(); });
  connect(BitButton8, &QPushButton::clicked, this, [&h] { h.BitButton8OnLMouseClick(); });
  // "Ende" sends the close command: the window closes as by its system menu.
  connect(BitButton1, &QPushButton::clicked, this, &QWidget::close);
  // Must come before the file menus, which add undo_ and redo_; until this call both are null.
  BuildUndoActions();
  BuildFileMenu(*FileListBox1, ui::Pane::kUpper, "FileListBox1Menu");
  BuildFileMenu(*FileListBox2, ui::Pane::kLower, "FileListBox2Menu");
}

void MainWindow::BuildFileMenu(FileListBox& files, ui::Pane pane, const char* menu_name) {
  auto* menu = new QMenu(&files);
  menu->setObjectName(QString::fromLatin1(menu_name));
  // The target for copying and moving; the source is the pane the menu belongs to.
  const ui::Pane other = pane == ui::Pane::kUpper ? ui::Pane::kLower : ui::Pane::kUpper;
  ui::TForm1& h = *handlers_;
  // Each command is an action of the list, so that its key works while the list
  // has the focus, and an entry of the menu, which shows the key.
  auto command = [this, menu, &files](const char* object_name, const char* text,
                                      QList<QKeySequence> keys, std::function<void()> run) {
    QAction* action = menu->addAction(QCoreApplication::translate("MainWindow", text));
    action->setObjectName(QString::fromLatin1(object_name));
    action->setShortcuts(keys);
    // Both lists use the same keys. Limited to the list with the focus, F5 copies from that pane;
    // with a window-wide context Qt would find two actions for one key and treat it as ambiguous.
    action->setShortcutContext(Qt::WidgetShortcut);
    files.addAction(action);
    // Queued: the menu closes before a box's own event loop starts.
    connect(action, &QAction::triggered, this, std::move(run), Qt::QueuedConnection);
  };
  command("CopyFiles", QT_TRANSLATE_NOOP("MainWindow", "Kopieren in die andere Hälfte"),
          {QKeySequence(Qt::Key_F5)},
          [&h, pane, other] { h.TransferFile(pane, other, ui::TransferMode::kCopy); });
  command("MoveFiles", QT_TRANSLATE_NOOP("MainWindow", "Verschieben in die andere Hälfte"),
          {QKeySequence(Qt::Key_F6)},
          [&h, pane, other] { h.TransferFile(pane, other, ui::TransferMode::kMove); });
  command("DeleteFiles", QT_TRANSLATE_NOOP("MainWindow", "Löschen"), {QKeySequence(Qt::Key_Delete)},
          [&h, pane] { h.DeleteFile(pane); });
  command("DeleteFilesForGood", QT_TRANSLATE_NOOP("MainWindow", "Endgültig löschen"),
          {QKeySequence(Qt::SHIFT | Qt::Key_Delete)}, [&h, pane] { h.DeleteFile(pane, true); });
  command("RenameFile", QT_TRANSLATE_NOOP("MainWindow", "Umbenennen ..."),
          {QKeySequence(Qt::Key_F2)}, [&h, pane] { h.RenameFile(pane); });
  command("EditDescription", QT_TRANSLATE_NOOP("MainWindow", "Beschreibung bearbeiten ..."),
          {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)},
          [&h, pane] { h.EditDescription(pane); });
  menu->addSeparator();
  // Both menus show the same two actions. They are not added to the list's own actions, so the
  // loops below that switch those actions off and on leave undo and redo alone.
  menu->addAction(undo_);
  menu->addAction(redo_);
  menu->addSeparator();
  // Also kept out of the list's actions: the check works on the whole directory and stays
  // available with no file selected.
  QAction* check = menu->addAction(QCoreApplication::translate("MainWindow", "Bereich prüfen ..."));
  check->setObjectName(QStringLiteral("CheckArea"));
  // Right click and the menu key both ask for the context menu.
  files.setContextMenuPolicy(Qt::CustomContextMenu);
  connect(&files, &QWidget::customContextMenuRequested, menu,
          [this, menu, &files](const QPoint& at) {
            // The file commands are offered while a file is selected.
            const bool selected = files.SelectedName().has_value();
            // Disabling an action disables its key too, which is why the actions are enabled again
            // when the menu hides.
            for (QAction* action : files.actions()) action->setEnabled(selected);
            // The last command may have changed since the menu was last open, so the undo and redo
            // entries are named afresh each time.
            UpdateUndoActions();
            // For a scrolling list the position is relative to the viewport, not to the widget
            // with its frame. popup() returns at once, and the chosen action reports through its
            // signal.
            menu->popup(files.viewport()->mapToGlobal(at));
          });
  // Closed, the menu leaves the keys working (a key finds its own selection).
  connect(menu, &QMenu::aboutToHide, &files, [&files] {
    for (QAction* action : files.actions()) action->setEnabled(true);
  });
  // Queued: the menu closes before the dialog's own event loop starts.
  connect(
      check, &QAction::triggered, this, [this, &files] { CheckArea(files); }, Qt::QueuedConnection);
}

void MainWindow::BuildUndoActions() {
  ui::TForm1& h = *handlers_;
  undo_ = new QAction(this);
  undo_->setObjectName(QStringLiteral("UndoCommand"));
  undo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
  redo_ = new QAction(this);
  redo_->setObjectName(QStringLiteral("RedoCommand"));
  redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
  for (QAction* action : {undo_, redo_}) {
    // Unlike the file commands, these keys work wherever the focus is in the window. Adding the
    // actions to the window itself makes the keys work before a menu has ever been opened.
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
  // Queued: the menu closes before the progress dialog's own event loop starts.
  connect(
      undo_, &QAction::triggered, this, [&h] { h.UndoLast(false); }, Qt::QueuedConnection);
  connect(
      redo_, &QAction::triggered, this, [&h] { h.UndoLast(true); }, Qt::QueuedConnection);
  UpdateUndoActions();
}

void MainWindow::UpdateUndoActions() {
  // Asked for on each call, so these two entries follow a change of language the next time a menu
  // opens, while the other entries keep the text they were built with.
  const l10n::Language language = l10n::CurrentLanguage();
  const std::optional<std::string> undo = handlers_->UndoText(false, language);
  const std::optional<std::string> redo = handlers_->UndoText(true, language);
  // The keys stay on: the handler finds out itself whether there is anything.
  undo_->setText(
      QString::fromStdString(undo.value_or(journal::Say(journal::Text::kUndoMenu, {}, language))));
  redo_->setText(
      QString::fromStdString(redo.value_or(journal::Say(journal::Text::kRedoMenu, {}, language))));
}

void MainWindow::CheckArea(const FileListBox& files) {
  // Does nothing without a directory or while the handlers are busy. The action arrives queued, so
  // the state is tested here, when it runs, and not when the entry was chosen.
  if (files.directory().empty() || handlers_->busy()) return;
  // The dialog gets a callback that describes an archive file through this window's file system.
  // It lives only for this modal call, so capturing the window is enough.
  AreaCheckDialog dialog(
      fs_, settings_, files.directory(),
      [this](const std::string& path) { return archive::DescribeArchiveFile(fs_, path); }, this);
  dialog.exec();
  // Repairs change the lists: the panes show what is there now.
  handlers_->DirectoryListBox1OnItemSelected();
  handlers_->DirectoryListBox2OnItemSelected();
}

// Only prepares the four lists; their reading begins from paintEvent().
void MainWindow::ReadFirstListingsOnTheSide() {
  for (DirectoryListBox* list : {DirectoryListBox1, DirectoryListBox2}) list->ReadNextOnTheSide();
  for (FileListBox* list : {FileListBox1, FileListBox2}) list->ReadNextOnTheSide();
}

void MainWindow::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  // Later paintings stop here, so the readings are started once. The flag is set before the timer
  // is, and the timer fires only after control is back in the event loop, when this painting has
  // ended.
  if (painted_) return;
  painted_ = true;
  // The window is on the screen: now the readings may have the processor.
  QTimer::singleShot(0, this, [this] {
    for (DirectoryListBox* list : {DirectoryListBox1, DirectoryListBox2}) list->BeginReading();
    for (FileListBox* list : {FileListBox1, FileListBox2}) list->BeginReading();
  });
}

// Asks the four lists themselves, so one that is still reading is enough for true.
bool MainWindow::ListingsPending() const {
  return DirectoryListBox1->reading() || DirectoryListBox2->reading() || FileListBox1->reading() ||
         FileListBox2->reading();
}

void MainWindow::setVisible(bool visible) {
  // show() comes through here as well, and hiding skips the set-up. The flag is set before the
  // call because the set-up can run dialogs with their own event loops, and a second show during
  // one must not start it again. If the set-up raises an error, QWidget::setVisible is not reached
  // and the window stays hidden; a later show does not repeat the set-up.
  if (visible && !set_up_) {
    set_up_ = true;
    handlers_->Form1OnSetupShow();
  }
  QWidget::setVisible(visible);
}

}  // namespace dorventa::ui::qt

#pragma once

#include <QWidget>
#include <memory>

#include "ui/qt/command_runner.h"
#include "ui/qt/qt_boxes.h"
#include "ui/qt/side_reader.h"
#include "ui/tform1.h"

class QGroupBox;
class QPaintEvent;
class QLabel;

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

namespace dorventa::ui::qt {

class CounterField;
class DescriptionListBox;
class DirectoryListBox;
class DriveCombo;
class FileListBox;
class GlyphButton;

/// The main window Form1: two panes, one above the other, and the row of
/// command buttons between them. The window only shows and forwards: every
/// event of a control calls the matching handler of ui::TForm1.
///
/// Before the window is first shown, its set-up runs Form1OnSetupShow (which may
/// run the settings dialog and the information box). "Ende" closes the window.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  MainWindow(platform::FileSystem& fs, settings::SettingsFile& settings, QWidget* parent = nullptr);
  ~MainWindow() override;

  /// Runs the set-up before the window is shown for the first time. An error
  /// that the set-up raises leaves the window hidden and goes to the caller.
  void setVisible(bool visible) override;

  /// The panes' first listings are read on another thread: the window shows at
  /// once beside directories of a hundred thousand files, and their lists fill
  /// a moment later. Before the window is first shown.
  void ReadFirstListingsOnTheSide();
  /// Whether a first listing is still being read.
  bool ListingsPending() const;

 protected:
  /// After the first painting, the readings on the side begin.
  void paintEvent(QPaintEvent* event) override;

 public:
  ui::TForm1& handlers() { return *handlers_; }
  QtBoxes& boxes() { return boxes_; }
  QtCommandRunner& runner() { return runner_; }

 private:
  void BuildPane(bool upper);
  void BuildButtonRow();
  void Wire();
  /// The commands on a pane's file list: its keys (Delete, F5 copy and F6 move
  /// to the other pane, F2 rename, Enter edit the description) and its context
  /// menu, which offers them with their keys and "Bereich prüfen ...".
  void BuildFileMenu(FileListBox& files, ui::Pane pane, const char* menu_name);
  /// Opens the report dialog on the directory of a pane's file list.
  void CheckArea(const FileListBox& files);
  /// Undo (Ctrl+Z) and redo (Ctrl+Y) for the whole window; the file lists'
  /// menus offer them, naming the command.
  void BuildUndoActions();
  /// Names the command in the undo and redo entries, or turns them off.
  void UpdateUndoActions();

  // The upper pane.
  QGroupBox* GroupBox1;
  DriveCombo* DriveCombo1;
  DirectoryListBox* DirectoryListBox1;
  GlyphButton* DelButton;
  FileListBox* FileListBox1;
  QLabel* StaticText1;
  CounterField* EntryField1;
  DescriptionListBox* ListBox1;
  // The lower pane.
  QGroupBox* GroupBox2;
  DriveCombo* DriveCombo2;
  DirectoryListBox* DirectoryListBox2;
  GlyphButton* DelButton2;
  FileListBox* FileListBox2;
  QLabel* StaticText2;
  CounterField* EntryField2;
  DescriptionListBox* ListBox2;
  // The button row.
  GlyphButton* BitButton1;
  GlyphButton* BitButton8;
  GlyphButton* BitButton2;
  GlyphButton* UpMove;
  GlyphButton* DownMove;
  GlyphButton* UpCopy;
  GlyphButton* DownCopy;

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  QtBoxes boxes_;
  QtCommandRunner runner_;
  std::unique_ptr<ui::TForm1> handlers_;
  QAction* undo_ = nullptr;
  QAction* redo_ = nullptr;
  // After the handlers: a reading on the side ends, or is dropped, before the
  // handlers it reports to go.
  QtSideReader reader_;
  bool set_up_ = false;
  bool painted_ = false;  // the window has painted once
};

}  // namespace dorventa::ui::qt

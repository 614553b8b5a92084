#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QListView>
#include <future>
#include <string>
#include <vector>

#include "ui/components.h"

namespace dorventa::ui::qt {

/// The names of a directory's files, each kept as its own bytes: a name that is
/// not valid UTF-8 is displayed with replacement characters but handed out
/// unchanged.
class FileNameModel : public QAbstractListModel {
  Q_OBJECT

 public:
  /// The role under which an item yields its name's bytes (QByteArray).
  static constexpr int kNameBytesRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;

  void SetNames(std::vector<std::string> names);
  const QByteArray& NameBytes(int row) const { return names_[static_cast<std::size_t>(row)]; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

 private:
  std::vector<QByteArray> names_;
};

/// A pane's file list: every file of its directory that is not a directory,
/// dot-files included, in byte order. A model/view list, so that a directory of
/// a hundred thousand files lists quickly.
///
/// Several files may be selected (Shift or Ctrl with a click or the cursor keys,
/// Ctrl+A); the current file is the one the pane shows.
///
/// `leftClicked` is the left-mouse-click event: raised after a left click has
/// updated the selection. A click beside the names keeps the selection, as a
/// list box does. `selectionMoved` is raised when the selection changes in any
/// other way (the cursor keys, typing a name's first letters, Ctrl+Space): the
/// window then shows the newly selected file, so that what it shows is always
/// what a command acts on. A mouse selection raises only `leftClicked` (once,
/// at the release), a Ctrl+click that takes the selection away only
/// `selectionMoved`, and SetDirectory raises neither.
class FileListBox : public QListView, public ui::FileList {
  Q_OBJECT

 public:
  FileListBox(const char* object_name, QWidget* parent);
  ~FileListBox() override;

  std::optional<std::string> SelectedName() const override;
  std::vector<std::string> SelectedNames() const override;
  void SetDirectory(const std::string& dir) override;

  const std::string& directory() const { return dir_; }
  /// The next SetDirectory empties the list at once and shows the files once
  /// they are read on another thread (the window's start, so that it shows
  /// before a large directory is read). Any later SetDirectory drops a reading
  /// still under way.
  void ReadNextOnTheSide() { read_on_the_side_ = true; }
  /// Whether a reading on the side is still to be shown.
  bool reading() const { return reading_; }
  /// Starts a reading on the side that SetDirectory scheduled; the window calls
  /// it once it has painted, else it starts a moment later by itself.
  void BeginReading();
  /// Waits until a reading on the side has ended and what it read has been
  /// handed to the list, or dropped when another directory came meanwhile.
  void AwaitReading();
  const FileNameModel& names() const { return model_; }

 signals:
  void leftClicked();
  void selectionMoved();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnSelectionChanged();

  FileNameModel model_;
  std::string dir_;
  bool mouse_selecting_ = false;  // between a left press on a name and its release
  bool selected_at_press_ = false;
  bool rereading_ = false;        // inside SetDirectory
  bool read_on_the_side_ = false;
  bool reading_ = false;
  bool scheduled_ = false;         // a reading on the side waits for BeginReading
  unsigned generation_ = 0;       // counts the SetDirectory calls
  std::future<void> pending_;
};

}  // namespace dorventa::ui::qt

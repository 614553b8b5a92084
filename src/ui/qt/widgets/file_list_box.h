#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QFileSystemWatcher>
#include <QListView>
#include <QStringList>
#include <QTimer>
#include <future>
#include <string>
#include <vector>

#include "catalog/catalogue_names.h"
#include "ui/area_watch.h"
#include "ui/components.h"
#include "ui/name_list.h"

namespace dorventa::ui::qt {

/// The names of a directory's files, each kept as its own bytes (once, in a
/// ui::NameList, which the pane's sort, its search and the view all read): a
/// name that is not valid UTF-8 is displayed with replacement characters but
/// handed out unchanged.
class FileNameModel : public QAbstractListModel {
  Q_OBJECT

 public:
  /// The role under which an item yields its name's bytes (QByteArray).
  static constexpr int kNameBytesRole = Qt::UserRole;

  using QAbstractListModel::QAbstractListModel;

  /// Starts anew with `names`: no item is selected or current afterwards.
  void SetNames(ui::NameList names);
  /// Brings the names up to date with `names` by `edits` (ui::SortedListEdits
  /// from Names() to `names`), rows taken out and put in where they change, so
  /// that the view keeps its selection and current item on the rest.
  void Update(const std::vector<ui::ListEdit>& edits, const ui::NameList& names);
  QByteArray NameBytes(int row) const;
  const ui::NameList& Names() const { return names_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  /// As QAbstractListModel's, and what the view's type-ahead asks (the first
  /// name from `start` on, wrapping, that begins with a text in any letter
  /// case) without making a text of every name it passes: a pane of a million
  /// files answers a key at once.
  QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                        Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith |
                                                              Qt::MatchWrap)) const override;

 private:
  ui::NameList names_;
};

/// A pane's file list: every file of its directory that is not a directory,
/// dot-files included, in the order people read names (ui::NameOrder). A
/// model/view list, so that a directory of a hundred thousand files lists
/// quickly.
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
///
/// The list follows its directory (ui::FileList): it watches the directory and
/// its catalogues (inotify, never one watch per file), reads the directory on
/// the side once the changes have settled (ui::ChangeSettler), updates itself
/// in place, keeping the file at the top of the view there, and then raises
/// `refreshed`; when only a catalogue changed, it raises `refreshed` without
/// reading the names again. A watch that cannot be set (a directory that went, the
/// system's limit on watches) only leaves the list unfollowed.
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

  /// Reads the directory again on the side and updates the list in place, then
  /// raises `refreshed`; what the watch does once changes have settled. A
  /// refresh asked for while a reading is under way follows it.
  void Refresh();
  /// The paths watched now: the directory and its catalogues.
  QStringList watched() const;

 signals:
  void leftClicked();
  void selectionMoved();
  /// The list has followed a change of its directory or its catalogues.
  void refreshed();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void OnSelectionChanged();
  /// Watches the directory and the catalogues among `names`: a new one is
  /// added and a gone one let go. With `anew`, each is watched afresh: one
  /// replaced by a rename is a new file, which the old watch does not see.
  void Watch(const ui::NameList& names, bool anew);
  void OnChanged();
  /// Puts what a refresh read into the list.
  void Refreshed(unsigned generation, ui::NameList names);
  /// Brings the list to `names` in place.
  void Update(ui::NameList names);

  FileNameModel model_;
  std::string dir_;
  bool mouse_selecting_ = false;  // between a left press on a name and its release
  bool selected_at_press_ = false;
  bool rereading_ = false;  // inside SetDirectory
  bool read_on_the_side_ = false;
  bool reading_ = false;
  bool scheduled_ = false;   // a reading on the side waits for BeginReading
  unsigned generation_ = 0;  // counts the SetDirectory calls
  std::future<void> pending_;
  QFileSystemWatcher watcher_;
  QTimer settle_;
  ui::ChangeSettler settler_;
  std::future<void> refreshing_;
  bool refresh_again_ = false;  // a change came while a reading was under way
  bool names_changed_ = false;  // the directory changed since the last reading
  std::vector<std::string> watched_catalogues_;
  // While the operator only moves through the list (the cursor keys, letters
  // typed, left clicks on names), the files shown are looked up in one
  // catalogue scope: a directory without an upper-case FILES.BBS or FILES.RDC
  // is not read again at every key. Any other key or click, the focus going
  // elsewhere or a change seen in the directory ends it.
  std::optional<catalog::CatalogueScope> browsing_;
};

}  // namespace dorventa::ui::qt

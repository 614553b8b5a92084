#pragma once

#include <QListWidget>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "ui/components.h"

namespace dorventa::ui::qt {

/// The subdirectories of `dir` (links to directories included), in byte order,
/// without "." and "..". `readable` tells whether the directory could be read.
std::vector<std::string> ListSubdirectories(const std::string& dir, bool* readable = nullptr);

/// A pane's directory list. The first line holds the whole current path; outside
/// the root of a volume "." (the volume's root) and ".." (the parent) follow;
/// then the subdirectories in byte order. A directory that cannot be read shows
/// only its path.
///
/// Opening a line (Enter or double-click) changes the directory accordingly (the
/// first line keeps it) and then raises `itemOpened`, the item-opened event. A
/// single click or a cursor key only moves the selection and raises nothing.
class DirectoryListBox : public QListWidget, public ui::DirectoryList {
  Q_OBJECT

 public:
  enum class LineKind { kPath, kVolumeRoot, kParent, kSubdirectory };

  DirectoryListBox(const char* object_name, QWidget* parent);
  ~DirectoryListBox() override;

  std::string Directory() const override { return dir_; }
  void SetDirectory(const std::string& dir) override;

  /// The next SetDirectory shows the path at once and the subdirectories once
  /// they are read on another thread (the window's start, so that it shows
  /// before a large directory is read). Any later change of the directory
  /// drops a reading still under way.
  void ReadNextOnTheSide() { read_on_the_side_ = true; }
  /// Whether a reading on the side is still to be shown.
  bool reading() const { return reading_; }
  /// Starts a reading on the side that SetDirectory scheduled; the window calls
  /// it once it has painted, else it starts a moment later by itself.
  void BeginReading();

  /// Opens the line at `row`, as Enter or a double-click on it does.
  void OpenRow(int row);

  static LineKind KindOf(const QListWidgetItem& item);
  /// The bytes of a subdirectory line's name.
  static std::string NameOf(const QListWidgetItem& item);

 signals:
  void itemOpened();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  struct Listing {
    std::vector<std::string> subdirectories;
    bool readable = false;
    std::string volume;
  };
  static Listing Read(const std::string& dir);
  void Refresh();
  void Show(const Listing& listing);
  void AddLine(const QString& text, LineKind kind, const std::string& name = {});

  std::string dir_ = "/";
  bool read_on_the_side_ = false;
  bool reading_ = false;
  bool scheduled_ = false;   // a reading on the side waits for BeginReading
  unsigned generation_ = 0;  ///< counts the changes of the directory
  std::future<void> pending_;
};

}  // namespace dorventa::ui::qt

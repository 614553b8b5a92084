/*
 * Shows a directory as rows that each carry a kind and raw name bytes, and turns an opened row
 * into the next directory. Refresh reads and shows in one go on the calling thread; after
 * ReadNextOnTheSide, SetDirectory shows just the path and BeginReading has the rest read on
 * another thread. Both routes end in Show, which takes the path from dir_. Each change of
 * directory raises generation_, so a late result for an earlier directory is discarded.
 */
#include "ui/qt/widgets/directory_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <algorithm>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/volumes.h"
#include "ui/file_listing.h"
#include "ui/name_order.h"
#include "ui/qt/widgets/background.h"

namespace dorventa::ui::qt {

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

// Cuts at the last slash: "/srv/data" gives "/srv". "/srv" has its only slash at position 0 and
// gives "/", as does "/" itself, so the result is never empty.
std::string ParentOf(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

}  // namespace

std::vector<std::string> ListSubdirectories(const std::string& dir, bool* readable) {
  std::vector<std::string> names;
  // Only the subdirectories are kept: a directory of a million files is not
  // held here as well.
  const int error = platform::DefaultFileSystem().VisitEntries(
      dir, [&names](const platform::DirectoryEntryView& entry) {
        // A link counts as what it points to, as in the file list.
        if (entry.is_directory) names.emplace_back(entry.name);
      });
  // An error midway may leave some names collected; they are dropped so that a partial list does
  // not pass for a whole one.
  if (error != 0) names.clear();
  if (readable != nullptr) *readable = error == 0;
  std::sort(names.begin(), names.end(), ui::NameOrder());
  return names;
}

DirectoryListBox::DirectoryListBox(const char* object_name, QWidget* parent) : QListWidget(parent) {
  setObjectName(QString::fromLatin1(object_name));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  // The list is narrow: a long path keeps its end, the current directory, in view.
  setTextElideMode(Qt::ElideLeft);
  Refresh();
}

DirectoryListBox::~DirectoryListBox() {
  // The reading on the side posts to this list: it ends before the list does.
  if (pending_.valid()) pending_.wait();
}

void DirectoryListBox::SetDirectory(const std::string& dir) {
  dir_ = WithoutTrailingSlash(dir);
  if (!read_on_the_side_) {
    Refresh();
    return;
  }
  read_on_the_side_ = false;
  reading_ = true;
  // Makes a reading already under way stale; its names would otherwise appear under the new path.
  ++generation_;
  Show({});
  scheduled_ = true;
  // Should the window not say when it has painted, the reading starts anyway.
  QTimer::singleShot(kLatestStartMs, this, [this] { BeginReading(); });
}

void DirectoryListBox::BeginReading() {
  // The window and the timer can both call this; whichever comes second finds the flag cleared and
  // does nothing.
  if (!scheduled_) return;
  scheduled_ = false;
  const unsigned generation = generation_;
  ReadOnTheSide(
      this, pending_, [dir = dir_] { return Read(dir); },
      [this, generation](Listing listing) {
        if (generation != generation_) return;  // the directory changed meanwhile
        reading_ = false;
        Show(listing);
      });
}

DirectoryListBox::LineKind DirectoryListBox::KindOf(const QListWidgetItem& item) {
  return static_cast<LineKind>(item.data(kKindRole).toInt());
}

std::string DirectoryListBox::NameOf(const QListWidgetItem& item) {
  return item.data(kNameRole).toByteArray().toStdString();
}

void DirectoryListBox::AddLine(const QString& text, LineKind kind, const std::string& name) {
  auto* item = new QListWidgetItem(text);
  item->setData(kKindRole, static_cast<int>(kind));
  item->setData(kNameRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  if (kind == LineKind::kSubdirectory) item->setToolTip(text);
  addItem(item);
}

// Touches no member, so it can run on the reading thread while the window's thread changes dir_.
DirectoryListBox::Listing DirectoryListBox::Read(const std::string& dir) {
  Listing listing;
  listing.subdirectories = ListSubdirectories(dir, &listing.readable);
  if (listing.readable) listing.volume = platform::HoldingVolume(dir);
  return listing;
}

void DirectoryListBox::Refresh() {
  ++generation_;
  reading_ = false;
  // A timer still running then finds nothing to start.
  scheduled_ = false;
  Show(Read(dir_));
}

void DirectoryListBox::Show(const Listing& listing) {
  clear();
  const QString path = QString::fromUtf8(dir_.data(), static_cast<qsizetype>(dir_.size()));
  AddLine(path, LineKind::kPath);
  item(0)->setToolTip(path);
  if (!listing.readable) return;
  // At a volume's root both rows are left out: with dir_ "/" and volume "/", the subdirectories
  // follow the path directly.
  if (dir_ != listing.volume) {
    AddLine(QStringLiteral("."), LineKind::kVolumeRoot);
    AddLine(QStringLiteral(".."), LineKind::kParent);
  }
  for (const std::string& name : listing.subdirectories) {
    AddLine(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())),
            LineKind::kSubdirectory, name);
  }
}

void DirectoryListBox::OpenRow(int row) {
  const QListWidgetItem* line = item(row);
  if (line == nullptr) return;
  switch (KindOf(*line)) {
    case LineKind::kPath:
      break;
    case LineKind::kVolumeRoot:
      dir_ = platform::HoldingVolume(dir_);
      break;
    case LineKind::kParent:
      dir_ = ParentOf(dir_);
      break;
    case LineKind::kSubdirectory:
      dir_ = platform::JoinPath(dir_, NameOf(*line));
      break;
  }
  // Refresh deletes all the items, `line` among them, so the new directory is worked out before
  // this call.
  Refresh();
  // Raised last, so that a receiver asking for Directory() gets the new one.
  emit itemOpened();
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      currentItem() != nullptr) {
    OpenRow(currentRow());
    return;
  }
  QListWidget::keyPressEvent(event);
}

void DirectoryListBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const QModelIndex index = indexAt(event->position().toPoint());
    // A double-click outside the rows opens nothing and goes on to the base class.
    if (index.isValid()) {
      OpenRow(index.row());
      return;
    }
  }
  QListWidget::mouseDoubleClickEvent(event);
}

}  // namespace dorventa::ui::qt

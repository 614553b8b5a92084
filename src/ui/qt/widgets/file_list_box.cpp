#include "ui/qt/widgets/file_list_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <memory>
#include <algorithm>

#include "ui/plain_controls.h"
#include "ui/qt/widgets/background.h"

#include <QTimer>

namespace dorventa::ui::qt {

void FileNameModel::SetNames(std::vector<std::string> names) {
  beginResetModel();
  names_.clear();
  names_.reserve(names.size());
  for (const std::string& name : names) {
    names_.emplace_back(name.data(), static_cast<qsizetype>(name.size()));
  }
  endResetModel();
}

int FileNameModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const QByteArray& name = NameBytes(index.row());
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
      return QString::fromUtf8(name);
    case kNameBytesRole:
      return name;
    default:
      return {};
  }
}

FileListBox::FileListBox(const char* object_name, QWidget* parent)
    : QListView(parent), model_(this) {
  setObjectName(QString::fromLatin1(object_name));
  setModel(&model_);
  // Shift and Ctrl with a click or the cursor keys, and Ctrl+A, select several files.
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of one font: the view need not measure each name.
  setUniformItemSizes(true);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &FileListBox::OnSelectionChanged);
}

void FileListBox::OnSelectionChanged() {
  if (mouse_selecting_ || rereading_) return;
  emit selectionMoved();
}

std::optional<std::string> FileListBox::SelectedName() const {
  const QModelIndex current = selectionModel()->currentIndex();
  if (current.isValid() && selectionModel()->isSelected(current)) {
    return model_.NameBytes(current.row()).toStdString();
  }
  const std::vector<std::string> names = SelectedNames();
  if (names.empty()) return std::nullopt;
  return names.front();
}

std::vector<std::string> FileListBox::SelectedNames() const {
  std::vector<int> rows;
  for (const QModelIndex& index : selectionModel()->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> names;
  names.reserve(rows.size());
  for (int row : rows) names.push_back(model_.NameBytes(row).toStdString());
  return names;
}

FileListBox::~FileListBox() {
  // The reading on the side posts to this list: it ends before the list does.
  if (pending_.valid()) pending_.wait();
}

void FileListBox::SetDirectory(const std::string& dir) {
  dir_ = WithoutTrailingSlash(dir);
  ++generation_;
  // Resetting the model leaves no item selected and no current item.
  rereading_ = true;
  if (!read_on_the_side_) {
    reading_ = false;
    scheduled_ = false;
    model_.SetNames(ListFiles(dir_));
    rereading_ = false;
    return;
  }
  read_on_the_side_ = false;
  reading_ = true;
  model_.SetNames({});
  rereading_ = false;
  scheduled_ = true;
  // Should the window not say when it has painted, the reading starts anyway.
  QTimer::singleShot(kLatestStartMs, this, [this] { BeginReading(); });
}

void FileListBox::BeginReading() {
  if (!scheduled_) return;
  scheduled_ = false;
  const unsigned generation = generation_;
  ReadOnTheSide(
      this, pending_, [dir = dir_] { return ListFiles(dir); },
      [this, generation](std::vector<std::string> names) {
        if (generation != generation_) return;  // another directory meanwhile
        reading_ = false;
        rereading_ = true;
        model_.SetNames(std::move(names));
        rereading_ = false;
      });
}

void FileListBox::AwaitReading() {
  if (pending_.valid()) pending_.wait();
  // The reading hands its names over by a call queued to this list.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
  // Only a left click on a name selects: Qt would also select by the other
  // buttons, and clear the selection on a click into the empty part of the list.
  if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
    event->accept();
    return;
  }
  mouse_selecting_ = true;
  selected_at_press_ = selectionModel()->hasSelection();
  QListView::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const bool deselected = mouse_selecting_ && selected_at_press_ && !selectionModel()->hasSelection();
  mouse_selecting_ = false;
  // Ctrl and a click take the selection away: that is no click on a file.
  if (deselected) {
    emit selectionMoved();
  } else {
    emit leftClicked();
  }
}

}  // namespace dorventa::ui::qt

#include "ui/qt/widgets/directory_list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/volumes.h"
#include "ui/plain_controls.h"

namespace dorventa::ui::qt {

namespace {

constexpr int kKindRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

std::string ParentOf(const std::string& dir) {
  const std::size_t slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

}  // namespace

std::vector<std::string> ListSubdirectories(const std::string& dir, bool* readable) {
  std::vector<std::string> names;
  int error = 0;
  // A link counts as what it points to, as in the file list.
  for (platform::DirectoryEntry& entry : platform::DefaultFileSystem().ListEntries(dir, &error)) {
    if (entry.is_directory) names.push_back(std::move(entry.name));
  }
  if (readable != nullptr) *readable = error == 0;
  std::sort(names.begin(), names.end());
  return names;
}

DirectoryListBox::DirectoryListBox(const char* object_name, QWidget* parent)
    : QListWidget(parent) {
  setObjectName(QString::fromLatin1(object_name));
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setUniformItemSizes(true);
  // The list is narrow: a long path keeps its end, the current directory, in view.
  setTextElideMode(Qt::ElideLeft);
  Refresh();
}

void DirectoryListBox::SetDirectory(const std::string& dir) {
  dir_ = WithoutTrailingSlash(dir);
  Refresh();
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

void DirectoryListBox::Refresh() {
  clear();
  const QString path = QString::fromUtf8(dir_.data(), static_cast<qsizetype>(dir_.size()));
  AddLine(path, LineKind::kPath);
  item(0)->setToolTip(path);
  bool readable = false;
  const std::vector<std::string> subdirectories = ListSubdirectories(dir_, &readable);
  if (!readable) return;
  const std::string volume = platform::HoldingVolume(dir_);
  if (dir_ != volume) {
    AddLine(QStringLiteral("."), LineKind::kVolumeRoot);
    AddLine(QStringLiteral(".."), LineKind::kParent);
  }
  for (const std::string& name : subdirectories) {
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
  Refresh();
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
    if (index.isValid()) {
      OpenRow(index.row());
      return;
    }
  }
  QListWidget::mouseDoubleClickEvent(event);
}

}  // namespace dorventa::ui::qt

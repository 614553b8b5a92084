#include "ui/qt/widgets/file_list_box.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "platform/file_system.h"
#include "ui/file_listing.h"
#include "ui/name_order.h"
#include "ui/qt/widgets/background.h"

namespace dorventa::ui::qt {

namespace {

// More steps than this and the list starts anew, the selection put back by
// name: each step moves the names behind it, which a hundred thousand names
// make dear.
constexpr std::size_t kMostStepsInPlace = 64;

// The keys that only move through the list (and with it the file shown): the
// cursor keys, with Shift too, and letters typed to jump to a name.
bool OnlyBrowses(const QKeyEvent& event) {
  const Qt::KeyboardModifiers others =
      event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (others != Qt::NoModifier) return false;
  switch (event.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      return !event.text().isEmpty() && event.text().at(0).isPrint();
  }
}

QString PathText(const std::string& path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

}  // namespace

void FileNameModel::SetNames(ui::NameList names) {
  beginResetModel();
  names_ = std::move(names);
  endResetModel();
}

void FileNameModel::Update(const std::vector<ui::ListEdit>& edits, const ui::NameList& names) {
  for (const ui::ListEdit& edit : edits) {
    const auto row = static_cast<int>(edit.row);
    const auto last = static_cast<int>(edit.row + edit.count) - 1;
    if (edit.kind == ui::ListEdit::Kind::kRemove) {
      beginRemoveRows(QModelIndex(), row, last);
      names_.Erase(edit.row, edit.count);
      endRemoveRows();
    } else {
      beginInsertRows(QModelIndex(), row, last);
      names_.Insert(edit.row, names, edit.from, edit.count);
      endInsertRows();
    }
  }
}

QByteArray FileNameModel::NameBytes(int row) const {
  const std::string_view name = names_[static_cast<std::size_t>(row)];
  return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
}

int FileNameModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(names_.size());
}

QVariant FileNameModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      const std::string_view name = names_[static_cast<std::size_t>(index.row())];
      return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    }
    case kNameBytesRole:
      return NameBytes(index.row());
    default:
      return {};
  }
}

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `name` begins with `prefix` (lower-case ASCII) in any letter case:
// yes or no where the name's first bytes are ASCII too, nothing where they are
// not (then only its text can tell, as letters elsewhere may fold to ASCII).
std::optional<bool> BeginsWithAscii(std::string_view name, const std::string& prefix) {
  const std::size_t n = std::min(name.size(), prefix.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (static_cast<unsigned char>(name[i]) >= 0x80) return std::nullopt;
    if (AsciiLower(name[i]) != prefix[i]) return false;
  }
  return name.size() >= prefix.size();
}

}  // namespace

QModelIndexList FileNameModel::match(const QModelIndex& start, int role, const QVariant& value,
                                     int hits, Qt::MatchFlags flags) const {
  const QString text = value.toString();
  const bool plain = role == Qt::DisplayRole && hits == 1 &&
                     flags == Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap) &&
                     value.metaType().id() == QMetaType::QString && !text.isEmpty() &&
                     start.isValid() && !start.parent().isValid();
  bool ascii = plain;
  for (QChar c : text) ascii = ascii && c.unicode() < 0x80;
  if (!ascii) return QAbstractListModel::match(start, role, value, hits, flags);
  std::string prefix = text.toStdString();
  for (char& c : prefix) c = AsciiLower(c);
  // The names lie one after another in the order of the rows: the search reads
  // them as one stretch of memory.
  auto begins = [&](std::size_t row) {
    const std::optional<bool> known = BeginsWithAscii(names_[row], prefix);
    return known ? *known
                 : data(index(static_cast<int>(row)), role)
                       .toString()
                       .startsWith(text, Qt::CaseInsensitive);
  };
  // From the start to the end, then from the top to the start.
  const auto from = static_cast<std::size_t>(start.row());
  for (std::size_t row = from; row < names_.size(); ++row) {
    if (begins(row)) return {index(static_cast<int>(row))};
  }
  for (std::size_t row = 0; row < from && row < names_.size(); ++row) {
    if (begins(row)) return {index(static_cast<int>(row))};
  }
  return {};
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
  settle_.setSingleShot(true);
  connect(&settle_, &QTimer::timeout, this, [this] {
    settler_.Reading();
    if (std::exchange(names_changed_, false) || reading_ || refreshing_.valid()) {
      Refresh();
      return;
    }
    // Only a catalogue changed (a counter raised, an entry appended): the
    // names are as they were, and a hundred thousand of them are not read again.
    emit refreshed();
  });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
    names_changed_ = true;
    OnChanged();
  });
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &FileListBox::OnChanged);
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
  // The readings on the side post to this list: they end before the list does.
  if (pending_.valid()) pending_.wait();
  if (refreshing_.valid()) refreshing_.wait();
}

void FileListBox::SetDirectory(const std::string& dir) {
  browsing_.reset();
  dir_ = WithoutTrailingSlash(dir);
  ++generation_;
  // Changes seen so far were the old directory's; a refresh under way is dropped.
  settle_.stop();
  settler_.Reading();
  refresh_again_ = false;
  names_changed_ = false;
  watched_catalogues_.clear();
  if (const QStringList paths = watched(); !paths.isEmpty()) watcher_.removePaths(paths);
  // Resetting the model leaves no item selected and no current item.
  rereading_ = true;
  if (!read_on_the_side_) {
    reading_ = false;
    scheduled_ = false;
    // Watched before it is read: a change in between is not lost.
    Watch({}, false);
    model_.SetNames(ListFiles(dir_));
    rereading_ = false;
    Watch(model_.Names(), false);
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
  // Watched before it is read: a change in between is not lost. Not before the
  // window is on the screen: the kernel marks every name of the directory it
  // holds in memory when a watch is added (8 ms for 100,000 files).
  Watch({}, false);
  const unsigned generation = generation_;
  ReadOnTheSide(
      this, pending_,
      [dir = dir_] {
        // A reading that fails midway (out of memory, say) shows what a
        // directory that cannot be read shows, rather than a list that is
        // never filled.
        try {
          return ListFiles(dir);
        } catch (...) {
          return ui::NameList();
        }
      },
      [this, generation](ui::NameList names) {
        if (generation != generation_) return;  // another directory meanwhile
        reading_ = false;
        rereading_ = true;
        model_.SetNames(std::move(names));
        rereading_ = false;
        Watch(model_.Names(), false);
        // A change that came while the directory was read.
        if (std::exchange(refresh_again_, false)) Refresh();
      });
}

QStringList FileListBox::watched() const {
  return watcher_.directories() + watcher_.files();
}

void FileListBox::Watch(const ui::NameList& names, bool anew) {
  if (dir_.empty()) return;
  platform::FileSystem& fs = platform::DefaultFileSystem();
  // Qt lets go of a directory that was removed or renamed; one that is back is
  // watched again. A path that does not exist is not asked for, so that the
  // watcher has nothing to complain about.
  const QString dir = PathText(dir_);
  if (!watcher_.directories().contains(dir) && fs.Exists(dir_)) watcher_.addPath(dir);
  std::vector<std::string> catalogues = WatchedCatalogues(dir_, names);
  QStringList let_go;
  for (const std::string& path : watched_catalogues_) {
    if (anew || std::find(catalogues.begin(), catalogues.end(), path) == catalogues.end()) {
      let_go << PathText(path);
    }
  }
  const QStringList files = watcher_.files();
  let_go.removeIf([&files](const QString& path) { return !files.contains(path); });
  if (!let_go.isEmpty()) watcher_.removePaths(let_go);
  // Qt also lets go of a file that was removed or renamed over: each one is
  // (still, or again) watched.
  for (const std::string& path : catalogues) {
    const QString text = PathText(path);
    if (!watcher_.files().contains(text) && fs.Exists(path)) watcher_.addPath(text);
  }
  watched_catalogues_ = std::move(catalogues);
}

void FileListBox::OnChanged() {
  browsing_.reset();  // what it read of the directory may be out of date
  settle_.start(settler_.Changed(ui::ChangeSettler::Clock::now()));
}

void FileListBox::Refresh() {
  if (dir_.empty()) return;
  if (reading_ || refreshing_.valid()) {
    refresh_again_ = true;  // after the reading under way
    return;
  }
  // The catalogues are watched anew before the directory is read: one that
  // was replaced is a new file, and its next change must not go unseen.
  Watch(model_.Names(), true);
  const unsigned generation = generation_;
  refreshing_ = std::async(std::launch::async, [this, generation, dir = dir_] {
    YieldToTheWindow();
    auto names = std::make_shared<ui::NameList>();
    bool read = true;
    try {
      *names = ListFiles(dir);
    } catch (...) {
      read = false;  // out of memory, say: the list stays as it is
    }
    QMetaObject::invokeMethod(
        this,
        [this, generation, names, read] {
          if (read) {
            Refreshed(generation, std::move(*names));
          } else {
            refreshing_ = {};
          }
        },
        Qt::QueuedConnection);
  });
}

void FileListBox::Refreshed(unsigned generation, ui::NameList names) {
  refreshing_ = {};                       // its thread has posted its last
  if (generation != generation_) return;  // another directory meanwhile
  const std::vector<std::string> catalogues = watched_catalogues_;
  Update(std::move(names));
  Watch(model_.Names(), false);
  // A catalogue came or went while the directory was read: what changed in it
  // meanwhile is read once more.
  if (watched_catalogues_ != catalogues) refresh_again_ = true;
  emit refreshed();
  if (std::exchange(refresh_again_, false)) Refresh();
}

void FileListBox::Update(ui::NameList names) {
  const std::vector<ui::ListEdit> edits = ui::SortedListEdits(model_.Names(), names);
  if (edits.empty()) return;
  // The file at the top of the view stays there; a view at its start stays at
  // its start and shows what came in front.
  std::optional<std::string> top;
  if (verticalScrollBar()->value() > 0) {
    if (const QModelIndex index = indexAt(QPoint(0, 0)); index.isValid()) {
      top = std::string(model_.Names()[static_cast<std::size_t>(index.row())]);
    }
  }
  rereading_ = true;
  if (edits.size() <= kMostStepsInPlace) {
    model_.Update(edits, names);
  } else {
    const std::vector<std::string> selected = SelectedNames();
    const QModelIndex current_index = selectionModel()->currentIndex();
    std::optional<std::string> current;
    if (current_index.isValid())
      current = std::string(model_.Names()[static_cast<std::size_t>(current_index.row())]);
    model_.SetNames(std::move(names));
    const ui::NameList& now = model_.Names();
    // Both in the panes' order: the rows come in order, and neighbours join a range.
    QItemSelection selection;
    int first = -1;
    int last = -1;
    auto close_range = [&] {
      if (first >= 0)
        selection.append(QItemSelectionRange(model_.index(first), model_.index(last)));
    };
    for (const std::string& name : selected) {
      const auto it = std::lower_bound(now.begin(), now.end(), name, NameOrder());
      if (it == now.end() || *it != name) continue;
      const int row = static_cast<int>(it - now.begin());
      if (row != last + 1 || first < 0) {
        close_range();
        first = row;
      }
      last = row;
    }
    close_range();
    selectionModel()->select(selection, QItemSelectionModel::Select);
    if (current) {
      const auto it = std::lower_bound(now.begin(), now.end(), *current, NameOrder());
      if (it != now.end() && *it == *current) {
        selectionModel()->setCurrentIndex(model_.index(static_cast<int>(it - now.begin())),
                                          QItemSelectionModel::NoUpdate);
      }
    }
  }
  rereading_ = false;
  if (top) {
    const ui::NameList& now = model_.Names();
    const auto it = std::lower_bound(now.begin(), now.end(), *top, NameOrder());
    if (it != now.end()) scrollTo(model_.index(static_cast<int>(it - now.begin())), PositionAtTop);
  }
}

void FileListBox::AwaitReading() {
  if (pending_.valid()) pending_.wait();
  // The reading hands its names over by a call queued to this list.
  QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

bool FileListBox::event(QEvent* event) {
  // Every key comes here first as a question whether it is a shortcut (the
  // commands' keys are): one that is no browsing key ends the scope before
  // its command runs.
  if (event->type() == QEvent::ShortcutOverride && !OnlyBrowses(*static_cast<QKeyEvent*>(event))) {
    browsing_.reset();
  }
  return QListView::event(event);
}

void FileListBox::keyPressEvent(QKeyEvent* event) {
  if (!OnlyBrowses(*event)) {
    browsing_.reset();
  } else if (!browsing_) {
    browsing_.emplace();
  }
  QListView::keyPressEvent(event);
}

void FileListBox::focusOutEvent(QFocusEvent* event) {
  browsing_.reset();
  QListView::focusOutEvent(event);
}

void FileListBox::mousePressEvent(QMouseEvent* event) {
  // Only a left click on a name selects: Qt would also select by the other
  // buttons, and clear the selection on a click into the empty part of the list.
  if (event->button() != Qt::LeftButton || !indexAt(event->position().toPoint()).isValid()) {
    browsing_.reset();
    event->accept();
    return;
  }
  // A click on a name shows it, as a key does.
  if (!browsing_) browsing_.emplace();
  mouse_selecting_ = true;
  selected_at_press_ = selectionModel()->hasSelection();
  QListView::mousePressEvent(event);
}

void FileListBox::mouseReleaseEvent(QMouseEvent* event) {
  QListView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const bool deselected =
      mouse_selecting_ && selected_at_press_ && !selectionModel()->hasSelection();
  mouse_selecting_ = false;
  // Ctrl and a click take the selection away: that is no click on a file.
  if (deselected) {
    emit selectionMoved();
  } else {
    emit leftClicked();
  }
}

}  // namespace dorventa::ui::qt

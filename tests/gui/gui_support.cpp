/*
 * Gives the window tests their files, their process-wide switches and their simulated input. Area
 * creates the directories and settings that WindowFixture then builds the main window on, so area_
 * must be filled before OpenWindow and must outlive the window. MountTableFixture and
 * DefaultFaultHook change state shared by the whole process and reset it in their destructors.
 * ModalDriver keeps a list of steps and a chain of zero-time polls, so that it can act while the
 * test itself is held in a box's exec().
 */
#include "gui_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "platform/volumes.h"
#include "settings/settings_dialog.h"

namespace dorventa::guitest {

void UseGermanLocale() {
  ::setenv("LC_ALL", "C.UTF-8", 1);
}

std::optional<std::string> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives nullopt, while an empty one gives an empty string, so a
  // test can tell the two apart.
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the link itself, so a symbolic link whose target is gone still counts as
  // existing.
  return ::lstat(path.c_str(), &st) == 0;
}

MountTableFixture::MountTableFixture(const std::string& dir,
                                     std::initializer_list<std::string> lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  const std::string path = dir + "/mounts";
  WriteBytes(path, text);
  platform::SetMountTablePath(path);
}

MountTableFixture::~MountTableFixture() {
  platform::SetMountTablePath("");
}

DefaultFaultHook::DefaultFaultHook(platform::FileSystem::FaultHook hook) {
  platform::DefaultFileSystem().SetFaultHook(std::move(hook));
}

DefaultFaultHook::~DefaultFaultHook() {
  // The hook is cleared, not set back to an earlier one, so of two nested objects the inner one
  // ends the outer one's effect too.
  platform::DefaultFileSystem().SetFaultHook(nullptr);
}

RemoveOnExit::~RemoveOnExit() {
  for (const std::string& path : paths) ::unlink(path.c_str());
}

Area::Area() : settings(fs, settings::SettingsLocation{settings_path(), false}) {
  MakeDir(upper());
  MakeDir(lower());
}

std::string Area::MakeDir(const std::string& path) const {
  QDir().mkpath(QString::fromStdString(path));
  return path;
}

void Area::WriteFiles(const std::string& dir, std::initializer_list<std::string_view> names) const {
  for (std::string_view name : names) {
    WriteBytes(dir + "/" + std::string(name), "file " + std::string(name) + "\r\n");
  }
}

void Area::StoreSettings(const std::string& dir1, const std::string& dir2) {
  settings::SettingsEntries entries{"|", "3", dir1, dir2};
  settings.StoreSettings(settings::SettingsFromEntries(entries));
}

int RowOf(QAbstractItemView& view, const QString& text) {
  QAbstractItemModel* model = view.model();
  for (int row = 0; row < model->rowCount(); ++row) {
    if (model->index(row, 0).data().toString() == text) return row;
  }
  return -1;
}

namespace {

QPoint RowCentre(QAbstractItemView& view, int row) {
  const QModelIndex index = view.model()->index(row, 0);
  // visualRect depends on the scroll position, so the centre is right only after scrolling.
  view.scrollTo(index);
  return view.visualRect(index).center();
}

}  // namespace

void ClickRow(QAbstractItemView& view, int row) {
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(view, row));
}

void DoubleClickRow(QAbstractItemView& view, int row) {
  QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, RowCentre(view, row));
}

void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, static_cast<char>(c.unicode()));
    } else {
      // keyClick takes a plain char; a character such as ä (0xE4) is sent as an event that carries
      // its text instead of a key code.
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

void Click(QWidget* widget) {
  QTest::mouseClick(widget, Qt::LeftButton);
}

bool WindowFixture::OpenWindow() {
  window_ = std::make_unique<ui::qt::MainWindow>(area_->fs, area_->settings);
  window_->show();
  return QTest::qWaitForWindowExposed(window_.get(), kPatienceMs);
}

void WindowFixture::CloseWindow() {
  window_.reset();
  area_.reset();
}

ui::qt::FileListBox* WindowFixture::Files(bool upper) const {
  return Find<ui::qt::FileListBox>(window_.get(), upper ? "FileListBox1" : "FileListBox2");
}

ui::qt::DescriptionListBox* WindowFixture::Lines(bool upper) const {
  return Find<ui::qt::DescriptionListBox>(window_.get(), upper ? "ListBox1" : "ListBox2");
}

ui::qt::CounterField* WindowFixture::Counter(bool upper) const {
  return Find<ui::qt::CounterField>(window_.get(), upper ? "EntryField1" : "EntryField2");
}

bool WindowFixture::ClickFile(bool upper, const QString& name) {
  const int row = RowOf(*Files(upper), name);
  if (row < 0) return false;
  ClickRow(*Files(upper), row);
  return true;
}

void ModalDriver::Then(const char* name, Action action) {
  steps_.push_back({QString::fromLatin1(name), std::move(action)});
}

void ModalDriver::Start() {
  // One deadline covers all the steps together; it does not begin anew with each.
  deadline_ = QDeadlineTimer(kPatienceMs);
  // Replacing the context object drops polls still pending from an earlier Start, as their timers
  // are bound to it.
  context_ = std::make_unique<QObject>();
  QTimer::singleShot(0, context_.get(), [this] { Poll(); });
}

QString ModalDriver::waiting_for() const {
  return done() ? QString() : steps_[next_].name;
}

void ModalDriver::Poll() {
  if (done()) return;
  QTimer::singleShot(0, context_.get(), [this] { Poll(); });
  if (deadline_.hasExpired()) {
    // The step's box never came: close whatever box is open, so that the test
    // fails on done() instead of waiting in a modal loop.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    return;
  }
  if (last_box_.isNull() || !last_box_->isVisible()) last_box_hidden_ = true;
  const QString& name = steps_[next_].name;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->isVisible() && window->objectName() == name) modal = window;
    }
  }
  if (modal == nullptr || !modal->isVisible() || modal->objectName() != name) return;
  if (modal == last_box_.data() && !last_box_hidden_) return;
  // Taken before the action, which may open further boxes from in here.
  Action action = steps_[next_].action;
  // Advanced before the action runs: polls from a box opened inside it must look for the next
  // step, not run this one again.
  ++next_;
  last_box_ = modal;
  action(*modal);
  // If the action closed its box, this is noted at once; a quick reopening before the next poll
  // would otherwise look like the same showing and be passed over.
  last_box_hidden_ = last_box_.isNull() || !last_box_->isVisible();
}

}  // namespace dorventa::guitest

#pragma once

// Helpers for the window tests: a temporary file area with two pane directories
// and a settings file, the main window on it, lookups of controls by object
// name, clicks on list rows, and a driver that acts on the next modal box while
// its exec() runs.

#include <QDeadlineTimer>
#include <QListView>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "support/catalogue_bytes.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/counter_field.h"
#include "ui/qt/widgets/description_list_box.h"
#include "ui/qt/widgets/file_list_box.h"

namespace dorventa::guitest {

// The catalogues' bytes, as the other tests build them.
using dorventa::testing::CrLf;
using dorventa::testing::RdcRecord;

std::optional<std::string> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
bool Exists(const std::string& path);

/// Makes the volume functions read a mount table of these lines (written into
/// `dir`) while it lives, so that the expected volumes come from the test.
class MountTableFixture {
 public:
  MountTableFixture(const std::string& dir, std::initializer_list<std::string> lines);
  ~MountTableFixture();
  MountTableFixture(const MountTableFixture&) = delete;
  MountTableFixture& operator=(const MountTableFixture&) = delete;
};

/// Sets a fault hook on the file layer the widgets use while it lives.
class DefaultFaultHook {
 public:
  explicit DefaultFaultHook(platform::FileSystem::FaultHook hook);
  ~DefaultFaultHook();
  DefaultFaultHook(const DefaultFaultHook&) = delete;
  DefaultFaultHook& operator=(const DefaultFaultHook&) = delete;
};

/// Removes the files when it goes, also when a test fails half-way.
struct RemoveOnExit {
  std::vector<std::string> paths;
  ~RemoveOnExit();
};

/// A temporary file area: the directories "upper" and "lower" (the panes' start
/// directories) and a settings file beside them, all removed afterwards.
class Area {
  // First, so that the settings file below can be placed in it.
  QTemporaryDir dir_;

 public:
  Area();

  std::string root() const { return dir_.path().toStdString(); }
  std::string upper() const { return root() + "/upper"; }
  std::string lower() const { return root() + "/lower"; }
  std::string settings_path() const { return root() + "/KALDURIN.INI"; }

  /// Makes a directory (and its parents) and returns its path.
  std::string MakeDir(const std::string& path) const;
  /// Writes one small file per name into `dir`.
  void WriteFiles(const std::string& dir, std::initializer_list<std::string_view> names) const;
  /// Stores valid settings: LongDesc '|', three spaces, the two start directories.
  void StoreSettings(const std::string& dir1, const std::string& dir2);
  void StoreSettings() { StoreSettings(upper(), lower()); }

  platform::RealFileSystem fs;
  settings::SettingsFile settings;
};

/// What the tests of the main window share: an area for each test, the main
/// window on it, and the panes' controls by name. A test class derives from
/// QObject and from this; its init() fills area_ and opens the window, its
/// cleanup() closes both.
class WindowFixture {
 protected:
  /// Makes the main window on area_, shows it and waits until it is exposed;
  /// false when it was not. As QVERIFY(OpenWindow()).
  bool OpenWindow();
  /// The window goes, then the area.
  void CloseWindow();

  /// A path in the upper or the lower pane's start directory.
  std::string Upper(const char* name) const { return area_->upper() + "/" + name; }
  std::string Upper(const std::string& name) const { return Upper(name.c_str()); }
  std::string Upper(const QString& name) const { return Upper(name.toStdString()); }
  std::string Lower(const char* name) const { return area_->lower() + "/" + name; }
  std::string Lower(const std::string& name) const { return Lower(name.c_str()); }
  std::string Lower(const QString& name) const { return Lower(name.toStdString()); }

  /// A pane's file list, description list and counter.
  ui::qt::FileListBox* Files(bool upper) const;
  ui::qt::DescriptionListBox* Lines(bool upper) const;
  ui::qt::CounterField* Counter(bool upper) const;
  /// A left click on a file of a pane's list; false when the list lacks it.
  bool ClickFile(bool upper, const QString& name);

  std::unique_ptr<Area> area_;
  std::unique_ptr<ui::qt::MainWindow> window_;
};

/// How long a window test waits for an event before it gives up, in
/// milliseconds. Only a fault makes a test wait that long, so it is far beyond
/// what a busy machine needs: a verdict never depends on the machine's load.
inline constexpr int kPatienceMs = 60000;

/// The continuation prefix that Area::StoreSettings gives.
inline constexpr std::string_view kPrefix = "   |";

/// The control named `name` below `root`, or nullptr.
template <class T>
T* Find(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

/// The row of a list whose display text is `text`, or -1.
int RowOf(QAbstractItemView& view, const QString& text);
/// A left click on the row's centre, scrolled into view first.
void ClickRow(QAbstractItemView& view, int row);
/// A double click on the row's centre.
void DoubleClickRow(QAbstractItemView& view, int row);
/// Types the text into the widget key by key, characters beyond ASCII included.
void TypeText(QWidget* widget, const QString& text);
/// A left click in the middle of a widget.
void Click(QWidget* widget);

/// Runs `action` on the next visible modal widget named `name`, from inside the
/// event loop that shows it (the box's exec()); a step for a window that is not
/// modal (the main window) runs once that window is visible and no box is open.
/// Polls with zero-time timers, so it waits for nothing but the event loop;
/// gives up after kPatienceMs.
class ModalDriver {
 public:
  using Action = std::function<void(QWidget& box)>;

  /// Queues a step; steps run in order, each on a fresh showing.
  void Then(const char* name, Action action);
  /// Starts polling. Call before the code that opens the first box.
  void Start();
  /// True when every step ran.
  bool done() const { return next_ == steps_.size(); }
  /// The name of the step that did not come, for messages.
  QString waiting_for() const;

 private:
  void Poll();

  struct Step {
    QString name;
    Action action;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  QDeadlineTimer deadline_;
  // Each poll is a single shot of its own: a timer does not fire again while
  // its own slot runs, and an action may open a box whose loop must be polled.
  std::unique_ptr<QObject> context_;
  // The box of the last step: the next step takes it only once it was hidden
  // and shown again. A QPointer, as a new box may come at the old one's address.
  QPointer<QWidget> last_box_;
  bool last_box_hidden_ = true;
};

/// The tests compare the window's texts in German, the source language: sets
/// LC_ALL=C.UTF-8 so that a developer's English locale does not change their
/// verdict. Called before the application object reads the locale.
void UseGermanLocale();

}  // namespace dorventa::guitest

/// A test program's main: the window program's application object, then the
/// test class.
#define DORVENTA_GUI_TEST_MAIN(TestClass)       \
  int main(int argc, char** argv) {             \
    dorventa::guitest::UseGermanLocale();       \
    dorventa::app::Application app(argc, argv); \
    TestClass test;                             \
    return QTest::qExec(&test, argc, argv);     \
  }

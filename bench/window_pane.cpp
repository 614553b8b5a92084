// The window on big panes: starts the main window on a settings file, as
// dorventa does (use QT_QPA_PLATFORM=offscreen), waits until both panes' lists
// are filled, then presses keys in the upper pane. compare.sh runs it on two
// panes of 100,000 files and on a pane of 1,000,000. Prints one line of numbers:
//
//   fill_ms rss_growth_kb end_ms home_ms pgdn_ms typeahead_ms rows
//
// fill_ms: from the window's show (its panes empty, the readings starting once it
//   has painted) until both lists are filled;
// rss_growth_kb: the resident size then, less the resident size before the show
//   (the show and the first painting of the window included: compare.sh takes
//   off the same on a pane of 10 files);
// end_ms, home_ms, pgdn_ms: the longest of a few presses of End, Home and PgDn
//   once the first file is clicked, each from the key until the view has
//   moved, the pane shows the file and has painted;
// typeahead_ms: the longest key while the first letters of a name near the end
//   of the list are typed from its top, until the view has jumped to it (the
//   names are taken for ASCII);
// rows: the files in the upper pane.
//
// Exits 1 when a key does not land where it should.
//
//   dorventa-window-pane SETTINGS_FILE

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/file_list_box.h"

namespace {

using dorventa::ui::qt::FileListBox;

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Presses a key in the list and handles what it causes, the painting included;
// the milliseconds it took.
double Press(FileListBox& list, int key, const QString& text = {}) {
  QElapsedTimer clock;
  clock.start();
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
  QApplication::sendEvent(&list, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
  QApplication::sendEvent(&list, &release);
  list.viewport()->repaint();
  QApplication::processEvents();
  return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

int CurrentRow(const FileListBox& list) {
  return list.currentIndex().row();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dorventa-window-pane SETTINGS_FILE\n");
    return 2;
  }
  dorventa::platform::FileSystem& fs = dorventa::platform::DefaultFileSystem();
  dorventa::settings::SettingsFile settings(fs, {argv[1], false});
  dorventa::ui::qt::MainWindow window(fs, settings);
  window.ReadFirstListingsOnTheSide();
  const long rss_before = ResidentKb();
  QElapsedTimer clock;
  clock.start();
  window.show();
  QApplication::processEvents();
  while (window.ListingsPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  QApplication::processEvents();
  const double fill_ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  const long rss_growth = ResidentKb() - rss_before;

  auto* list = window.findChild<FileListBox*>(QStringLiteral("FileListBox1"));
  if (list == nullptr || list->model()->rowCount() < 3) {
    std::fprintf(stderr, "dorventa-window-pane: the upper pane holds too few files\n");
    return 2;
  }
  const int rows = list->model()->rowCount();
  // The operator clicks the first file: the keys move on from there.
  list->setFocus();
  const QPointF at = list->visualRect(list->model()->index(0, 0)).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent click(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &click);
  }
  QApplication::processEvents();
  if (CurrentRow(*list) != 0) {
    std::fprintf(stderr, "dorventa-window-pane: the click selected no file\n");
    return 2;
  }
  bool landed = true;
  auto expect = [&landed](bool ok, const char* key) {
    if (!ok) std::fprintf(stderr, "dorventa-window-pane: %s did not land where it should\n", key);
    landed = landed && ok;
  };
  double end_ms = 0;
  double home_ms = 0;
  double pgdn_ms = 0;
  for (int round = 0; round < 3; ++round) {
    end_ms = std::max(end_ms, Press(*list, Qt::Key_End));
    expect(CurrentRow(*list) == rows - 1, "End");
    home_ms = std::max(home_ms, Press(*list, Qt::Key_Home));
    expect(CurrentRow(*list) == 0, "Home");
    for (int page = 0; page < 3; ++page)
      pgdn_ms = std::max(pgdn_ms, Press(*list, Qt::Key_PageDown));
    expect(CurrentRow(*list) > 0, "PgDn");
    Press(*list, Qt::Key_Home);
  }

  // A name near the end, whose first letters no name before it begins with.
  const dorventa::ui::NameList& names = list->names().Names();
  const int target = rows - 2;
  const std::string_view name = names[static_cast<std::size_t>(target)];
  std::size_t letters = 1;
  auto starts_alike = [&](std::string_view other) {
    if (other.size() < letters) return false;
    for (std::size_t i = 0; i < letters; ++i) {
      if (std::tolower(static_cast<unsigned char>(other[i])) !=
          std::tolower(static_cast<unsigned char>(name[i])))
        return false;
    }
    return true;
  };
  while (letters < name.size() &&
         std::any_of(names.begin(), names.begin() + target, starts_alike)) {
    ++letters;
  }
  double typeahead_ms = 0;
  for (std::size_t i = 0; i < letters; ++i) {
    const QString letter = QString::fromUtf8(name.data() + i, 1);
    typeahead_ms = std::max(typeahead_ms, Press(*list, letter.toUpper().at(0).unicode(), letter));
  }
  expect(CurrentRow(*list) == target, "type-ahead");

  std::printf("%.1f %ld %.2f %.2f %.2f %.2f %d\n", fill_ms, rss_growth, end_ms, home_ms, pgdn_ms,
              typeahead_ms, rows);
  return landed ? 0 : 1;
}

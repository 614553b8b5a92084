// Starts the main window on a settings file, as dorventa does, and ends as soon
// as the window has been shown and has painted once. compare.sh times it on a
// pane of 100,000 files against a pane of 10. Prints two times in milliseconds
// from the start of main: until the window is shown, and until both panes' lists
// are filled (they are read on the side).
//
//   dorventa-window-start SETTINGS_FILE

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "ui/qt/vf_un1.h"

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dorventa-window-start SETTINGS_FILE\n");
    return 2;
  }
  dorventa::platform::FileSystem& fs = dorventa::platform::DefaultFileSystem();
  dorventa::settings::SettingsFile settings(fs, {argv[1], false});
  dorventa::ui::qt::MainWindow window(fs, settings);
  window.ReadFirstListingsOnTheSide();
  window.show();
  QApplication::processEvents();
  const qint64 shown = clock.elapsed();
  while (window.ListingsPending()) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
  std::printf("%lld %lld\n", static_cast<long long>(shown),
              static_cast<long long>(clock.elapsed()));
  return window.isVisible() ? 0 : 1;
}

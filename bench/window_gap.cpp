// How long the window's event loop stalls while a large copy runs: the real
// main window (use QT_QPA_PLATFORM=offscreen) copies one file between its two
// panes, and a timer ticking every 5 ms on the GUI thread records the longest
// gap between two ticks. The target is a gap of at most 50 ms.
//
//   dorventa-window-gap [GIB [DIR]]
//
// The file (GIB gibibytes of real, incompressible data, 4 by default) is
// written once into a fresh directory under DIR (TMPDIR or /tmp by default),
// and everything is removed afterwards.

#include <stdlib.h>
#include <unistd.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "settings/settings_dialog.h"
#include "settings/settings_file.h"
#include "ui/qt/vf_un1.h"
#include "ui/qt/widgets/file_list_box.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WriteData(const std::string& path, std::uint64_t bytes) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
  std::mt19937_64 random(42);
  for (std::uint64_t written = 0; written < bytes && out;) {
    for (std::uint64_t& word : block) word = random();
    const std::uint64_t size = std::min<std::uint64_t>(bytes - written, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(size));
    written += size;
  }
  out.flush();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const double gib = argc > 1 ? std::atof(argv[1]) : 4.0;
  const char* tmp = getenv("TMPDIR");
  const std::string base = argc > 2 ? argv[2] : (tmp != nullptr ? tmp : "/tmp");
  if (gib <= 0) {
    std::fprintf(stderr, "usage: dorventa-window-gap [GIB [DIR]]\n");
    return 2;
  }
  std::string root = base + "/dorventa-window-gap-XXXXXX";
  if (mkdtemp(root.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  struct Cleanup {
    std::string dir;
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    }
  } cleanup{root};
  const std::string upper = root + "/upper";
  const std::string lower = root + "/lower";
  std::filesystem::create_directories(upper);
  std::filesystem::create_directories(lower);
  const auto bytes = static_cast<std::uint64_t>(gib * 1024 * 1024 * 1024);
  std::fprintf(stderr, "writing %.1f GiB of data ...\n", gib);
  if (!WriteData(upper + "/BIG.ISO", bytes)) {
    std::fprintf(stderr, "cannot write the data file\n");
    return 1;
  }

  dorventa::platform::FileSystem& fs = dorventa::platform::DefaultFileSystem();
  dorventa::settings::SettingsFile settings(fs, {root + "/KALDURIN.INI", false});
  settings.StoreSettings(dorventa::settings::SettingsFromEntries({"|", "3", upper, lower}));
  dorventa::ui::qt::MainWindow window(fs, settings);
  window.show();
  QApplication::processEvents();

  auto* files = window.findChild<dorventa::ui::qt::FileListBox*>("FileListBox1");
  const QModelIndex big = files->model()->index(0, 0);
  files->selectionModel()->setCurrentIndex(big, QItemSelectionModel::ClearAndSelect);
  window.handlers().FileListBox1OnLMouseClick();

  Clock::time_point last = Clock::now();
  Clock::duration longest{};
  std::uint64_t ticks = 0;
  QTimer ticker;
  ticker.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticker, &QTimer::timeout, [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last);
    last = now;
    ++ticks;
  });
  Clock::time_point started;
  Clock::time_point ended;
  QTimer::singleShot(0, [&] {
    last = started = Clock::now();
    ticker.start(5);
    window.handlers().DownCopyOnLMouseClick();
    ended = Clock::now();
    ticker.stop();
    app.quit();
  });
  app.exec();

  const bool copied = std::filesystem::exists(lower + "/BIG.ISO") &&
                      std::filesystem::file_size(lower + "/BIG.ISO") == bytes;
  const double seconds = std::chrono::duration<double>(ended - started).count();
  const double gap_ms = std::chrono::duration<double, std::milli>(longest).count();
  std::printf("copy of %.1f GiB in the window: %.1f s, %s\n", gib, seconds,
              copied ? "copied" : "NOT COPIED");
  std::printf(
      "ticks: %llu, longest gap between 5 ms ticks on the GUI thread: %.1f ms (target <= 50 ms)\n",
      static_cast<unsigned long long>(ticks), gap_ms);
  return copied && gap_ms <= 50.0 ? 0 : 1;
}

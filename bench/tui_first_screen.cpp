// dorventa-tui's first screen without a terminal: starts the terminal program's
// state on LEFT and RIGHT, as `dorventa-tui LEFT RIGHT` does, draws the first
// screen into a grid that keeps nothing, and ends there, as the screen would
// wait for a key. bench/tui_open.sh times it against `ls -f` of the directory.
// With --scroll it goes on and pages down the left pane to its end, one screen
// drawn per key, and prints the time per key in microseconds.
// Usage: dorventa-tui-first-screen [--scroll] SETTINGS LEFT RIGHT
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "tui/app.h"

namespace {

using dorventa::tui::Key;

class NullTerminal : public dorventa::tui::Terminal {
 public:
  explicit NullTerminal(bool end_at_first_screen) : end_(end_at_first_screen) {}
  int rows() const override { return 24; }
  int columns() const override { return 80; }
  void Clear() override {}
  void Put(int, int, std::string_view utf8, dorventa::tui::Style) override {
    drawn_ += utf8.size();
  }
  void ShowCursorAt(int, int) override {}
  void HideCursor() override {}
  // The first screen is there: what is timed ends here, and the rest (taking
  // the listing down again) is no part of opening the pane.
  void Present() override {
    if (end_ && drawn_ > 0) std::_Exit(0);
  }
  Key Next() override { return Key::F(10); }
  std::optional<Key> Poll(std::chrono::milliseconds) override { return std::nullopt; }
  void PutBack(const std::vector<Key>&) override {}
  bool KeyWaiting() override { return false; }
  void Beep() override {}

 private:
  bool end_;
  std::size_t drawn_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool scroll = argc == 5 && std::strcmp(argv[1], "--scroll") == 0;
  if (argc != 4 && !scroll) {
    std::fprintf(stderr, "usage: dorventa-tui-first-screen [--scroll] SETTINGS LEFT RIGHT\n");
    return 2;
  }
  char** args = argv + (scroll ? 2 : 1);
  dorventa::tui::PrepareForLargeListings();
  dorventa::platform::FileSystem& fs = dorventa::platform::DefaultFileSystem();
  dorventa::settings::SettingsFile settings(fs, {args[0], false});
  NullTerminal terminal(!scroll);
  dorventa::tui::TuiApp app(fs, settings, terminal, {});
  app.Start(std::string(args[1]), std::string(args[2]));
  if (!scroll) {
    app.Run();
    std::fprintf(stderr, "dorventa-tui-first-screen: nothing was drawn\n");
    return 1;
  }
  dorventa::tui::PaneModel& pane = app.pane(dorventa::ui::Pane::kUpper);
  app.display().Render();
  const auto started = std::chrono::steady_clock::now();
  long keys = 0;
  while (pane.cursor() + 1 < pane.size()) {
    app.Handle(Key::Of(Key::Code::kPageDown));
    app.Idle();
    app.display().Render();
    ++keys;
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count();
  std::printf("%.1f\n", keys > 0 ? us / static_cast<double>(keys) : 0.0);
  return 0;
}

/*
 * Runs work through TuiCommandRunner while a FakeTerminal's script plays the operator. Esc reaches
 * the work as StopRequested(), and other keys go back to the terminal for whoever reads next. Each
 * work loop ends on that request, or after five minutes so that a lost key cannot hang the test.
 */
#include "tui/runner.h"

#include <gtest/gtest.h>

#include <thread>

#include "fake_terminal.h"
#include "platform/io_error.h"
#include "tui/text.h"

namespace dorventa::tui {
namespace {

using Code = Key::Code;
using testing::FakeTerminal;

TEST(TuiCommandRunnerTest, EscStopsTheWorkAndTheWaitIsShown) {
  FakeTerminal terminal;
  Display display(terminal);
  TuiCommandRunner runner(display);
  runner.SetShowDelay(std::chrono::hours(1));  // only the wait shows the box
  // Held back until the wait is on the screen, so Esc cannot stop the work before Waiting() has
  // been called.
  terminal.TypeWhenShown("Warte auf FILES.BBS \u2026", Key::Of(Code::kEscape));
  bool saw_stop = false;
  try {
    runner.Run("Kopieren", [&saw_stop](platform::Progress& progress) {
      progress.Start(1000, 2);
      progress.Waiting("/srv/bbs/FILES.BBS");
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
      while (!progress.StopRequested() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
      }
      saw_stop = progress.StopRequested();
      // The work answers the stop with an error, which Run() must hand on to its caller unchanged.
      throw platform::IoError("copy", "/srv/bbs/X", platform::kErrorStopped);
    });
    ADD_FAILURE() << "the stop raised nothing";
  } catch (const platform::IoError& error) {
    EXPECT_EQ(error.error_number(), platform::kErrorStopped);
  }
  EXPECT_TRUE(saw_stop);
  EXPECT_TRUE(terminal.Shows("\u2502 /srv/bbs ")) << terminal.Screen();
  EXPECT_TRUE(terminal.Shows("Dateien: 0 von 2")) << terminal.Screen();
}

TEST(TuiCommandRunnerTest, KeysTypedMeanwhileAreReadAfterTheWork) {
  FakeTerminal terminal;
  Display display(terminal);
  TuiCommandRunner runner(display);
  // F5 and x come while the work runs; Esc, after them, lets it end.
  terminal.Type({Key::F(5), Key::Char('x'), Key::Of(Code::kEscape)});
  runner.Run("Kopieren", [](platform::Progress& progress) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!progress.StopRequested() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
  });
  // These reads succeed only if the runner put both keys back in the order they were typed.
  EXPECT_TRUE(terminal.Next().IsF(5));
  EXPECT_TRUE(terminal.Next().IsChar('x'));
  EXPECT_TRUE(terminal.script_empty()) << "Esc stopped the work and was not kept";
}

}  // namespace
}  // namespace dorventa::tui

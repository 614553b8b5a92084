#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/progress.h"
#include "tui/display.h"
#include "ui/components.h"

namespace dorventa::tui {

/// What a running command has reported, shared between the thread that runs it
/// and the screen.
class SharedProgress : public platform::Progress {
 public:
  void Start(std::uint64_t bytes, std::size_t files) override;
  void Advance(std::uint64_t bytes) override;
  void FileDone() override;
  bool StopRequested() const override { return stop_.load(); }
  void Waiting(const std::string& path) override;

  void RequestStop() { stop_.store(true); }
  std::uint64_t total_bytes() const { return total_bytes_.load(); }
  std::uint64_t done_bytes() const { return done_bytes_.load(); }
  std::size_t total_files() const { return total_files_.load(); }
  std::size_t done_files() const { return done_files_.load(); }
  /// The catalogue the command waits for, empty when it waits for none.
  std::string waiting_for() const;

 private:
  void WaitOver();

  std::atomic<std::uint64_t> total_bytes_{0};
  std::atomic<std::uint64_t> done_bytes_{0};
  std::atomic<std::size_t> total_files_{0};
  std::atomic<std::size_t> done_files_{0};
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::string waiting_for_;
};

/// The progress box of a running command: its title, a bar, the bytes done of
/// all with the rate and the time left, the files done of all for several
/// files, "Warte auf FILES.BBS …" while the command waits for a catalogue
/// another program holds locked, and how to stop it.
class ProgressBox : public Layer {
 public:
  ProgressBox(std::string title, const SharedProgress& progress,
              std::chrono::steady_clock::time_point started)
      : title_(std::move(title)), progress_(progress), started_(started) {}
  void Draw(Canvas& canvas) override;
  const std::vector<ButtonSpot>& buttons() const { return buttons_; }

 private:
  std::string title_;
  const SharedProgress& progress_;
  std::chrono::steady_clock::time_point started_;
  std::vector<ButtonSpot> buttons_;
};

/// Runs a command's work on a thread of its own while the screen goes on. A
/// command that is not done after the show delay gets the progress box, and
/// one that waits for a locked catalogue gets it at once. Esc (or a click on
/// "Abbrechen") asks the command to stop, which it does before its first
/// change; the resize of the terminal redraws. Other keys typed meanwhile are
/// kept and read after the command.
class TuiCommandRunner : public ui::CommandRunner {
 public:
  explicit TuiCommandRunner(Display& display) : display_(display) {}
  void Run(std::string_view title, const std::function<void(platform::Progress&)>& work) override;
  void SetShowDelay(std::chrono::milliseconds delay) { show_delay_ = delay; }

 private:
  Display& display_;
  std::chrono::milliseconds show_delay_{500};
};

}  // namespace dorventa::tui

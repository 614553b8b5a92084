#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "platform/progress.h"

namespace dorventa::cli {

/// The smallest amount of work that earns a progress line: shorter commands
/// are over before a line would help.
inline constexpr std::uint64_t kProgressLineThreshold = 64u * 1024 * 1024;
/// The shortest time between two drawings of the line, in nanoseconds.
inline constexpr std::uint64_t kProgressRedrawInterval = 200'000'000;

/// A monotonic clock in nanoseconds; the tests give one they move by hand.
using MonotonicClock = std::function<std::uint64_t()>;
MonotonicClock SteadyClock();

/// "0 B", "512 B", "1.5 KiB", "64.0 MiB", "2.0 GiB", ...
std::string FormatBytes(std::uint64_t bytes);
/// "0:07", "12:34", "1:02:03".
std::string FormatDuration(std::uint64_t seconds);

/// One line on a terminal that says how far a long command is: percent, bytes
/// done of all, rate and time left, redrawn in place at most five times a
/// second and erased at the end, so that what follows starts on a clean line.
/// Drawn only when `visible` (standard error is a terminal and nobody asked for
/// quiet) and the work is over kProgressLineThreshold. A stop is asked through
/// `stop_requested`.
class ProgressLine : public platform::Progress {
 public:
  ProgressLine(std::ostream& out, bool visible, MonotonicClock clock,
               std::function<bool()> stop_requested = nullptr);
  ~ProgressLine() override;
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Start(std::uint64_t bytes, std::size_t files) override;
  void Advance(std::uint64_t bytes) override;
  bool StopRequested() const override;

  /// Erases the line when it is shown; nothing otherwise.
  void Clear();
  /// The line as it would be drawn now (without the control characters).
  std::string Render() const;
  bool shown() const { return shown_; }

 private:
  void Draw();

  std::ostream& out_;
  bool visible_;
  MonotonicClock clock_;
  std::function<bool()> stop_requested_;
  std::uint64_t total_ = 0;
  std::uint64_t done_ = 0;
  std::uint64_t started_ = 0;   // clock at Start
  std::uint64_t drawn_at_ = 0;  // clock at the last drawing
  bool started_once_ = false;
  bool shown_ = false;
};

}  // namespace dorventa::cli

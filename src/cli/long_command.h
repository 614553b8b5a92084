#pragma once

#include <optional>

#include "cli/interrupt.h"
#include "cli/progress_line.h"

namespace dorventa::cli {

struct Terminal;

/// What a command that may run long (copy, move, delete) gets from the command
/// line while it runs: the progress line on standard error and a stop on
/// SIGINT or SIGTERM. Made once the command starts (after any question), ended
/// when it is over; the line is erased before anything else is printed.
class LongCommand {
 public:
  explicit LongCommand(Terminal& terminal, MonotonicClock clock = SteadyClock());

  platform::Progress* progress() { return &line_; }

  /// The command returned: erases the line, lets the signals take their usual
  /// course again and, when one came too late to stop the command, says so on
  /// standard error. `changed`: whether the command changed the areas;
  /// `stopped`: whether it stopped on the signal (that says so itself).
  /// Called before the command's own output, which then starts on a clean line.
  void Finish(bool changed, bool stopped = false);

 private:
  Terminal& terminal_;
  std::optional<InterruptScope> interrupts_;
  ProgressLine line_;
};

}  // namespace dorventa::cli

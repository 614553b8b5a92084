#pragma once

namespace dorventa::cli {

/// While alive, SIGINT and SIGTERM do not end the program but ask the running
/// command to stop (Interrupted() turns true), so that it can leave the areas
/// as they were. Each handler answers once: a second Ctrl-C ends the program
/// as usual. The former handling of both signals comes back at destruction.
/// One scope at a time.
class InterruptScope {
 public:
  InterruptScope();
  ~InterruptScope();
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

  /// Whether one of the signals came since the scope began.
  static bool Interrupted();
};

/// The signal that came during the last scope (SIGINT or SIGTERM), or 0.
int LastInterruptSignal();

/// The exit status shells expect of a program stopped by the last signal:
/// 128 + its number (130 for SIGINT, 143 for SIGTERM); 130 when none came.
int InterruptedExitStatus();

}  // namespace dorventa::cli

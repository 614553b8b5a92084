#pragma once

#include <string>

#include "platform/file_system.h"

namespace dorventa::platform {
class Progress;
}

// A command that waits for a catalogue another program holds locked says so to
// the operator and may be called off by him. The file layer tells one observer
// of every wait, on the thread that waits; these route it to the command
// running on that thread.
namespace dorventa::ui {

/// The file layer's observer for a window: a wait on a thread that runs under
/// a LockWaitScope is told to that scope's progress (platform::Progress::Waiting)
/// and called off once the progress asks to stop; a wait on any other thread
/// goes on, as without an observer.
platform::LockWaitObserver LockWaitsToCommands();

/// While it lives, the lock waits of the calling thread belong to `progress`.
/// Scopes nest; the innermost one counts.
class LockWaitScope {
 public:
  explicit LockWaitScope(platform::Progress& progress);
  ~LockWaitScope();
  LockWaitScope(const LockWaitScope&) = delete;
  LockWaitScope& operator=(const LockWaitScope&) = delete;

 private:
  platform::Progress* outer_;
};

}  // namespace dorventa::ui

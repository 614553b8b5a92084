/*
 * Routes the file layer's lock waits to the command of the waiting thread through a thread-local
 * pointer, which a scope sets when it begins and puts back when it ends.
 */
#include "ui/lock_wait.h"

#include "platform/progress.h"

namespace dorventa::ui {

namespace {

thread_local platform::Progress* waiting_command = nullptr;

}  // namespace

platform::LockWaitObserver LockWaitsToCommands() {
  return [](const std::string& path) {
    platform::Progress* progress = waiting_command;
    if (progress == nullptr) return true;
    progress->Waiting(path);
    return !progress->StopRequested();
  };
}

LockWaitScope::LockWaitScope(platform::Progress& progress) : outer_(waiting_command) {
  waiting_command = &progress;
}

LockWaitScope::~LockWaitScope() {
  waiting_command = outer_;
}

}  // namespace dorventa::ui

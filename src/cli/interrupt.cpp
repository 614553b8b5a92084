#include "cli/interrupt.h"

#include <signal.h>

#include <atomic>

namespace dorventa::cli {

namespace {

// Written by the handler, read by the command: a lock-free atomic is safe in
// a signal handler.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

struct sigaction former_int;
struct sigaction former_term;
bool installed_int = false;
bool installed_term = false;

extern "C" void OnInterrupt(int signal_number) {
  caught.store(signal_number, std::memory_order_relaxed);
}

}  // namespace

InterruptScope::InterruptScope() {
  caught.store(0, std::memory_order_relaxed);
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  // Once only: the next one takes its usual course and ends the program.
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_RESTART);
  // A signal the program was started to ignore (a command in the background
  // of a shell without job control) stays ignored.
  auto install = [&action](int signal_number, struct sigaction& former) {
    if (::sigaction(signal_number, nullptr, &former) != 0 || former.sa_handler == SIG_IGN)
      return false;
    return ::sigaction(signal_number, &action, nullptr) == 0;
  };
  installed_int = install(SIGINT, former_int);
  installed_term = install(SIGTERM, former_term);
}

InterruptScope::~InterruptScope() {
  if (installed_int) ::sigaction(SIGINT, &former_int, nullptr);
  if (installed_term) ::sigaction(SIGTERM, &former_term, nullptr);
}

bool InterruptScope::Interrupted() {
  return caught.load(std::memory_order_relaxed) != 0;
}

int LastInterruptSignal() {
  return caught.load(std::memory_order_relaxed);
}

int InterruptedExitStatus() {
  const int signal_number = LastInterruptSignal();
  return 128 + (signal_number != 0 ? signal_number : SIGINT);
}

}  // namespace dorventa::cli

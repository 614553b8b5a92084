#pragma once

// Running the project's programs from the tests: one way to start a program,
// wait for it and collect what it wrote.

#include <sys/types.h>

#include <string>
#include <vector>

namespace dorventa::testing {

/// Starts the program args[0] with the arguments, standard input from /dev/null
/// (no terminal), standard output to `out_fd` and standard error to `err_fd`
/// (the same descriptor for both is fine). The caller keeps its descriptors.
/// Throws std::runtime_error when no process can be made.
pid_t StartProgram(const std::vector<std::string>& args, int out_fd, int err_fd);

/// How a program ended.
struct ProgramEnd {
  bool exited = false;  ///< false when a signal ended it (or it was killed)
  int status = 0;       ///< the exit status, or the signal's number
};
/// Waits for a started program. One that has not ended after `limit_seconds`
/// (0: no limit) is killed with SIGKILL.
ProgramEnd WaitProgram(pid_t pid, int limit_seconds = 0);

/// What a run of a program left: its exit status (-1 when a signal ended it)
/// and its output.
struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
};
/// Runs a program with the arguments (the first is its path); standard input is
/// empty and no terminal. A program that has not ended after `limit_seconds` is
/// killed and reported with status -1, so that a program that hangs fails the
/// test instead of stopping it.
ProgramRun RunProgram(const std::vector<std::string>& args, int limit_seconds = 120);

}  // namespace dorventa::testing

/*
 * Starts the program: hands the arguments and a Terminal made from the standard streams to
 * RunCommandLine and returns its status.
 */
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"
#include "journal/journal.h"
#include "journal/recorder.h"

int main(int argc, char** argv) {
  // Has to come before the first use of a standard stream.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  // Every command that changes an area goes into the user's journal.
  dorventa::journal::SetJournalPath(dorventa::journal::PathFromEnvironment());
  dorventa::cli::Terminal terminal{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1,
                                   ::isatty(STDERR_FILENO) == 1};
  terminal.out_is_terminal = ::isatty(STDOUT_FILENO) == 1;
  int status = dorventa::cli::RunCommandLine(args, terminal);
  std::cout.flush();
  return status;
}

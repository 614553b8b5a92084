/*
 * Hands the arguments, without the program name, and the standard streams to RunCommandLine and
 * returns its status.
 */
#include <unistd.h>

#include <iostream>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Has to come before any input or output on the standard streams.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  dorventa::cli::Terminal terminal{std::cin, std::cout, std::cerr, ::isatty(STDIN_FILENO) == 1,
                                   ::isatty(STDERR_FILENO) == 1};
  int status = dorventa::cli::RunCommandLine(args, terminal);
  std::cout.flush();
  return status;
}

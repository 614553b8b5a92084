/*
 * Runs a program as a child process and collects its end and output. RunProgram hands two
 * temporary files to StartProgram, passes the pid to WaitProgram, and reads the files back by path
 * once the child has ended. A pid can be waited for successfully only once, because that wait
 * reaps the child.
 */
#include "support/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace dorventa::testing {

namespace {

// The whole content of a file the run wrote; empty when it cannot be read.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

ProgramEnd Decode(int status) {
  if (WIFEXITED(status)) return {true, WEXITSTATUS(status)};
  return {false, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

}  // namespace

pid_t StartProgram(const std::vector<std::string>& args, int out_fd, int err_fd) {
  if (args.empty()) throw std::invalid_argument("no program to start");
  // Everything the child needs is made before the fork: it only duplicates
  // descriptors and executes.
  std::vector<char*> argv;
  // These pointers borrow from args, which outlives the execv call; execv takes char* but does not
  // change the strings.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (in < 0) throw std::runtime_error("cannot open /dev/null");
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(in);
    throw std::runtime_error("fork failed");
  }
  if (pid == 0) {
    // The duplicates made by dup2 do not inherit close-on-exec, so they stay open in the new
    // program.
    if (::dup2(in, STDIN_FILENO) < 0 || ::dup2(out_fd, STDOUT_FILENO) < 0 ||
        ::dup2(err_fd, STDERR_FILENO) < 0) {
      std::_Exit(127);
    }
    ::execv(argv[0], argv.data());
    // Reached only when execv fails. _Exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be flushed twice.
    std::_Exit(127);
  }
  ::close(in);
  return pid;
}

ProgramEnd WaitProgram(pid_t pid, int limit_seconds) {
  int status = 0;
  if (limit_seconds <= 0) {
    // A signal handled by the test process can interrupt the wait, so EINTR means try again.
    while (::waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) throw std::runtime_error("waitpid failed");
    }
    return Decode(status);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit_seconds);
  for (;;) {
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return Decode(status);
    if (ended < 0 && errno != EINTR) throw std::runtime_error("waitpid failed");
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      // The killed child still has to be reaped, or it would stay a zombie.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return {false, SIGKILL};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

ProgramRun RunProgram(const std::vector<std::string>& args, int limit_seconds) {
  // Files, not pipes: a program that writes much cannot block on a full pipe
  // while the test waits for it to end.
  std::string out_path = (std::filesystem::temp_directory_path() / "dorventa-run-XXXXXX").string();
  // Copied before mkstemp replaces the X characters, so both names start from the same template.
  std::string err_path = out_path;
  const int out = ::mkstemp(out_path.data());
  const int err = ::mkstemp(err_path.data());
  if (out < 0 || err < 0) throw std::runtime_error("mkstemp failed");
  ProgramEnd end;
  try {
    end = WaitProgram(StartProgram(args, out, err), limit_seconds);
  } catch (...) {
    ::close(out);
    ::close(err);
    ::unlink(out_path.c_str());
    ::unlink(err_path.c_str());
    throw;
  }
  ::close(out);
  ::close(err);
  ProgramRun run;
  // A signal's number is not passed on here: a run ended by SIGKILL gives -1, not 9.
  run.status = end.exited ? end.status : -1;
  run.out = Slurp(out_path);
  run.err = Slurp(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  return run;
}

}  // namespace dorventa::testing

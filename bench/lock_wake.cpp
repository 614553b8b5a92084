// How soon a command that waits for a catalogue's lock goes on once the board
// lets go of it.
//
//   dorventa-lock-wake CLI SETTINGS DIR NAME RUNS
//
// The command is "describe DIR NAME --set -" with the same text every time,
// which rewrites DIR's FILES.BBS. Each run, in turns:
//
//   - the command alone, timed from its start until it exits;
//   - the command started while this program holds DIR's FILES.BBS as a board
//     holds it (an fcntl write lock on the open file description over the whole
//     file and an flock); once the command has said "Warte auf" on standard
//     error, the locks are let go, and the time from then until the command
//     exits is taken.
//
// Prints one line per run, "ALONE_MS AFTER_RELEASE_MS"; bench/compare.sh takes
// the medians and their difference: the part of the time after the release
// that the command alone does not take.

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Fail(const std::string& what, int error) {
  std::fprintf(stderr, "dorventa-lock-wake: %s: %s\n", what.c_str(), std::strerror(error));
  std::exit(1);
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

/// A started command: its process, and the read ends of its standard error.
struct Started {
  pid_t pid = -1;
  int err = -1;
  Clock::time_point at;
};

Started Start(const std::vector<std::string>& args) {
  static const std::string kText = "Immer dieselbe Beschreibung\n";
  int in[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) Fail("pipe", errno);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // German messages, whatever the caller's locale: the wait is told by its text.
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LC_ALL=", 7) != 0) env_strings.emplace_back(*e);
  }
  env_strings.emplace_back("LC_ALL=C");
  std::vector<char*> env;
  for (std::string& e : env_strings) env.push_back(e.data());
  env.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  Started started;
  started.at = Clock::now();
  const int spawned =
      posix_spawn(&started.pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(err[1]);
  if (spawned != 0) Fail(args[0], spawned);
  if (::write(in[1], kText.data(), kText.size()) != static_cast<ssize_t>(kText.size()))
    Fail("write", errno);
  ::close(in[1]);
  started.err = err[0];
  return started;
}

/// Reads the command's standard error until it holds `what` (true) or ends.
bool ReadUntil(int fd, const char* what, std::string& said) {
  char buffer[4096];
  while (said.find(what) == std::string::npos) {
    struct pollfd p {};
    p.fd = fd;
    p.events = POLLIN;
    if (::poll(&p, 1, 120000) <= 0) Fail("no word from the command", ETIMEDOUT);
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

/// Waits for the command; fails when it did not end with status 0.
Clock::time_point Finish(Started& started, std::string& said) {
  ReadUntil(started.err, "\x01never said\x01", said);  // up to its end
  int status = 0;
  while (::waitpid(started.pid, &status, 0) < 0) {
    if (errno != EINTR) Fail("waitpid", errno);
  }
  const Clock::time_point ended = Clock::now();
  ::close(started.err);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "dorventa-lock-wake: the command ended with status %d: %s\n", status,
                 said.c_str());
    std::exit(1);
  }
  return ended;
}

/// Locks the list as a board does; the descriptor holds the locks.
int HoldAsBoard(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) Fail(path, errno);
  struct flock range {};
  range.l_type = static_cast<short>(F_WRLCK);
  range.l_whence = static_cast<short>(SEEK_SET);
  if (::fcntl(fd, F_OFD_SETLKW, &range) != 0) Fail("fcntl " + path, errno);
  if (::flock(fd, LOCK_EX) != 0) Fail("flock " + path, errno);
  return fd;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: dorventa-lock-wake CLI SETTINGS DIR NAME RUNS\n");
    return 2;
  }
  const std::string dir = argv[3];
  const int runs = std::atoi(argv[5]);
  const std::vector<std::string> args{argv[1],    "--settings", argv[2], "--wait", "600",
                                      "describe", dir,          argv[4], "--set",  "-"};
  for (int run = 0; run <= runs; ++run) {  // run 0 warms up
    std::string said;
    Started alone = Start(args);
    const double alone_ms = Ms(Finish(alone, said) - alone.at);

    said.clear();
    const int held = HoldAsBoard(dir + "/FILES.BBS");
    Started waiting = Start(args);
    if (!ReadUntil(waiting.err, "Warte auf", said)) {
      std::fprintf(stderr, "dorventa-lock-wake: the command did not wait: %s\n", said.c_str());
      return 1;
    }
    ::close(held);
    const Clock::time_point released = Clock::now();
    const double after_ms = Ms(Finish(waiting, said) - released);
    if (run > 0) std::printf("%.3f %.3f\n", alone_ms, after_ms);
  }
  return 0;
}

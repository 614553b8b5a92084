// Plays a running board beside dorventa-cli and counts the writes that get lost.
//
//   board_stress --cli PATH [--seconds N] [--dorventas 1|2] [--rate N] [--entries N]
//                [--files N] [--counters N] [--wait SECONDS] [--seed N] [--dir DIR] [--keep]
//                [--allow-unlocked-losses | --allow-unlocked-increment-losses] [--report-only]
//
// Two areas get a FILES.BBS of --entries entries (20,000 unless given), a
// FILES.RDC with a record of every file, and the files themselves. Then, for
// --seconds (15), all at once:
//
//   - one or two dorventa-cli processes (--dorventas), each with a set of files
//     of its own (--files each), loop over moves of them between the areas, new
//     descriptions (describe --set -) and deletes;
//   - an unlocked appender appends unique upload entry lines to the FILES.BBS of
//     either area, opening it anew each time, in O_APPEND mode and without a lock;
//   - a locked appender does the same as a board that wants its write kept: an
//     fcntl write lock on the open file description over the whole file and an
//     flock, then a look whether the name still names the locked file (device
//     and inode), opening the new one otherwise;
//   - a locked incrementer raises the counters of its own records in FILES.RDC
//     in place, under the same locks;
//   - an unlocked incrementer does the same on other records without a lock.
//
// The counters' files and the uploads are never moved, so everything a writer
// did must still be where it did it. --rate paces each writer to that many
// updates a second, 200 unless given; 0 is full speed, at which the unlocked
// appender alone adds some 20 MB to the lists in 15 seconds and the commands
// spend their time reading what it appends.
//
// Afterwards it reads both areas and prints a table: per writer the updates done
// and lost (an upload line must stand in exactly one catalogue exactly once; a
// counter must have risen by the increments done), and per dorventa-cli its
// commands and whether each of its files has its entry and record exactly once,
// in the area where the file is (none where it is not, none once it is deleted),
// with the description last set. Lines that are no whole line of any writer are
// counted as garbled.
//
// Exit status: 0 nothing lost, 1 something lost or out of place (losses of the
// unlocked writers count unless allowed; --report-only: 0 whenever the run
// completed), 2 usage error, 3 the areas could not be set up or read.
//
// A measurement, not a test: what gets lost depends on timing. Only its smoke
// run (bench/CMakeLists.txt) is part of the tests, and it only reports.

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecordSize = 16;
constexpr std::size_t kKeySize = 12;
constexpr std::string_view kPrefix = "                               |";  // 31 blanks and '|'

struct Options {
  std::string cli;
  double seconds = 15;
  int dorventas = 1;
  double rate = 200;  // updates a second per writer; 0 is full speed
  std::uint32_t entries = 20000;
  std::uint32_t files = 500;    // per dorventa-cli
  std::uint32_t counters = 50;  // per incrementer
  std::string wait = "10";
  std::uint64_t seed = 1;
  std::string dir;
  bool keep = false;
  bool allow_unlocked_appends = false;
  bool allow_unlocked_increments = false;
  bool report_only = false;
};

[[noreturn]] void Usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "board_stress: %s\n", why);
  std::fprintf(stderr,
               "usage: board_stress --cli PATH [--seconds N] [--dorventas 1|2] [--rate N]\n"
               "                    [--entries N] [--files N] [--counters N] [--wait SECONDS]\n"
               "                    [--seed N] [--dir DIR] [--keep] [--allow-unlocked-losses]\n"
               "                    [--allow-unlocked-increment-losses] [--report-only]\n");
  std::exit(2);
}

[[noreturn]] void SetupFailed(const std::string& what, int error) {
  std::fprintf(stderr, "board_stress: %s: %s\n", what.c_str(), std::strerror(error));
  std::exit(3);
}

double PositiveNumber(const char* option, const char* text, bool zero_allowed) {
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(text, &end);
  if (end == text || *end != '\0' || errno != 0 || !(value >= 0) || (!zero_allowed && value == 0)) {
    std::fprintf(stderr, "board_stress: %s takes a %snumber, not '%s'\n", option,
                 zero_allowed ? "" : "positive ", text);
    std::exit(2);
  }
  return value;
}

std::uint32_t Count(const char* option, const char* text, std::uint32_t most) {
  const double value = PositiveNumber(option, text, false);
  if (value > most || value != static_cast<double>(static_cast<std::uint32_t>(value))) {
    std::fprintf(stderr, "board_stress: %s takes a whole number up to %u, not '%s'\n", option, most,
                 text);
    std::exit(2);
  }
  return static_cast<std::uint32_t>(value);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  if (const char* cli = std::getenv("DORVENTA_CLI")) o.cli = cli;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage(("missing value of " + std::string(arg)).c_str());
      return argv[++i];
    };
    if (arg == "--cli") {
      o.cli = value();
    } else if (arg == "--seconds") {
      o.seconds = PositiveNumber("--seconds", value(), false);
    } else if (arg == "--dorventas") {
      o.dorventas = static_cast<int>(Count("--dorventas", value(), 2));
    } else if (arg == "--rate") {
      o.rate = PositiveNumber("--rate", value(), true);
    } else if (arg == "--entries") {
      o.entries = Count("--entries", value(), 1000000);
    } else if (arg == "--files") {
      o.files = Count("--files", value(), 99999);
    } else if (arg == "--counters") {
      o.counters = Count("--counters", value(), 99999);
    } else if (arg == "--wait") {
      o.wait = value();
      PositiveNumber("--wait", o.wait.c_str(), true);
    } else if (arg == "--seed") {
      o.seed = static_cast<std::uint64_t>(PositiveNumber("--seed", value(), true));
    } else if (arg == "--dir") {
      o.dir = value();
    } else if (arg == "--keep") {
      o.keep = true;
    } else if (arg == "--allow-unlocked-losses") {
      o.allow_unlocked_appends = o.allow_unlocked_increments = true;
    } else if (arg == "--allow-unlocked-increment-losses") {
      o.allow_unlocked_increments = true;
    } else if (arg == "--report-only") {
      o.report_only = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(nullptr);
    } else {
      Usage(("unknown argument " + std::string(arg)).c_str());
    }
  }
  if (o.cli.empty()) Usage("--cli PATH (or DORVENTA_CLI) names the dorventa-cli to run");
  const std::uint64_t own =
      static_cast<std::uint64_t>(o.files) * static_cast<std::uint64_t>(o.dorventas);
  // Each area holds half of every set, and a few fillers at least.
  if (own / 2 + o.counters + 1 > o.entries)
    Usage("--entries is too small for --files and --counters");
  return o;
}

// --- small helpers -----------------------------------------------------------

/// A descriptor closed on every path.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_;
};

std::string Name(char kind, std::uint32_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%c%07u.ZIP", kind, number);
  return name;
}

/// dorventa-cli number `d` (1 or 2), its file `i`: D1000007.ZIP.
std::string OwnName(int d, std::uint32_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "D%d%06u.ZIP", d, i);
  return name;
}

/// An entry line: the name padded to 12 and a blank, the text in the 14th column.
std::string EntryLine(const std::string& name, std::string_view text) {
  std::string line = name;
  line.resize(12, ' ');
  line += ' ';
  line += text;
  return line;
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void WriteFileOrExit(const std::string& path, std::string_view bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (!fd.ok() || !WriteAll(fd.get(), bytes)) SetupFailed(path, errno);
}

std::optional<std::string> ReadFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.ok()) return std::nullopt;
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::array<char, kRecordSize> Record(const std::string& name, std::int32_t counter) {
  std::array<char, kRecordSize> record{};
  std::memcpy(record.data(), name.data(), std::min(name.size(), kKeySize));
  const auto value = static_cast<std::uint32_t>(counter);
  for (std::size_t b = 0; b < 4; ++b)
    record[kKeySize + b] = static_cast<char>((value >> (8 * b)) & 0xFF);
  return record;
}

std::int32_t CounterOf(const char* record) {
  std::uint32_t value = 0;
  for (std::size_t b = 0; b < 4; ++b) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(record[kKeySize + b]))
             << (8 * b);
  }
  return static_cast<std::int32_t>(value);
}

std::string KeyOf(const char* record) {
  const void* nul = std::memchr(record, '\0', kKeySize);
  return std::string(record, nul != nullptr
                                 ? static_cast<std::size_t>(static_cast<const char*>(nul) - record)
                                 : kKeySize);
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// --- a board's locks ---------------------------------------------------------

/// Waits for the locks a board takes before it writes a catalogue: an fcntl
/// write lock over the whole file on the open file description, then an flock.
/// 0 or the error number.
int LockAsBoard(int fd) {
  struct flock range {};
  range.l_type = static_cast<short>(F_WRLCK);
  range.l_whence = static_cast<short>(SEEK_SET);  // l_start and l_len 0: the whole file
  while (::fcntl(fd, F_OFD_SETLKW, &range) != 0) {
    if (errno != EINTR) return errno;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

/// Whether `path` still names the open file: dorventa-cli puts a new catalogue
/// in place under the same name, and a write to the old one is lost.
bool StillNamed(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

/// Opens a catalogue for a board's write: with `locked`, under the board's
/// locks and only once the name names the locked file. Counts the reopenings
/// and the longest wait for the locks.
struct OpenStats {
  std::uint64_t reopened = 0;
  Clock::duration longest_wait{};
  std::uint64_t errors = 0;
};

int OpenForBoard(const std::string& path, int flags, bool locked, OpenStats& stats) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0 || !locked) return fd;
    const Clock::time_point asked = Clock::now();
    if (LockAsBoard(fd) != 0) {
      ::close(fd);
      return -1;
    }
    stats.longest_wait = std::max(stats.longest_wait, Clock::now() - asked);
    if (StillNamed(fd, path)) return fd;
    ::close(fd);
    ++stats.reopened;
  }
}

/// Paces a loop to `rate` turns a second (0: no pause).
class Pacer {
 public:
  explicit Pacer(double rate) : rate_(rate), start_(Clock::now()) {}
  void Wait() {
    if (rate_ <= 0) return;
    ++turns_;
    std::this_thread::sleep_until(
        start_ + std::chrono::duration_cast<Clock::duration>(
                     std::chrono::duration<double>(static_cast<double>(turns_) / rate_)));
    // Behind by more than a second (the locks were held that long): no burst to catch up.
    if (Clock::now() - start_ >
        std::chrono::duration<double>(static_cast<double>(turns_) / rate_ + 1.0)) {
      start_ = Clock::now();
      turns_ = 0;
    }
  }

 private:
  double rate_;
  Clock::time_point start_;
  std::uint64_t turns_ = 0;
};

// --- the layout --------------------------------------------------------------

struct Layout {
  std::string root;
  std::array<std::string, 2> area;
  std::string settings;
  std::string Bbs(int a) const { return area[static_cast<std::size_t>(a)] + "/FILES.BBS"; }
  std::string Rdc(int a) const { return area[static_cast<std::size_t>(a)] + "/FILES.RDC"; }
};

/// The description a file of dorventa-cli starts with: every third has a
/// continuation line.
std::vector<std::string> FirstDescription(const std::string& name, std::uint32_t i) {
  std::vector<std::string> text{"Datei " + name.substr(0, 8) + ", erste Fassung"};
  if (i % 3 == 0) text.push_back("mit einer zweiten Zeile");
  return text;
}

std::int32_t FirstCounter(std::uint32_t i) {
  return static_cast<std::int32_t>(1000 + i);
}

void AppendEntry(std::string& list, const std::string& name, const std::vector<std::string>& text) {
  list += EntryLine(name, text.front());
  list += "\r\n";
  for (std::size_t l = 1; l < text.size(); ++l) {
    list += kPrefix;
    list += text[l];
    list += "\r\n";
  }
}

/// Writes both areas: in each, half of every dorventa-cli's files, half of each
/// incrementer's records, fillers up to `entries`, entries and records shuffled.
Layout SetUp(const Options& o) {
  Layout layout;
  if (o.dir.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/board-stress.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) SetupFailed(pattern, errno);
    layout.root = pattern;
  } else {
    layout.root = o.dir;
    if (::mkdir(layout.root.c_str(), 0755) != 0) SetupFailed(layout.root, errno);
  }
  std::mt19937_64 random(o.seed);
  for (int a = 0; a < 2; ++a) {
    const std::string dir = layout.root + "/area" + std::to_string(a + 1);
    if (::mkdir(dir.c_str(), 0755) != 0) SetupFailed(dir, errno);
    layout.area[static_cast<std::size_t>(a)] = dir;

    struct Planned {
      std::string name;
      std::vector<std::string> text;
      std::int32_t counter;
    };
    std::vector<Planned> planned;
    for (int d = 1; d <= o.dorventas; ++d) {
      for (std::uint32_t i = static_cast<std::uint32_t>(a); i < o.files; i += 2) {
        const std::string name = OwnName(d, i);
        planned.push_back({name, FirstDescription(name, i), FirstCounter(i)});
      }
    }
    for (std::uint32_t i = static_cast<std::uint32_t>(a); i < o.counters; i += 2) {
      planned.push_back({Name('K', i), {"Zaehler unter Sperre"}, 0});
      planned.push_back({Name('N', i), {"Zaehler ohne Sperre"}, 0});
    }
    for (std::uint32_t i = 0; planned.size() < o.entries; ++i) {
      std::vector<std::string> text{"Ein Download des Bereichs, Nummer " + std::to_string(i)};
      for (std::uint32_t l = 0; l < i % 4; ++l)
        text.push_back("Zeile " + std::to_string(l + 2) + " dazu");
      planned.push_back({Name('F', i * 2 + static_cast<std::uint32_t>(a)), text,
                         static_cast<std::int32_t>(random() % 1000)});
    }
    std::shuffle(planned.begin(), planned.end(), random);
    std::string bbs = "; Dateibereich " + std::to_string(a + 1) + " von board_stress\r\n";
    for (std::size_t i = 0; i < planned.size(); ++i) {
      if (i % 500 == 499) bbs += "-----------------------------------------\r\n";
      AppendEntry(bbs, planned[i].name, planned[i].text);
    }
    WriteFileOrExit(dir + "/FILES.BBS", bbs);
    std::shuffle(planned.begin(), planned.end(), random);
    std::string rdc;
    for (const Planned& p : planned) {
      const auto record = Record(p.name, p.counter);
      rdc.append(record.data(), record.size());
    }
    WriteFileOrExit(dir + "/FILES.RDC", rdc);
    for (const Planned& p : planned) {
      const std::string path = dir + "/" + p.name;
      Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
      if (!fd.ok()) SetupFailed(path, errno);
      if (p.name[0] == 'D' && !WriteAll(fd.get(), p.name + " " + std::string(500, 'x') + "\n")) {
        SetupFailed(path, errno);
      }
    }
  }
  layout.settings = layout.root + "/board_stress.ini";
  return layout;
}

// --- running dorventa-cli ----------------------------------------------------

struct CliRun {
  int status = -1;  // exit status, 128 + signal when killed
  bool killed = false;
  double seconds = 0;
  std::string err;
};

/// The environment of dorventa-cli: ours, with German messages (the waits are
/// recognised by their text).
std::vector<std::string> ChildEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view var = *e;
    if (var.starts_with("LC_ALL=") || var.starts_with("LC_MESSAGES=") || var.starts_with("LANG="))
      continue;
    env.emplace_back(var);
  }
  env.emplace_back("LC_ALL=C");
  return env;
}

CliRun RunCli(const std::string& cli, std::vector<std::string> args, const std::string* input,
              const std::string& err_path) {
  static const std::vector<std::string> env_strings = ChildEnvironment();
  std::vector<char*> env;
  for (const std::string& e : env_strings) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  args.insert(args.begin(), cli);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  CliRun run;
  int in[2] = {-1, -1};
  if (input != nullptr && ::pipe2(in, O_CLOEXEC) != 0) SetupFailed("pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  if (input != nullptr) {
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  const Clock::time_point start = Clock::now();
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, cli.c_str(), &actions, &attributes, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (input != nullptr) {
    ::close(in[0]);
    if (spawned == 0) WriteAll(in[1], *input);  // a command that stopped early reads nothing
    ::close(in[1]);
  }
  if (spawned != 0) SetupFailed(cli, spawned);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) SetupFailed("waitpid", errno);
  }
  run.seconds = Seconds(Clock::now() - start);
  if (WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  } else {
    run.killed = true;
    run.status = 128 + WTERMSIG(status);
  }
  run.err = ReadFile(err_path).value_or("");
  return run;
}

std::size_t Occurrences(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + what.size()))
    ++n;
  return n;
}

// --- the players ---------------------------------------------------------------

struct AppenderTally {
  std::uint32_t done = 0;         // ids 0 .. done-1 were written whole
  std::vector<std::int8_t> area;  // where upload i went
  std::uint64_t failed = 0;
  OpenStats open;
};

/// Appends upload lines ("L0000012.ZIP" locked, "U0000012.ZIP" unlocked) to
/// either area's FILES.BBS until the deadline.
void Append(const Layout& layout, bool locked, double rate, std::uint64_t seed,
            Clock::time_point deadline, AppenderTally& tally) {
  std::mt19937_64 random(seed);
  Pacer pacer(rate);
  const char kind = locked ? 'L' : 'U';
  while (Clock::now() < deadline && tally.done < 9999999) {
    const int a = static_cast<int>(random() % 2);
    const std::uint32_t id = tally.done;
    const std::string line =
        EntryLine(Name(kind, id), std::string(locked ? "gesperrt" : "ungesperrt") +
                                      " hochgeladen, Nummer " + std::to_string(id)) +
        "\r\n";
    Fd fd(OpenForBoard(layout.Bbs(a), O_WRONLY | O_APPEND, locked, tally.open));
    if (!fd.ok() || !WriteAll(fd.get(), line)) {
      ++tally.failed;
      continue;
    }
    tally.area.push_back(static_cast<std::int8_t>(a));
    ++tally.done;
    pacer.Wait();
  }
}

struct IncrementerTally {
  std::vector<std::uint64_t> done;  // per record
  std::uint64_t total = 0;
  std::uint64_t failed = 0;
  std::uint64_t not_found = 0;
  OpenStats open;
};

/// The offset of `name`'s record in an open FILES.RDC: where it was last time
/// when the key is still there, else found by a pass over the list.
std::optional<std::uint64_t> FindRecord(int fd, const std::string& name,
                                        std::map<std::string, std::uint64_t>& seen) {
  char record[kRecordSize];
  if (auto it = seen.find(name); it != seen.end()) {
    if (::pread(fd, record, kRecordSize, static_cast<off_t>(it->second)) ==
            static_cast<ssize_t>(kRecordSize) &&
        KeyOf(record) == name) {
      return it->second;
    }
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  for (std::size_t at = 0; at + kRecordSize <= got; at += kRecordSize) {
    if (KeyOf(bytes.data() + at) == name) {
      seen[name] = at;
      return at;
    }
  }
  return std::nullopt;
}

/// Raises the counters of records "K..." (locked) or "N..." (unlocked) in place,
/// a random one each time, until the deadline. Record i lies in area i % 2.
void Increment(const Layout& layout, bool locked, std::uint32_t records, double rate,
               std::uint64_t seed, Clock::time_point deadline, IncrementerTally& tally) {
  std::mt19937_64 random(seed);
  Pacer pacer(rate);
  std::array<std::map<std::string, std::uint64_t>, 2> seen;
  tally.done.assign(records, 0);
  while (Clock::now() < deadline) {
    const auto i = static_cast<std::uint32_t>(random() % records);
    const int a = static_cast<int>(i % 2);
    const std::string name = Name(locked ? 'K' : 'N', i);
    Fd fd(OpenForBoard(layout.Rdc(a), O_RDWR, locked, tally.open));
    if (!fd.ok()) {
      ++tally.failed;
      continue;
    }
    const std::optional<std::uint64_t> at =
        FindRecord(fd.get(), name, seen[static_cast<std::size_t>(a)]);
    if (!at) {
      ++tally.not_found;
      continue;
    }
    char record[kRecordSize];
    if (::pread(fd.get(), record, kRecordSize, static_cast<off_t>(*at)) !=
        static_cast<ssize_t>(kRecordSize)) {
      ++tally.failed;
      continue;
    }
    const auto raised = Record(name, CounterOf(record) + 1);
    if (::pwrite(fd.get(), raised.data() + kKeySize, 4, static_cast<off_t>(*at + kKeySize)) != 4) {
      ++tally.failed;
      continue;
    }
    ++tally.done[i];
    ++tally.total;
    pacer.Wait();
  }
}

/// What one dorventa-cli's file is to look like at the end.
struct OwnFile {
  std::string name;
  std::int32_t counter = 0;
  std::vector<std::string> text;  // the description last set
  bool text_known = true;         // false after a describe that ended neither done nor refused
};

struct DorventaTally {
  int number = 0;
  std::vector<OwnFile> files;
  std::map<std::string, std::uint64_t> commands;  // per kind
  std::map<int, std::uint64_t> statuses;
  std::uint64_t waits = 0;  // "Warte auf" said
  std::vector<double> seconds;
  std::vector<std::string> failures;  // what the first commands that failed said
};

/// Loops over moves (one to three files of one area to the other), new
/// descriptions and deletes of the dorventa-cli's own files until the deadline.
void Drive(const Options& o, const Layout& layout, std::uint64_t seed, Clock::time_point deadline,
           DorventaTally& tally) {
  std::mt19937_64 random(seed);
  const std::string err_path = layout.root + "/dorventa" + std::to_string(tally.number) + ".err";
  std::uint64_t round = 0;
  auto where = [&](const OwnFile& f) {
    for (int a = 0; a < 2; ++a) {
      if (Exists(layout.area[static_cast<std::size_t>(a)] + "/" + f.name)) return a;
    }
    return -1;
  };
  while (Clock::now() < deadline) {
    std::vector<std::size_t> alive;
    for (std::size_t i = 0; i < tally.files.size(); ++i) {
      if (where(tally.files[i]) >= 0) alive.push_back(i);
    }
    if (alive.empty()) break;
    const std::size_t first = alive[random() % alive.size()];
    const int from = where(tally.files[first]);
    const std::string& from_dir = layout.area[static_cast<std::size_t>(from)];
    const std::string& to_dir = layout.area[static_cast<std::size_t>(1 - from)];
    const unsigned pick = static_cast<unsigned>(random() % 100);
    std::vector<std::string> args{"--settings", layout.settings, "--wait", o.wait};
    std::string kind;
    std::string input;
    std::vector<std::string> text;
    if (pick < 60) {
      kind = "move";
      args.push_back("move");
      args.push_back(tally.files[first].name);
      const unsigned more = static_cast<unsigned>(random() % 3);
      for (unsigned m = 0; m < more; ++m) {
        const std::size_t other = alive[random() % alive.size()];
        const std::string& name = tally.files[other].name;
        if (where(tally.files[other]) == from &&
            std::find(args.begin(), args.end(), name) == args.end()) {
          args.push_back(name);
        }
      }
      args.push_back(from_dir);
      args.push_back(to_dir);
    } else if (pick < 92) {
      kind = "describe";
      ++round;
      const std::string short_name = tally.files[first].name.substr(0, 8);
      text.push_back(short_name + " neu beschrieben, Runde " + std::to_string(round));
      if (round % 2 == 0)
        text.push_back("und eine zweite Zeile der Runde " + std::to_string(round));
      for (const std::string& line : text) input += line + "\n";
      args.insert(args.end(), {"describe", from_dir, tally.files[first].name, "--set", "-"});
    } else {
      kind = "delete";
      args.insert(args.end(), {"delete", from_dir, tally.files[first].name, "--yes"});
    }
    const CliRun run = RunCli(o.cli, args, kind == "describe" ? &input : nullptr, err_path);
    ++tally.commands[kind];
    ++tally.statuses[run.status];
    tally.waits += Occurrences(run.err, "Warte auf");
    tally.seconds.push_back(run.seconds);
    if (run.status != 0 && run.status != 75 && tally.failures.size() < 5) {
      std::string said = run.err;
      while (!said.empty() && said.back() == '\n') said.pop_back();
      tally.failures.push_back(kind + " " + tally.files[first].name + ": status " +
                               std::to_string(run.status) + (run.killed ? " (killed)" : "") + ": " +
                               said);
    }
    if (kind == "describe") {
      if (run.status == 0) {
        tally.files[first].text = text;
        tally.files[first].text_known = true;
      } else if (run.status != 75) {
        tally.files[first].text_known =
            false;  // refused before any change, or not: either text may stand
      }
    }
  }
}

// --- reading the areas afterwards ------------------------------------------------

struct CatalogueEntry {
  std::vector<std::string> lines;  // the entry line and its continuation lines
};

struct ReadCatalogue {
  std::map<std::string, std::vector<CatalogueEntry>> entries;  // by name
  std::uint64_t lines = 0;
  std::uint64_t without_crlf = 0;  // lines ending in a bare LF, or a last line without its end
  std::uint64_t stray = 0;         // indented lines without an entry, other odd lines
  std::map<std::string, std::vector<std::int32_t>> records;  // counters by key
  std::uint64_t fragment = 0;                                // bytes behind the last whole record
};

ReadCatalogue ReadArea(const Layout& layout, int a) {
  ReadCatalogue read;
  const std::optional<std::string> bbs = ReadFile(layout.Bbs(a));
  if (!bbs) SetupFailed(layout.Bbs(a), errno);
  CatalogueEntry* current = nullptr;
  std::size_t at = 0;
  while (at < bbs->size()) {
    std::size_t end = bbs->find('\n', at);
    std::string line;
    if (end == std::string::npos) {
      line = bbs->substr(at);
      ++read.without_crlf;
      at = bbs->size();
    } else {
      line = bbs->substr(at, end - at);
      at = end + 1;
      if (line.empty() || line.back() != '\r') {
        ++read.without_crlf;
      } else {
        line.pop_back();
      }
    }
    ++read.lines;
    if (line.empty()) {
      current = nullptr;
      continue;
    }
    const char first = line[0];
    if (first == ' ' || first == '\t') {
      if (current != nullptr) {
        current->lines.push_back(line);
      } else {
        ++read.stray;
      }
      continue;
    }
    current = nullptr;
    if (std::string_view(";-=*#|").find(first) != std::string_view::npos) continue;
    const std::size_t blank = line.find(' ');
    std::string name = line.substr(0, blank);
    auto& list = read.entries[name];
    list.push_back({{line}});
    current = &list.back();
  }
  const std::optional<std::string> rdc = ReadFile(layout.Rdc(a));
  if (!rdc) SetupFailed(layout.Rdc(a), errno);
  for (std::size_t r = 0; r + kRecordSize <= rdc->size(); r += kRecordSize) {
    read.records[KeyOf(rdc->data() + r)].push_back(CounterOf(rdc->data() + r));
  }
  read.fragment = rdc->size() % kRecordSize;
  return read;
}

std::size_t EntriesOf(const ReadCatalogue& c, const std::string& name) {
  auto it = c.entries.find(name);
  return it == c.entries.end() ? 0 : it->second.size();
}

std::size_t RecordsOf(const ReadCatalogue& c, const std::string& name) {
  auto it = c.records.find(name);
  return it == c.records.end() ? 0 : it->second.size();
}

struct AppendCheck {
  std::uint64_t lost = 0;
  std::uint64_t twice = 0;      // in more than one place or more than once
  std::uint64_t elsewhere = 0;  // once, but in the other area
  std::uint64_t garbled = 0;    // an entry of this writer that is not the line it wrote
  std::uint64_t unknown = 0;    // an entry of this writer that it never reported done
};

AppendCheck CheckAppends(const std::array<ReadCatalogue, 2>& areas, const AppenderTally& tally,
                         bool locked) {
  AppendCheck check;
  const char kind = locked ? 'L' : 'U';
  for (std::uint32_t id = 0; id < tally.done; ++id) {
    const std::string name = Name(kind, id);
    const std::string expected = EntryLine(name, std::string(locked ? "gesperrt" : "ungesperrt") +
                                                     " hochgeladen, Nummer " + std::to_string(id));
    std::size_t found = 0;
    int found_in = -1;
    for (int a = 0; a < 2; ++a) {
      auto it = areas[static_cast<std::size_t>(a)].entries.find(name);
      if (it == areas[static_cast<std::size_t>(a)].entries.end()) continue;
      for (const CatalogueEntry& e : it->second) {
        ++found;
        found_in = a;
        if (e.lines.size() != 1 || e.lines[0] != expected) ++check.garbled;
      }
    }
    if (found == 0) ++check.lost;
    if (found > 1) ++check.twice;
    if (found == 1 && found_in != tally.area[id]) ++check.elsewhere;
  }
  for (const ReadCatalogue& c : areas) {
    for (const auto& [name, list] : c.entries) {
      if (name.size() == 12 && name[0] == kind && name.ends_with(".ZIP") &&
          std::strtoul(name.c_str() + 1, nullptr, 10) >= tally.done) {
        check.unknown += list.size();
      }
    }
  }
  return check;
}

struct IncrementCheck {
  std::uint64_t counted = 0;        // the rise of the counters over all records
  std::uint64_t lost = 0;           // increments done that no counter shows
  std::uint64_t extra = 0;          // rises no increment made
  std::uint64_t records_wrong = 0;  // records missing or found more than once
};

IncrementCheck CheckIncrements(const std::array<ReadCatalogue, 2>& areas,
                               const IncrementerTally& tally, bool locked) {
  IncrementCheck check;
  for (std::uint32_t i = 0; i < tally.done.size(); ++i) {
    const std::string name = Name(locked ? 'K' : 'N', i);
    const ReadCatalogue& home = areas[i % 2];
    const ReadCatalogue& other = areas[1 - i % 2];
    if (RecordsOf(home, name) != 1 || RecordsOf(other, name) != 0) {
      ++check.records_wrong;
      check.lost += tally.done[i];
      continue;
    }
    const std::int64_t got = home.records.at(name).front();
    const auto done = static_cast<std::int64_t>(tally.done[i]);
    if (got > 0) check.counted += static_cast<std::uint64_t>(got);
    if (got < done) check.lost += static_cast<std::uint64_t>(done - got);
    if (got > done) check.extra += static_cast<std::uint64_t>(got - done);
  }
  return check;
}

struct OwnCheck {
  std::uint64_t present = 0;
  std::uint64_t deleted = 0;
  std::uint64_t in_both = 0;          // the file in both areas
  std::uint64_t entry_not_once = 0;   // where the file is: not exactly one entry
  std::uint64_t entry_elsewhere = 0;  // an entry where the file is not (or any, once deleted)
  std::uint64_t record_not_once = 0;
  std::uint64_t record_elsewhere = 0;
  std::uint64_t counter_changed = 0;
  std::uint64_t text_wrong = 0;   // not the description last set
  std::uint64_t files_wrong = 0;  // files with any of the above
  std::vector<std::string> examples;
  bool ok() const {
    return in_both + entry_not_once + entry_elsewhere + record_not_once + record_elsewhere +
               counter_changed + text_wrong ==
           0;
  }
};

OwnCheck CheckOwnFiles(const Layout& layout, const std::array<ReadCatalogue, 2>& areas,
                       const DorventaTally& tally) {
  OwnCheck check;
  bool wrong = false;
  auto example = [&](const std::string& what) {
    wrong = true;
    if (check.examples.size() < 5) check.examples.push_back(what);
  };
  for (const OwnFile& f : tally.files) {
    if (wrong) ++check.files_wrong;
    wrong = false;
    std::array<bool, 2> here{};
    for (std::size_t a = 0; a < 2; ++a) here[a] = Exists(layout.area[a] + "/" + f.name);
    if (here[0] && here[1]) {
      ++check.in_both;
      example(f.name + " is in both areas");
      continue;
    }
    const int at = here[0] ? 0 : (here[1] ? 1 : -1);
    if (at < 0)
      ++check.deleted;
    else
      ++check.present;
    for (int a = 0; a < 2; ++a) {
      const ReadCatalogue& c = areas[static_cast<std::size_t>(a)];
      const std::size_t entries = EntriesOf(c, f.name);
      const std::size_t records = RecordsOf(c, f.name);
      const std::string area = "area" + std::to_string(a + 1);
      if (a == at) {
        if (entries != 1) {
          ++check.entry_not_once;
          example(f.name + ": " + std::to_string(entries) + " entries in " + area +
                  ", where the file is");
        }
        if (records != 1) {
          ++check.record_not_once;
          example(f.name + ": " + std::to_string(records) + " records in " + area +
                  ", where the file is");
        } else if (c.records.at(f.name).front() != f.counter) {
          ++check.counter_changed;
          example(f.name + ": counter " + std::to_string(c.records.at(f.name).front()) + ", not " +
                  std::to_string(f.counter));
        }
        if (entries == 1 && f.text_known) {
          std::vector<std::string> expected{EntryLine(f.name, f.text.front())};
          for (std::size_t l = 1; l < f.text.size(); ++l)
            expected.push_back(std::string(kPrefix) + f.text[l]);
          if (c.entries.at(f.name).front().lines != expected) {
            ++check.text_wrong;
            example(f.name + ": description '" + c.entries.at(f.name).front().lines.front() +
                    "' is not the one set");
          }
        }
      } else {
        if (entries != 0) {
          ++check.entry_elsewhere;
          example(f.name + ": " + std::to_string(entries) + " entries in " + area +
                  (at < 0 ? ", file deleted" : ", file not there"));
        }
        if (records != 0) {
          ++check.record_elsewhere;
          example(f.name + ": " + std::to_string(records) + " records in " + area +
                  (at < 0 ? ", file deleted" : ", file not there"));
        }
      }
    }
  }
  if (wrong) ++check.files_wrong;
  return check;
}

/// Dorventa's own hidden files and FILESNEW.* left in an area.
std::vector<std::string> Leftovers(const std::string& dir) {
  std::vector<std::string> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(".dorventa-") || name.starts_with("FILESNEW.")) found.push_back(name);
  }
  return found;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

std::string Ms(Clock::duration d) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", Seconds(d) * 1000);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = ParseOptions(argc, argv);
  if (::access(o.cli.c_str(), X_OK) != 0) SetupFailed(o.cli, errno);
  std::signal(SIGPIPE, SIG_IGN);

  const Clock::time_point set_up_start = Clock::now();
  const Layout layout = SetUp(o);
  {
    const CliRun config =
        RunCli(o.cli,
               {"--settings", layout.settings, "config", "set", "--longdesc", "|", "--spaces", "31",
                "--dir1", layout.area[0], "--dir2", layout.area[1]},
               nullptr, layout.root + "/config.err");
    if (config.status != 0) {
      std::fprintf(stderr, "board_stress: dorventa-cli config set: status %d: %s\n", config.status,
                   config.err.c_str());
      return 3;
    }
  }
  const double set_up_seconds = Seconds(Clock::now() - set_up_start);

  std::vector<DorventaTally> dorventas(static_cast<std::size_t>(o.dorventas));
  for (int d = 1; d <= o.dorventas; ++d) {
    DorventaTally& t = dorventas[static_cast<std::size_t>(d - 1)];
    t.number = d;
    for (std::uint32_t i = 0; i < o.files; ++i) {
      const std::string name = OwnName(d, i);
      t.files.push_back({name, FirstCounter(i), FirstDescription(name, i), true});
    }
  }
  AppenderTally unlocked_appends, locked_appends;
  IncrementerTally locked_increments, unlocked_increments;

  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.seconds));
  std::vector<std::thread> players;
  players.emplace_back(Append, std::cref(layout), false, o.rate, o.seed * 7 + 1, deadline,
                       std::ref(unlocked_appends));
  players.emplace_back(Append, std::cref(layout), true, o.rate, o.seed * 7 + 2, deadline,
                       std::ref(locked_appends));
  players.emplace_back(Increment, std::cref(layout), true, o.counters, o.rate, o.seed * 7 + 3,
                       deadline, std::ref(locked_increments));
  players.emplace_back(Increment, std::cref(layout), false, o.counters, o.rate, o.seed * 7 + 4,
                       deadline, std::ref(unlocked_increments));
  for (std::size_t d = 0; d < dorventas.size(); ++d) {
    players.emplace_back(Drive, std::cref(o), std::cref(layout), o.seed * 7 + 5 + d, deadline,
                         std::ref(dorventas[d]));
  }
  for (std::thread& t : players) t.join();
  const double ran = Seconds(Clock::now() - start);

  const std::array<ReadCatalogue, 2> areas{ReadArea(layout, 0), ReadArea(layout, 1)};
  const AppendCheck unlocked_append_check = CheckAppends(areas, unlocked_appends, false);
  const AppendCheck locked_append_check = CheckAppends(areas, locked_appends, true);
  const IncrementCheck locked_increment_check = CheckIncrements(areas, locked_increments, true);
  const IncrementCheck unlocked_increment_check =
      CheckIncrements(areas, unlocked_increments, false);

  std::printf(
      "board_stress: %.1f s (%.1f s with the last commands), %d dorventa-cli, writers %s,\n"
      "  %u entries per area, %u own files per dorventa-cli, %u counters per incrementer, set up "
      "in %.1f s\n"
      "  in %s\n\n",
      o.seconds, ran, o.dorventas,
      o.rate > 0 ? ("paced to " + std::to_string(static_cast<long>(o.rate)) + "/s each").c_str()
                 : "at full speed",
      o.entries, o.files, o.counters, set_up_seconds, layout.root.c_str());
  std::printf("%-30s %10s %8s %7s %8s %9s %12s\n", "writer", "done", "lost", "twice", "garbled",
              "reopened", "longest wait");
  auto append_row = [](const char* label, const AppenderTally& t, const AppendCheck& c,
                       bool locked) {
    std::printf("%-30s %10u %8llu %7llu %8llu %9s %12s\n", label, t.done,
                static_cast<unsigned long long>(c.lost), static_cast<unsigned long long>(c.twice),
                static_cast<unsigned long long>(c.garbled + c.unknown),
                locked ? std::to_string(t.open.reopened).c_str() : "-",
                locked ? Ms(t.open.longest_wait).c_str() : "-");
  };
  auto increment_row = [](const char* label, const IncrementerTally& t, const IncrementCheck& c,
                          bool locked) {
    std::printf("%-30s %10llu %8llu %7s %8s %9s %12s\n", label,
                static_cast<unsigned long long>(t.total), static_cast<unsigned long long>(c.lost),
                "-", "-", locked ? std::to_string(t.open.reopened).c_str() : "-",
                locked ? Ms(t.open.longest_wait).c_str() : "-");
  };
  append_row("unlocked appends (O_APPEND)", unlocked_appends, unlocked_append_check, false);
  append_row("locked appends", locked_appends, locked_append_check, true);
  increment_row("locked increments", locked_increments, locked_increment_check, true);
  increment_row("unlocked increments", unlocked_increments, unlocked_increment_check, false);

  bool lost = false;
  std::vector<std::string> notes;
  auto note = [&](bool fault, const std::string& what) {
    notes.push_back(std::string(fault ? "LOST: " : "note: ") + what);
    lost = lost || fault;
  };
  if (unlocked_append_check.lost + unlocked_append_check.twice + unlocked_append_check.garbled +
          unlocked_append_check.unknown + unlocked_append_check.elsewhere >
      0) {
    note(!o.allow_unlocked_appends ||
             unlocked_append_check.garbled + unlocked_append_check.unknown > 0,
         "unlocked appends: " + std::to_string(unlocked_append_check.lost) + " lost, " +
             std::to_string(unlocked_append_check.twice) + " more than once, " +
             std::to_string(unlocked_append_check.elsewhere) + " in the other area, " +
             std::to_string(unlocked_append_check.garbled + unlocked_append_check.unknown) +
             " garbled");
  }
  if (locked_append_check.lost + locked_append_check.twice + locked_append_check.garbled +
          locked_append_check.unknown + locked_append_check.elsewhere >
      0) {
    note(true, "locked appends: " + std::to_string(locked_append_check.lost) + " lost, " +
                   std::to_string(locked_append_check.twice) + " more than once, " +
                   std::to_string(locked_append_check.elsewhere) + " in the other area, " +
                   std::to_string(locked_append_check.garbled + locked_append_check.unknown) +
                   " garbled");
  }
  if (locked_increment_check.lost + locked_increment_check.extra +
          locked_increment_check.records_wrong >
      0) {
    note(true,
         "locked increments: " + std::to_string(locked_increment_check.lost) + " lost, " +
             std::to_string(locked_increment_check.extra) + " counted that were never made, " +
             std::to_string(locked_increment_check.records_wrong) + " records missing or twice");
  }
  if (unlocked_increment_check.lost + unlocked_increment_check.extra +
          unlocked_increment_check.records_wrong >
      0) {
    note(!o.allow_unlocked_increments ||
             unlocked_increment_check.extra + unlocked_increment_check.records_wrong > 0,
         "unlocked increments: " + std::to_string(unlocked_increment_check.lost) + " lost, " +
             std::to_string(unlocked_increment_check.extra) + " counted that were never made, " +
             std::to_string(unlocked_increment_check.records_wrong) + " records missing or twice");
  }
  for (const auto* t : {&locked_increments, &unlocked_increments}) {
    if (t->not_found + t->failed > 0) {
      note(false, std::string(t == &locked_increments ? "locked" : "unlocked") +
                      " incrementer: " + std::to_string(t->not_found) + " records not found, " +
                      std::to_string(t->failed) + " writes failed");
    }
  }
  for (const auto* t : {&unlocked_appends, &locked_appends}) {
    if (t->failed > 0) {
      note(false, std::string(t == &locked_appends ? "locked" : "unlocked") +
                      " appender: " + std::to_string(t->failed) + " writes failed");
    }
  }

  std::printf("\n%-14s %8s %6s %7s %7s %7s %9s %9s %9s %11s %11s\n", "dorventa-cli", "commands",
              "exit 0", "exit 75", "other", "waited", "median", "slowest", "files ok",
              "entry wrong", "desc. wrong");
  for (const DorventaTally& t : dorventas) {
    const OwnCheck check = CheckOwnFiles(layout, areas, t);
    std::uint64_t commands = 0, other = 0;
    for (const auto& [kind, n] : t.commands) commands += n;
    for (const auto& [status, n] : t.statuses) {
      if (status != 0 && status != 75) other += n;
    }
    auto count = [&](int status) {
      auto it = t.statuses.find(status);
      return static_cast<unsigned long long>(it == t.statuses.end() ? 0 : it->second);
    };
    const std::uint64_t entry_wrong = check.in_both + check.entry_not_once + check.entry_elsewhere;
    std::printf(
        "%-14d %8llu %6llu %7llu %7llu %7llu %6.0f ms %6.0f ms %9s %11llu %11llu\n", t.number,
        static_cast<unsigned long long>(commands), count(0), count(75),
        static_cast<unsigned long long>(other), static_cast<unsigned long long>(t.waits),
        Percentile(t.seconds, 0.5) * 1000, Percentile(t.seconds, 1.0) * 1000,
        (std::to_string(t.files.size() - check.files_wrong) + "/" + std::to_string(t.files.size()))
            .c_str(),
        static_cast<unsigned long long>(entry_wrong),
        static_cast<unsigned long long>(check.text_wrong));
    std::string kinds;
    for (const auto& [kind, n] : t.commands)
      kinds += (kinds.empty() ? "" : ", ") + kind + " " + std::to_string(n);
    notes.push_back("dorventa-cli " + std::to_string(t.number) + ": " + kinds + "; " +
                    std::to_string(check.present) + " files left, " +
                    std::to_string(check.deleted) + " deleted");
    if (!check.ok()) {
      note(true, "dorventa-cli " + std::to_string(t.number) +
                     "'s files: " + std::to_string(check.in_both) + " in both areas, " +
                     std::to_string(check.entry_not_once) +
                     " without exactly one entry where the file is, " +
                     std::to_string(check.entry_elsewhere) + " with an entry where it is not, " +
                     std::to_string(check.record_not_once) + " without exactly one record, " +
                     std::to_string(check.record_elsewhere) + " with a record where it is not, " +
                     std::to_string(check.counter_changed) + " counters changed, " +
                     std::to_string(check.text_wrong) + " descriptions not the one set");
      for (const std::string& e : check.examples) notes.push_back("  e.g. " + e);
    }
    for (const std::string& f : t.failures)
      note(false, "dorventa-cli " + std::to_string(t.number) + " " + f);
  }

  for (int a = 0; a < 2; ++a) {
    const ReadCatalogue& c = areas[static_cast<std::size_t>(a)];
    const std::string area = "area" + std::to_string(a + 1);
    if (c.without_crlf + c.stray + c.fragment > 0) {
      note(true, area + ": " + std::to_string(c.without_crlf) + " lines without CR LF, " +
                     std::to_string(c.stray) + " indented lines without an entry, " +
                     std::to_string(c.fragment) + " bytes behind the last whole record");
    }
    const std::vector<std::string> left = Leftovers(layout.area[static_cast<std::size_t>(a)]);
    if (!left.empty()) {
      std::string names;
      for (const std::string& n : left) names += " " + n;
      note(false, area + ": left behind:" + names);
    }
  }

  std::printf("\n");
  for (const std::string& n : notes) std::printf("%s\n", n.c_str());
  const bool unlocked_lost = unlocked_append_check.lost + unlocked_increment_check.lost > 0;
  std::printf("\nboard_stress: %s\n", lost            ? "writes were lost or misplaced"
                                      : unlocked_lost ? "nothing lost but unlocked writes (allowed)"
                                                      : "nothing lost");
  std::fflush(stdout);

  if (!o.keep) {
    std::error_code error;
    std::filesystem::remove_all(layout.root, error);
  }
  if (o.report_only) return 0;
  return lost ? 1 : 0;
}

// Kills dorventa-cli with SIGKILL at random moments while it removes a file's
// entry from a large FILES.BBS and FILES.RDC (delete) or moves a file with its
// entries to another area (move). After each kill it checks that every
// catalogue is whole, its old or its new content and never a mix; that no
// partial file stands under a real name (the file is whole or absent in each
// directory) and the file is in one directory at least; that no temporary list
// (FILESNEW.*) was written; and that the next command works beside whatever
// hidden file of the program's own the kill left (exit 0).
//
//   crash_kill --cli PATH [--list-mb N] [--runs N] [--seed N] [--work DIR]
//
// Prints the numbers of runs, kills and failures; exits 1 when anything failed.

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/process.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// --------------------------------------------------------------------------
// Files

// A file mapped read-only; absent when the file does not exist.
class Mapped {
 public:
  static std::optional<Mapped> Open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      return std::nullopt;
    }
    Mapped m;
    m.size_ = static_cast<std::size_t>(st.st_size);
    if (m.size_ > 0) {
      void* addr = ::mmap(nullptr, m.size_, PROT_READ, MAP_PRIVATE, fd, 0);
      if (addr == MAP_FAILED) {
        ::close(fd);
        throw std::runtime_error("cannot map " + path);
      }
      m.addr_ = static_cast<const char*>(addr);
    }
    ::close(fd);
    return m;
  }
  Mapped(Mapped&& other) noexcept
      : addr_(std::exchange(other.addr_, nullptr)), size_(other.size_) {}
  Mapped& operator=(Mapped&&) = delete;
  ~Mapped() {
    if (addr_ != nullptr) ::munmap(const_cast<char*>(addr_), size_);
  }
  std::string_view view() const { return {addr_ == nullptr ? "" : addr_, size_}; }

 private:
  Mapped() = default;
  const char* addr_ = nullptr;
  std::size_t size_ = 0;
};

void WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void CopyFile(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

// --------------------------------------------------------------------------
// Expected contents, as pieces of the pristine lists

using Pieces = std::vector<std::string_view>;

std::size_t Total(const Pieces& pieces) {
  std::size_t total = 0;
  for (std::string_view p : pieces) total += p.size();
  return total;
}

// True when `bytes` is the start of the pieces' concatenation (or all of it).
bool IsPrefixOf(std::string_view bytes, const Pieces& pieces) {
  for (std::string_view p : pieces) {
    if (bytes.empty()) return true;
    std::size_t n = std::min(bytes.size(), p.size());
    if (std::memcmp(bytes.data(), p.data(), n) != 0) return false;
    bytes.remove_prefix(n);
  }
  return bytes.empty();
}

bool Equals(std::string_view bytes, const Pieces& pieces) {
  return bytes.size() == Total(pieces) && IsPrefixOf(bytes, pieces);
}

// A list that a command was to take from `before` to `after` is whole: the one
// or the other, never a mix or a part.
bool Whole(const Pieces& before, const Pieces& after, const std::optional<Mapped>& list) {
  const std::string_view now = list ? list->view() : std::string_view();
  return Equals(now, before) || Equals(now, after);
}

// The names in `dir` that only the program's work in progress leaves: its own
// hidden files, and temporary lists.
std::vector<std::string> WorkFiles(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name.starts_with(".dorventa-") || name == "FILESNEW.BBS" || name == "FILESNEW.RDC") {
      names.emplace_back(name);
    }
  }
  ::closedir(d);
  return names;
}

bool HasHiddenFile(const std::string& dir) {
  for (const std::string& name : WorkFiles(dir)) {
    if (name.starts_with(".dorventa-")) return true;
  }
  return false;
}

// --------------------------------------------------------------------------
// The file areas

struct Entry {
  std::string name;
  std::size_t begin = 0, end = 0;  // the entry's lines in the pristine FILES.BBS
  std::size_t record = 0;          // the record's offset in the pristine FILES.RDC
};

std::string RecordFor(const std::string& name, std::int32_t count) {
  std::string record(name);
  record.resize(12, '\0');
  auto value = static_cast<std::uint32_t>(count);
  for (int i = 0; i < 4; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
  return record;
}

struct Areas {
  std::string work, pristine, source, target, settings;
  std::vector<Entry> entries;
  std::string target_bbs =
      "TARGET.ZIP    A file of the target area\r\n | with a long description\r\n";
  std::string target_rdc = RecordFor("TARGET.ZIP", 77);
};

// Builds a source FILES.BBS of about `bytes` bytes: entries of one to three
// lines, now and then a line that belongs to no entry, and a record per entry.
void Generate(Areas& areas, std::size_t bytes, std::mt19937_64& random) {
  std::string bbs;
  std::string rdc;
  bbs.reserve(bytes + 4096);
  bbs += "==== Crash test area ====\r\n";
  for (std::uint32_t i = 0; bbs.size() < bytes; ++i) {
    if (i % 1000 == 999) bbs += "---- section " + std::to_string(i / 1000) + " ----\r\n";
    char name[16];
    std::snprintf(name, sizeof name, "F%07" PRIu32 ".ZIP", i);
    Entry entry{name, bbs.size(), 0, rdc.size()};
    bbs += entry.name + "  Description of file " + std::to_string(i) +
           ", with some words to give the line a usual length\r\n";
    for (std::uint64_t k = random() % 3; k > 0; --k) {
      bbs += " | continued description line " + std::to_string(k) + " of file " +
             std::to_string(i) + "\r\n";
    }
    entry.end = bbs.size();
    rdc += RecordFor(entry.name, static_cast<std::int32_t>(random() % 100000));
    areas.entries.push_back(entry);
  }
  WriteFile(areas.pristine + "/FILES.BBS", bbs);
  WriteFile(areas.pristine + "/FILES.RDC", rdc);
}

std::string FileContent(const std::string& name) {
  std::string content;
  for (int i = 0; i < 256; ++i)
    content += "content of " + name + " line " + std::to_string(i) + "\n";
  return content;
}

// Puts both areas back to their pristine state, with the given files present.
void Restore(const Areas& areas, const std::vector<const Entry*>& files) {
  for (const std::string& dir : {areas.source, areas.target}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  CopyFile(areas.pristine + "/FILES.BBS", areas.source + "/FILES.BBS");
  CopyFile(areas.pristine + "/FILES.RDC", areas.source + "/FILES.RDC");
  WriteFile(areas.target + "/FILES.BBS", areas.target_bbs);
  WriteFile(areas.target + "/FILES.RDC", areas.target_rdc);
  for (const Entry* entry : files)
    WriteFile(areas.source + "/" + entry->name, FileContent(entry->name));
}

// --------------------------------------------------------------------------
// Running the program

struct Child {
  pid_t pid = -1;
};

// Starts the program with standard output and standard error in the log.
Child Start(const std::vector<std::string>& args, const std::string& log) {
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw std::runtime_error("cannot write " + log);
  Child child;
  try {
    child.pid = dorventa::testing::StartProgram(args, out, out);
  } catch (...) {
    ::close(out);
    throw;
  }
  ::close(out);
  return child;
}

// Waits for the child; the exit status, or -signal when a signal ended it.
int Wait(Child child) {
  const dorventa::testing::ProgramEnd end = dorventa::testing::WaitProgram(child.pid);
  return end.exited ? end.status : -end.status;
}

int Run(const std::vector<std::string>& args, const std::string& log) {
  return Wait(Start(args, log));
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Watches a directory for names created in it. The kernel queues every
// creation, so a hidden file that lives for a moment only is seen all the
// same, however late the watcher gets to look.
class CreationWatch {
 public:
  explicit CreationWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0 || ::inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
      throw std::runtime_error("cannot watch " + dir + ": " + std::strerror(errno));
    }
  }
  ~CreationWatch() { ::close(fd_); }
  CreationWatch(const CreationWatch&) = delete;
  CreationWatch& operator=(const CreationWatch&) = delete;

  // Reads the creations queued so far; true when a hidden file of the
  // program's own was among them.
  bool HiddenCreated() {
    alignas(struct inotify_event) char buffer[64 * 1024];
    bool hidden = false;
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return hidden;  // EAGAIN: nothing more queued
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
        if (event->len > 0 && std::string_view(event->name).starts_with(".dorventa-"))
          hidden = true;
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      }
    }
  }
  // Waits at most `ms` milliseconds for the next creation.
  void AwaitCreation(int ms) {
    struct pollfd p {
      fd_, POLLIN, 0
    };
    ::poll(&p, 1, ms);
  }

 private:
  int fd_;
};

// Waits until a hidden file of the program's own has been created in the
// watched directory, as the command starts preparing its changes, or the
// child ends. True when one was created while the child ran.
bool AwaitRewrite(Child child, CreationWatch& watch) {
  for (;;) {
    if (watch.HiddenCreated()) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == child.pid) {
      // The child has ended (Wait() collects it): what it created is queued.
      return watch.HiddenCreated();
    }
    watch.AwaitCreation(1);
  }
}

enum class Command { kDelete, kMove };

std::vector<std::string> CommandLine(const std::string& cli, const Areas& areas, Command command,
                                     const std::string& name) {
  if (command == Command::kDelete) {
    return {cli,          "--settings", areas.settings, "delete",
            areas.source, name,         "--yes",        "--permanently"};
  }
  return {cli, "--settings", areas.settings, "move", name, areas.source, areas.target};
}

// --------------------------------------------------------------------------
// Checks

struct Counts {
  int runs = 0;
  int kills = 0;
  int completed = 0;
  int old_lists = 0;      // kills that left every catalogue as it was
  int new_lists = 0;      // kills that left every catalogue as after the command
  int hidden_left = 0;    // kills that left a hidden file of our own
  int next_commands = 0;  // next commands run beside such a file
  int failures = 0;
};

class Checker {
 public:
  Checker(const Areas& areas, Counts& counts) : areas_(areas), counts_(counts) {}

  void Fail(const std::string& what) {
    ++counts_.failures;
    std::cerr << "FAILURE (run " << run_ << "): " << what << std::endl;
  }
  void Expect(bool ok, const std::string& what) {
    if (!ok) Fail(what);
  }
  void set_run(int run) { run_ = run; }

  // The state after `command` on `victim` was killed (or ran to its end).
  void AfterKill(Command command, const Entry& victim, bool completed) {
    auto pristine_bbs = Mapped::Open(areas_.pristine + "/FILES.BBS");
    auto pristine_rdc = Mapped::Open(areas_.pristine + "/FILES.RDC");
    const std::string_view bbs = pristine_bbs->view();
    const std::string_view rdc = pristine_rdc->view();
    const std::string_view entry = bbs.substr(victim.begin, victim.end - victim.begin);
    const std::string_view record = rdc.substr(victim.record, 16);

    const Pieces bbs_before{bbs};
    const Pieces bbs_after{bbs.substr(0, victim.begin), bbs.substr(victim.end)};
    const Pieces rdc_before{rdc};
    const Pieces rdc_after{rdc.substr(0, victim.record), rdc.substr(victim.record + 16)};

    auto source_bbs = Mapped::Open(areas_.source + "/FILES.BBS");
    auto source_rdc = Mapped::Open(areas_.source + "/FILES.RDC");
    Expect(Whole(bbs_before, bbs_after, source_bbs),
           "source FILES.BBS is neither the old nor the new list");
    Expect(Whole(rdc_before, rdc_after, source_rdc),
           "source FILES.RDC is neither the old nor the new list");
    bool all_old = source_bbs && Equals(source_bbs->view(), bbs_before) && source_rdc &&
                   Equals(source_rdc->view(), rdc_before);
    bool all_new = source_bbs && Equals(source_bbs->view(), bbs_after) && source_rdc &&
                   Equals(source_rdc->view(), rdc_after);

    const std::string content = FileContent(victim.name);
    auto source_file = Mapped::Open(areas_.source + "/" + victim.name);
    if (source_file) Expect(source_file->view() == content, "the source file changed");

    if (command == Command::kMove) {
      const Pieces tbbs_before{areas_.target_bbs};
      const Pieces tbbs_after{areas_.target_bbs, entry};
      const Pieces trdc_before{areas_.target_rdc};
      const Pieces trdc_after{areas_.target_rdc, record};
      auto target_bbs = Mapped::Open(areas_.target + "/FILES.BBS");
      auto target_rdc = Mapped::Open(areas_.target + "/FILES.RDC");
      Expect(Whole(tbbs_before, tbbs_after, target_bbs),
             "target FILES.BBS is neither the old nor the new list");
      Expect(Whole(trdc_before, trdc_after, target_rdc),
             "target FILES.RDC is neither the old nor the new list");
      // The moved entry and record: whole in the source list, or whole in the target's.
      const bool entry_in_source = source_bbs && Equals(source_bbs->view(), bbs_before);
      const bool entry_in_target = target_bbs && Equals(target_bbs->view(), tbbs_after);
      Expect(entry_in_source || entry_in_target, "the moved entry is in neither list");
      const bool record_in_source = source_rdc && Equals(source_rdc->view(), rdc_before);
      const bool record_in_target = target_rdc && Equals(target_rdc->view(), trdc_after);
      Expect(record_in_source || record_in_target, "the moved record is in neither list");
      all_old = all_old && target_bbs && Equals(target_bbs->view(), tbbs_before) && target_rdc &&
                Equals(target_rdc->view(), trdc_before);
      all_new = all_new && entry_in_target && record_in_target;

      // Under its real name the file is whole or absent, and it is somewhere.
      auto target_file = Mapped::Open(areas_.target + "/" + victim.name);
      Expect(!target_file || target_file->view() == content,
             "a partial file under the real name in the target");
      Expect(source_file || target_file, "the file is in neither directory");
      if (completed) {
        Expect(!source_file && target_file, "a completed move did not move the file");
        Expect(entry_in_target, "completed: target FILES.BBS");
        Expect(record_in_target, "completed: target FILES.RDC");
      }
      for (const std::string& name : WorkFiles(areas_.target)) {
        Expect(name.starts_with(".dorventa-"), "a temporary list " + name + " in the target");
        Expect(!completed, "completed: " + name + " stayed in the target");
      }
    }
    if (completed) {
      Expect(source_bbs && Equals(source_bbs->view(), bbs_after), "completed: source FILES.BBS");
      Expect(source_rdc && Equals(source_rdc->view(), rdc_after), "completed: source FILES.RDC");
    }
    for (const std::string& name : WorkFiles(areas_.source)) {
      Expect(name.starts_with(".dorventa-"), "a temporary list " + name + " in the source");
      Expect(!completed, "completed: " + name + " stayed in the source");
    }
    if (!completed) {
      if (all_old) ++counts_.old_lists;
      if (all_new) ++counts_.new_lists;
      if (HasHiddenFile(areas_.source) || HasHiddenFile(areas_.target)) ++counts_.hidden_left;
    }
  }

  // The next command deletes another file of the source area: whatever hidden
  // file the kill left there must not stop it.
  void NextCommand(const std::string& cli, const Entry& other, const std::string& log) {
    const bool beside_hidden = HasHiddenFile(areas_.source);
    const int status = Run(CommandLine(cli, areas_, Command::kDelete, other.name), log);
    if (beside_hidden) ++counts_.next_commands;
    Expect(status == 0, "next command exited with " + std::to_string(status) + ", not 0" +
                            (beside_hidden ? " beside a hidden file" : ""));
    Expect(!Exists(areas_.source + "/" + other.name), "next command left the file it deleted");
  }

 private:
  const Areas& areas_;
  Counts& counts_;
  int run_ = 0;
};

struct Options {
  std::string cli;
  std::size_t list_mb = 100;
  int runs = 300;
  std::uint64_t seed = 0;
  std::string work;
};

Options Parse(int argc, char** argv) {
  Options options;
  options.seed = static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::runtime_error("missing value for " + arg);
      return argv[++i];
    };
    if (arg == "--cli") {
      options.cli = value();
    } else if (arg == "--list-mb") {
      options.list_mb = std::stoul(value());
    } else if (arg == "--runs") {
      options.runs = std::stoi(value());
    } else if (arg == "--seed") {
      options.seed = std::stoull(value());
    } else if (arg == "--work") {
      options.work = value();
    } else {
      throw std::runtime_error("unknown argument " + arg);
    }
  }
  if (options.cli.empty())
    throw std::runtime_error(
        "usage: crash_kill --cli PATH [--list-mb N] [--runs N] [--seed N] [--work DIR]");
  return options;
}

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

int Main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  std::mt19937_64 random(options.seed);

  std::string base = options.work;
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = (tmp != nullptr && tmp[0] != '\0') ? tmp : "/tmp";
  }
  std::string pattern = base + "/dorventa-crash-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("cannot create a directory in " + base);

  Areas areas;
  areas.work = pattern;
  areas.pristine = areas.work + "/pristine";
  areas.source = areas.work + "/source";
  areas.target = areas.work + "/target";
  areas.settings = areas.work + "/settings.ini";
  fs::create_directories(areas.pristine);
  const std::string log = areas.work + "/cli.log";

  Counts counts;
  Checker checker(areas, counts);
  int status = 0;
  try {
    Generate(areas, options.list_mb * 1024 * 1024, random);
    if (Run({options.cli, "--settings", areas.settings, "config", "set", "--longdesc", "|",
             "--spaces", "1", "--dir1", "/", "--dir2", "/"},
            log) != 0) {
      throw std::runtime_error("cannot store the settings");
    }
    const Entry& other = areas.entries.front();
    auto pick = [&]() -> const Entry& {
      return areas.entries[1 + random() % (areas.entries.size() - 1)];
    };

    // Uninterrupted runs tell how long each command takes and how long its
    // changes take (from the first hidden file on), and that it does its work.
    double duration[2] = {0, 0};
    double rewriting[2] = {0, 0};
    for (Command command : {Command::kDelete, Command::kMove}) {
      const Entry& victim = pick();
      Restore(areas, {&victim, &other});
      const auto start = Clock::now();
      CreationWatch watch(areas.source);
      Child child = Start(CommandLine(options.cli, areas, command, victim.name), log);
      const bool rewrote = AwaitRewrite(child, watch);
      const auto rewrite_start = Clock::now();
      int rc = Wait(child);
      const auto end = Clock::now();
      duration[command == Command::kMove] = Seconds(end - start);
      rewriting[command == Command::kMove] = Seconds(end - rewrite_start);
      checker.Expect(rewrote, "no hidden file was seen during an uninterrupted run");
      checker.Expect(rc == 0, "an uninterrupted run exited with " + std::to_string(rc));
      checker.AfterKill(command, victim, true);
    }
    std::cout << "list: " << Mapped::Open(areas.pristine + "/FILES.BBS")->view().size()
              << " bytes FILES.BBS, " << Mapped::Open(areas.pristine + "/FILES.RDC")->view().size()
              << " bytes FILES.RDC, " << areas.entries.size() << " entries; uninterrupted delete "
              << duration[0] << " s (" << rewriting[0] << " s rewriting), move " << duration[1]
              << " s (" << rewriting[1] << " s rewriting); seed " << options.seed << std::endl;

    for (int run = 1; run <= options.runs; ++run) {
      checker.set_run(run);
      const Command command = run % 2 == 0 ? Command::kMove : Command::kDelete;
      const Entry& victim = pick();
      Restore(areas, {&victim, &other});
      // Every other pair of runs kills at a moment of the whole command; the
      // others wait for the first hidden file and kill while the changes are made.
      const bool during_rewrite = (run / 2) % 2 == 1;
      const std::size_t index = command == Command::kMove ? 1 : 0;
      std::uniform_real_distribution<double> moment(
          0.0, during_rewrite ? rewriting[index] : duration[index]);
      const double delay = moment(random);
      CreationWatch watch(areas.source);
      Child child = Start(CommandLine(options.cli, areas, command, victim.name), log);
      if (!during_rewrite || AwaitRewrite(child, watch)) {
        std::this_thread::sleep_for(std::chrono::duration<double>(delay));
      }
      ::kill(child.pid, SIGKILL);
      const int rc = Wait(child);
      ++counts.runs;
      const bool completed = rc >= 0;
      if (completed) {
        ++counts.completed;
        checker.Expect(rc == 0, "a run that was not killed exited with " + std::to_string(rc));
      } else {
        ++counts.kills;
      }
      checker.AfterKill(command, victim, completed);
      checker.NextCommand(options.cli, other, log);
      if (run % 25 == 0) {
        std::cout << "  " << run << " runs, " << counts.failures << " failures" << std::endl;
      }
    }
  } catch (const std::exception& e) {
    std::cerr << "crash_kill: " << e.what() << std::endl;
    status = 2;
  }
  std::cout << "runs: " << counts.runs << ", killed: " << counts.kills
            << ", ran to the end: " << counts.completed
            << "; killed with every catalogue old: " << counts.old_lists
            << ", every catalogue new: " << counts.new_lists
            << ", a hidden file left: " << counts.hidden_left
            << ", next command run beside one: " << counts.next_commands
            << ", failures: " << counts.failures << std::endl;
  std::error_code ignored;
  fs::remove_all(areas.work, ignored);
  if (status != 0) return status;
  return counts.failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::cerr << "crash_kill: " << e.what() << std::endl;
    return 2;
  }
}

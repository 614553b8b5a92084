/*
 * Takes a set of busy files, each created exclusively with this process's id in it, and gives them
 * up again. TakeSemaphores creates them one after another, waiting on those that exist, and hands
 * them to a SemaphoreHold, whose Release removes them. The file system's count of holds lets a
 * nested call succeed without creating anything. SemaphoreOwner and RemoveStale settle whether an
 * existing file was left by a process that is gone.
 */
#include "platform/semaphores.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "platform/io_error.h"

namespace dorventa::platform {

namespace {

std::string ThisHost() {
  char name[256] = {};
  // One byte is held back so that the zeroed array still ends the string when the name fills the
  // rest.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The first bytes of a busy file; empty when it cannot be read.
std::string ReadHead(FileSystem& fs, const std::string& path) {
  OpenResult opened = fs.OpenForReading(path);
  if (!opened.ok()) return {};
  std::string head(128, '\0');
  try {
    head.resize(opened.file.Read(head.data(), head.size()));
  } catch (const IoError&) {
    return {};
  }
  return head;
}

bool ProcessGone(long pid) {
  // Signal 0 only tests for the process. EPERM means that it exists, and an unknown owner (0)
  // never counts as gone.
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

// Removes a busy file whose process is gone. It is first put aside under a
// name of its own and looked at again there: another program that found it
// stale too may have removed it and made its own meanwhile, which goes back.
bool RemoveStale(FileSystem& fs, const std::string& path, long owner, const std::string& host) {
  const std::string aside = path + ".stale-" + std::to_string(::getpid());
  try {
    fs.Rename(path, aside);
  } catch (const IoError&) {
    return false;
  }
  if (SemaphoreOwner(ReadHead(fs, aside), host) != owner) {
    if (fs.RenameNoReplace(aside, path) != 0) fs.TryRemove(aside);
    return false;
  }
  fs.TryRemove(aside);
  return true;
}

}  // namespace

SemaphoreHold::SemaphoreHold(FileSystem& fs, std::vector<std::string> made)
    : fs_(&fs), made_(std::move(made)) {
  // Counted even when `made` is empty, as for a nested hold, so that each Release has one increase
  // to take back.
  fs_->ChangeSemaphoreHolds(1);
}

// The source is left without a file system, which makes its Release do nothing; the count drops
// once per hold.
SemaphoreHold::SemaphoreHold(SemaphoreHold&& other) noexcept
    : fs_(std::exchange(other.fs_, nullptr)), made_(std::move(other.made_)) {}

SemaphoreHold& SemaphoreHold::operator=(SemaphoreHold&& other) noexcept {
  if (this != &other) {
    Release();
    fs_ = std::exchange(other.fs_, nullptr);
    made_ = std::move(other.made_);
  }
  return *this;
}

void SemaphoreHold::Release() noexcept {
  if (fs_ == nullptr) return;
  for (auto it = made_.rbegin(); it != made_.rend(); ++it) fs_->TryRemove(*it);
  made_.clear();
  fs_->ChangeSemaphoreHolds(-1);
  fs_ = nullptr;
}

TakenSemaphores TakeSemaphores(FileSystem& fs) {
  TakenSemaphores taken;
  std::vector<std::string> paths = fs.semaphores();
  if (paths.empty()) return taken;
  // One command calling another already holds them.
  if (fs.ChangeSemaphoreHolds(0) > 0) {
    taken.hold = SemaphoreHold(fs, {});
    return taken;
  }
  // A common order keeps two programs with the same files from each holding one and waiting for
  // the other's. Duplicates must go, or the second creation would meet our own file and wait for
  // it.
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  const std::string host = ThisHost();
  const std::string content = std::to_string(::getpid()) + "\n";
  // One deadline covers all the files together, not each of them.
  const auto deadline = std::chrono::steady_clock::now() + fs.lock_wait();
  std::vector<std::string> made;
  auto fail = [&](int error, const std::string& path, long holder) {
    for (auto it = made.rbegin(); it != made.rend(); ++it) fs.TryRemove(*it);
    taken.error = error;
    taken.path = path;
    taken.holder = holder;
    // Moved explicitly, since `taken` is captured by reference and its hold cannot be copied.
    return std::move(taken);
  };
  for (const std::string& path : paths) {
    bool told = false;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
      OpenResult created = fs.CreateExclusive(path);
      if (created.ok()) {
        // Recorded before the write, so that `fail` also removes a file whose content could not be
        // written.
        made.push_back(path);
        try {
          created.file.Write(content.data(), content.size());
          created.file.Close();
        } catch (const IoError& e) {
          return fail(e.error_number(), path, 0);
        }
        break;
      }
      if (created.error != EEXIST) return fail(created.error, path, 0);
      const long owner = SemaphoreOwner(ReadHead(fs, path), host);
      if (ProcessGone(owner) && RemoveStale(fs, path, owner, host)) {
        fs.TellStaleSemaphore(path, owner);
        continue;
      }
      // Tested only after an attempt, so even a wait of zero tries to create the file once.
      if (std::chrono::steady_clock::now() >= deadline) return fail(kErrorBusy, path, owner);
      // The pauses run 1, 2, 4, 8, then 10 ms. The observer is told before the first and before
      // each of 10 ms, and may call the wait off.
      if (!told || pause >= std::chrono::milliseconds(10)) {
        told = true;
        if (!fs.KeepWaiting(path)) return fail(ECANCELED, path, owner);
      }
      std::this_thread::sleep_for(pause);
      pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
  }
  taken.hold = SemaphoreHold(fs, std::move(made));
  return taken;
}

std::vector<std::string> SplitSemaphoreList(std::string_view list) {
  std::vector<std::string> paths;
  while (!list.empty()) {
    const std::size_t colon = list.find(':');
    const std::string_view part = list.substr(0, colon);
    // Empty parts are dropped: "/a::/b:" gives "/a" and "/b".
    if (!part.empty()) paths.emplace_back(part);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return paths;
}

long SemaphoreOwner(std::string_view content, std::string_view this_host) {
  std::size_t at = content.find_first_not_of(" \t");
  if (at == std::string_view::npos) return 0;
  long pid = 0;
  std::size_t digits = 0;
  for (; at < content.size() && content[at] >= '0' && content[at] <= '9'; ++at, ++digits) {
    // Nine digits fit even a 32-bit long, so the sum below cannot overflow; a tenth makes the
    // owner unknown.
    if (digits == 9) return 0;  // more than a process id has
    pid = pid * 10 + (content[at] - '0');
  }
  if (digits == 0 || pid <= 0) return 0;
  // What follows the number on its line: nothing, or the host's name.
  const std::size_t end = content.find_first_of("\r\n", at);
  std::string_view rest =
      content.substr(at, end == std::string_view::npos ? content.size() - at : end - at);
  const std::size_t first = rest.find_first_not_of(" \t");
  if (first == std::string_view::npos) return pid;
  if (first == 0) return 0;  // "123abc" is no process id
  rest = rest.substr(first);
  rest = rest.substr(0, rest.find_last_not_of(" \t") + 1);
  // With "412 alpha" the owner is 412 on host "alpha" and 0 elsewhere, because another host's
  // process id cannot be tested here.
  return rest == this_host ? pid : 0;
}

}  // namespace dorventa::platform

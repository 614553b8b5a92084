#include "catalog/locks.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string_view>
#include <utility>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "platform/paths.h"

namespace dorventa::catalog {

namespace {

// A board holds its lock for a moment: a read waits a second at most, and then
// reads all the same; a change waits as long as the file layer says.
constexpr std::chrono::milliseconds kReadWait{1000};

platform::LockedCatalogue Lock(platform::FileSystem& fs, const std::string& path, bool exclusive) {
  return exclusive ? fs.LockCatalogue(path, true)
                   : fs.LockCatalogueWithin(path, false, std::min(kReadWait, fs.lock_wait()));
}

}  // namespace

AreaLocks LockAreaCatalogues(platform::FileSystem& fs, const std::string& dir, bool exclusive) {
  AreaLocks locks;
  if (exclusive) {
    platform::TakenSemaphores taken = platform::TakeSemaphores(fs);
    if (taken.error != 0) {
      locks.error = taken.error;
      locks.path = std::move(taken.path);
      locks.holder = taken.holder;
      return locks;
    }
    locks.semaphores = std::move(taken.hold);
  }
  std::vector<std::string> paths;
  for (std::string_view name : {kFilesBbs, kFilesRdc})
    paths.push_back(platform::JoinPath(dir, name));
  std::sort(paths.begin(), paths.end());
  for (std::string& path : paths) {
    platform::LockedCatalogue locked = Lock(fs, path, exclusive);
    if (locked.error == ENOENT) {
      // Not under its upper-case name: under its lower-case one, as on many
      // Linux boards. A list in mixed case is read without a lock.
      const std::size_t slash = path.rfind('/');
      std::transform(path.begin() + static_cast<std::ptrdiff_t>(slash + 1), path.end(),
                     path.begin() + static_cast<std::ptrdiff_t>(slash + 1), [](char c) {
                       return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
                     });
      locked = Lock(fs, path, exclusive);
      if (locked.error == ENOENT) continue;  // nothing under either name
    }
    if (locked.error != 0) {
      locks.error = locked.error;
      locks.path = path;
      locks.holder = locked.holder;
      return locks;
    }
    if (locked.lock.held()) locks.held.push_back(std::move(locked.lock));
  }
  return locks;
}

}  // namespace dorventa::catalog

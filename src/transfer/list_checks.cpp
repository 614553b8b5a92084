#include "transfer/list_checks.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>

#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/messages.h"
#include "catalog/name_test.h"
#include "catalog/replace.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/semaphores.h"
#include "transfer/transaction.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

bool IsOwnList(std::string_view name) {
  const std::string folded = catalog::FoldName(name);
  return folded == catalog::kFilesBbs || folded == catalog::kFilesRdc ||
         folded == catalog::kFilesNewBbs || folded == catalog::kFilesNewRdc;
}

std::optional<Refusal> CheckList(platform::FileSystem& fs, const std::string& dir,
                                 std::string_view canonical, bool change, bool may_create,
                                 ListState& state) {
  catalog::CataloguePath found = catalog::FindCatalogue(fs, dir, canonical);
  state.path = found.path;
  state.dir = dir;
  state.canonical = canonical;
  state.change = change;
  const std::string name(canonical);
  if (!found.found) {
    if (found.search_error != 0) {
      return Refusal{messages::ListCannotBeOpened(name), dir, found.search_error};
    }
    if (may_create) return std::nullopt;
    return Refusal{messages::ListCannotBeOpened(name), found.path, ENOENT};
  }
  int error = 0;
  std::optional<platform::FileStatus> status = fs.Stat(found.path, &error);
  if (!status) return Refusal{messages::ListCannotBeOpened(name), found.path, error};
  if (!status->is_regular) {
    return Refusal{messages::ListNotAFile(name), found.path,
                   status->is_directory ? EISDIR : EINVAL};
  }
  if (change && status->read_only) return Refusal{messages::ListReadOnly(name), found.path, EACCES};
  platform::OpenResult opened =
      change ? fs.OpenExisting(found.path) : fs.OpenForReading(found.path);
  if (!opened.ok()) return Refusal{messages::ListCannotBeOpened(name), found.path, opened.error};
  if (change) {
    // Looked at once the list is open: what was opened is what is written.
    try {
      catalog::RequireOwnList(fs, dir, found.path, opened.file);
    } catch (const platform::IoError& e) {
      const int cause = e.error_number();
      const std::string line = cause == ELOOP   ? messages::ListLinkOutside(name)
                               : cause == EPERM ? messages::ListLinkForeign(name)
                                                : messages::ListCannotBeOpened(name);
      return Refusal{line, found.path, cause};
    }
  }
  state.exists = true;
  state.file = std::move(opened.file);
  return std::nullopt;
}

std::optional<Refusal> TakeSemaphores(platform::FileSystem& fs, ListLocks& locks) {
  platform::TakenSemaphores taken = platform::TakeSemaphores(fs);
  if (taken.error == 0) {
    locks.semaphores = std::move(taken.hold);
    return std::nullopt;
  }
  if (taken.error == ECANCELED) throw platform::Stopped("wait", taken.path);
  const std::string name = taken.path.substr(taken.path.rfind('/') + 1);
  const std::string line = taken.error == platform::kErrorBusy
                               ? messages::SemaphoreBusy(name, taken.holder)
                               : messages::SemaphoreNotMade(name);
  return Refusal{line, taken.path, taken.error};
}

std::optional<Refusal> LockLists(platform::FileSystem& fs, std::vector<ListState*> lists,
                                 ListLocks& locks) {
  if (std::any_of(lists.begin(), lists.end(), [](const ListState* list) { return list->change; })) {
    if (auto refusal = TakeSemaphores(fs, locks)) return refusal;
  }
  std::erase_if(lists, [](const ListState* list) { return !list->file.is_open(); });
  std::sort(lists.begin(), lists.end(),
            [](const ListState* a, const ListState* b) { return a->path < b->path; });
  for (ListState* list : lists) {
    for (int attempt = 0;; ++attempt) {
      platform::LockedCatalogue locked = fs.LockCatalogue(list->path, list->change);
      if (locked.error == platform::kErrorStopped) {
        throw platform::Stopped("lock", list->path);  // called off: a stop
      }
      if (locked.error != 0) {
        const std::string line = locked.error == platform::kErrorBusy
                                     ? messages::ListBusy(list->canonical, locked.holder)
                                     : messages::ListCannotBeOpened(list->canonical);
        return Refusal{line, list->path, locked.error};
      }
      if (!locked.lock.held()) break;  // a file system without locks
      // The same file: the list lies in the same directory, so the inode tells
      // (a layer in between may show the device otherwise).
      const platform::FileStatus opened = list->file.Status();
      if (opened.inode == locked.status.inode) {
        locks.held.push_back(std::move(locked.lock));
        break;
      }
      // Replaced since it was opened: what is locked now is what is read.
      if (attempt == 10)
        return Refusal{messages::ListBusy(list->canonical, 0), list->path, platform::kErrorBusy};
      ListState again;
      if (auto refusal = CheckList(fs, list->dir, list->canonical, list->change, false, again))
        return refusal;
      *list = std::move(again);
    }
    if (list->change) {
      // The change is based on what the list holds now, and on nothing that a
      // writer appends meanwhile: that is carried over before the new list
      // takes its place.
      locks.bases.push_back(BasisOf(list->file, list->path));
      list->file.LimitReads(locks.bases.back().size);
    }
  }
  return std::nullopt;
}

const ListBasis* ListLocks::Find(const std::string& path) const {
  for (const ListBasis& basis : bases) {
    if (basis.path == path) return &basis;
  }
  return nullptr;
}

ListBasis BasisOf(platform::File& file, const std::string& path) {
  ListBasis basis;
  basis.path = path;
  const platform::FileStatus status = file.Status();
  basis.inode = status.inode;
  basis.size = status.size;
  basis.modified_ns = status.modify_time_ns;
  const std::uint64_t from = basis.size - std::min<std::uint64_t>(basis.size, kBasisTail);
  basis.tail.resize(static_cast<std::size_t>(basis.size - from));
  std::size_t got = 0;
  while (got < basis.tail.size()) {
    const std::size_t n = file.ReadAt(basis.tail.data() + got, basis.tail.size() - got, from + got);
    if (n == 0) break;
    got += n;
  }
  basis.tail.resize(got);
  return basis;
}

std::optional<Refusal> CheckLeftover(platform::FileSystem& fs, const std::string& dir,
                                     std::string_view canonical, bool rewrites) {
  catalog::CataloguePath found = rewrites ? catalog::FindCatalogue(fs, dir, canonical)
                                          : catalog::FindCatalogueByStat(fs, dir, canonical);
  if (!found.found) return std::nullopt;
  const std::string name(canonical);
  int error = 0;
  std::optional<platform::FileStatus> status = fs.LinkStatus(found.path, &error);
  if (!status) return std::nullopt;  // gone meanwhile
  if (status->is_regular && !status->is_link && status->size > 0) {
    return Refusal{messages::LeftoverList(name), found.path, platform::kErrorStaleTemporary};
  }
  if (!status->is_regular || status->is_link || status->read_only || status->links > 1) {
    if (!rewrites) return std::nullopt;
    return Refusal{messages::LeftoverList(name), found.path,
                   status->read_only ? EACCES : (status->links > 1 ? EMLINK : EINVAL)};
  }
  fs.Remove(found.path);
  return std::nullopt;
}

// Hidden files of ours that no running command can still be using: a crash
// or a kill left them. None of them is ever the only copy of anything (a
// catalogue is whole at every moment), so a command removes them from the
// directories it changes. One whose process is gone and whose lock nobody
// holds goes at once: a killed copy's file does not fill the disk that its
// retry needs. Where that cannot be told (another machine's, or a file system
// without locks), a file goes once it is old: a command's own hidden files are
// seconds old when it changes the areas, and a copy being written keeps
// changing. Finding them takes the directory's names, so only a command that
// reads them anyway looks: a copy, a delete or a move from there, one that
// rewrites a list there, or one that looks for a list in another case.
namespace {
constexpr std::int64_t kStaleAfterSeconds = 15 * 60;

}  // namespace

void RemoveStaleOwnFiles(platform::FileSystem& fs, const std::string& dir) {
  using LockState = platform::FileSystem::LockState;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  for (const std::string& name : catalog::OwnHiddenNamesAlreadyRead(fs, dir)) {
    const std::string path = platform::JoinPath(dir, name);
    std::optional<platform::FileStatus> status = fs.LinkStatus(path);
    if (!status || !status->is_regular || status->is_link) continue;
    const LockState lock = fs.ProbeLock(path);
    // A command that runs long (a large copy) holds its files: they are in use.
    if (lock == LockState::kHeld) continue;
    const bool abandoned = lock == LockState::kFree && catalog::OwnTemporaryOwnerGone(name);
    if (!abandoned && now - status->change_time < kStaleAfterSeconds) continue;
    fs.TryRemove(path);
  }
}

// The cause of an undo that failed goes into the error, so that the message
// says what stands where.
[[noreturn]] void RethrowAfterUndo(Transaction& transaction) {
  const std::string left = transaction.Rollback();
  if (left.empty()) throw;
  try {
    throw;
  } catch (const platform::IoError& e) {
    throw platform::IoError(e.kind(), e.operation() + "; not undone: " + left, e.path(),
                            e.error_number());
  }
}

}  // namespace dorventa::transfer

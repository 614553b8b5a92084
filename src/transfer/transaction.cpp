#include "transfer/transaction.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "catalog/replace.h"
#include "catalog/rewrite.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"

namespace dorventa::transfer {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string DirName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file system will not rename without replacing: the caller falls back.
bool Refused(int error) { return error == EINVAL || error == ENOSYS || error == ENOTSUP; }

// Copies the whole content of the file at `from` behind what `to` holds.
void CopyFileInto(platform::FileSystem& fs, const std::string& from, platform::File& to) {
  platform::OpenResult source = fs.OpenForReading(from);
  if (!source.ok()) throw platform::IoError("open", from, source.error);
  platform::CopyRest(source.file, to);
  source.file.Close();
}

}  // namespace

Transaction::~Transaction() {
  if (!finished_) Rollback();
}

void Transaction::Touch(const std::string& dir) {
  if (std::find(dirs_.begin(), dirs_.end(), dir) == dirs_.end()) dirs_.push_back(dir);
}

void Transaction::SyncDirectories() {
  for (const std::string& dir : dirs_) fs_.SyncDirectory(dir);
}

void Transaction::RemoveHidden() noexcept {
  held_.clear();
  for (const std::string& path : hidden_) fs_.TryRemove(path);
  hidden_.clear();
}

namespace {
// Descriptors a transaction keeps for its locks at most.
constexpr std::size_t kHeldAtMost = 32;
}  // namespace

void Transaction::Hold(platform::File file) {
  file.Lock();
  if (held_.size() >= kHeldAtMost) held_.erase(held_.begin());
  held_.push_back(std::move(file));
}

void Transaction::HoldPath(const std::string& path) {
  // Only a plain file is opened: a link would lock what it points to.
  std::optional<platform::FileStatus> status = fs_.LinkStatus(path);
  if (!status || !status->is_regular || status->is_link) return;
  platform::OpenResult opened = fs_.OpenForReading(path);
  if (opened.ok()) Hold(std::move(opened.file));
}

std::string Transaction::Prepare(const std::string& dir, std::string_view what,
                                 const std::function<void(platform::BufferedWriter&)>& fill) {
  platform::File file = catalog::CreateOwnTemporary(fs_, dir, what);
  const std::string path = file.path();
  hidden_.push_back(path);
  platform::BufferedWriter out(file);
  fill(out);
  out.Flush();
  file.Sync();
  Hold(std::move(file));
  if (progress_ != nullptr) progress_->Advance(out.written());
  platform::ThrowIfStopped(progress_, "write", path);
  return path;
}

std::string Transaction::PrepareCopy(const std::string& dir, std::string_view what,
                                     platform::File& source, bool flush,
                                     platform::Progress* progress) {
  platform::File file = catalog::CreateOwnTemporary(fs_, dir, what);
  const std::string path = file.path();
  hidden_.push_back(path);
  try {
    source.SeekTo(0);
    platform::CopyContents(fs_, source, file, flush, progress);
    if (flush) file.Sync();
    Hold(std::move(file));
  } catch (...) {
    // A copy that did not come through takes no room until the command ends.
    file = platform::File();
    fs_.TryRemove(path);
    hidden_.pop_back();
    throw;
  }
  return path;
}

bool Transaction::PlaceByRename(const std::string& from, const std::string& to) {
  const int error = fs_.RenameNoReplace(from, to);
  if (error == EXDEV || Refused(error)) return false;
  if (error != 0) throw platform::IoError("rename", to, error);
  steps_.push_back({"the file stands in " + DirName(to) + " only",
                    [this, from, to] { fs_.Rename(to, from); }});
  Touch(DirName(from));
  Touch(DirName(to));
  return true;
}

void Transaction::RenameWithin(const std::string& dir, const std::string& from,
                               const std::string& to, bool same_file) {
  if (same_file) {
    fs_.Rename(from, to);
  } else {
    int error = fs_.RenameNoReplace(from, to);
    if (Refused(error)) {
      error = fs_.Link(from, to);
      if (error != 0) throw platform::IoError("link", to, error);
      steps_.push_back({"the file has both names " + from + " and " + to, [this, to] {
                          if (!fs_.TryRemove(to)) throw platform::IoError("remove", to, EIO);
                        }});
      Touch(dir);
      RemoveLast(dir, from);
      return;
    }
    if (error != 0) throw platform::IoError("rename", to, error);
  }
  steps_.push_back({"the file is named " + to, [this, from, to] { fs_.Rename(to, from); }});
  Touch(dir);
}

void Transaction::PlaceCopy(const std::string& prepared, const std::string& to) {
  int error = fs_.RenameNoReplace(prepared, to);
  if (Refused(error)) {
    error = fs_.Link(prepared, to);
    if (error == 0) fs_.TryRemove(prepared);
  }
  if (error != 0) throw platform::IoError("rename", to, error);
  steps_.push_back({"the copy " + to + " stays",
                    [this, to] {
                      if (!fs_.TryRemove(to)) throw platform::IoError("remove", to, EIO);
                    }});
  Touch(DirName(to));
}

void Transaction::Append(const std::string& dir, const std::string& list, bool exists,
                         const std::string& prepared) {
  if (exists) {
    platform::File file = fs_.OpenExistingOrThrow(list);
    const std::uint64_t old_size = file.Size();
    steps_.push_back({list + " keeps the appended lines", [this, list, old_size] {
                        platform::File undo = fs_.OpenExistingOrThrow(list);
                        undo.Truncate(old_size);
                        undo.Sync();
                        undo.Close();
                      }});
    file.SeekToEnd();
    CopyFileInto(fs_, prepared, file);
    file.Sync();
    file.Close();
    return;
  }
  platform::OpenResult created = fs_.CreateExclusive(list);
  if (!created.ok()) throw platform::IoError("create", list, created.error);
  steps_.push_back({list + " stays", [this, list] {
                      if (!fs_.TryRemove(list)) throw platform::IoError("remove", list, EIO);
                    }});
  Touch(dir);
  CopyFileInto(fs_, prepared, created.file);
  created.file.Sync();
  created.file.Close();
}

void Transaction::Replace(const std::string& dir, const std::string& list,
                          const std::string& prepared, std::string_view in_place_temporary) {
  int error = 0;
  std::optional<platform::FileStatus> entry = fs_.LinkStatus(list, &error);
  if (!entry) throw platform::IoError("stat", list, error);
  std::optional<platform::FileStatus> target = entry;
  if (entry->is_link) {
    target = fs_.Stat(list, &error);
    if (!target) throw platform::IoError("stat", list, error);
  }
  if (!target->is_regular) throw platform::IoError("replace", list, target->is_directory ? EISDIR : EINVAL);
  if (target->read_only) throw platform::IoError("replace", list, EACCES);
  const bool foreign = target->uid != ::geteuid() || target->gid != ::getegid();
  const bool in_place = entry->is_link || target->links > 1 || (foreign && ::geteuid() != 0);

  if (!in_place) {
    {
      platform::File file = fs_.OpenExistingOrThrow(prepared);
      file.SetMode(target->mode & 07777);
      if (foreign) file.SetOwner(target->uid, target->gid);
      file.Close();
    }
    // The old list stays reachable under a hidden name until the end: a second
    // name for it where the file system has links, else a copy.
    std::string backup = catalog::CreateOwnTemporary(fs_, dir, BaseName(list) + ".old").path();
    hidden_.push_back(backup);
    fs_.TryRemove(backup);
    if (fs_.Link(list, backup) == 0) {
      HoldPath(backup);
    } else {
      platform::OpenResult old = fs_.OpenForReading(list);
      if (!old.ok()) throw platform::IoError("open", list, old.error);
      backup = PrepareCopy(dir, BaseName(list) + ".old", old.file, true);
    }
    fs_.Rename(prepared, list);
    steps_.push_back({list + " holds the new list", [this, backup, list] { fs_.Rename(backup, list); }});
    Touch(dir);
    return;
  }

  // In place: the old content is kept in a hidden copy for undoing; the list is
  // rewritten through the temporary list, as another program may rely on its
  // file itself.
  platform::OpenResult old = fs_.OpenForReading(list);
  if (!old.ok()) throw platform::IoError("open", list, old.error);
  const std::string backup = PrepareCopy(dir, BaseName(list) + ".old", old.file, true);
  old.file.Close();
  const std::string temporary_path = platform::JoinPath(dir, in_place_temporary);
  platform::OpenResult temporary = fs_.CreateTemporary(temporary_path);
  if (!temporary.ok()) throw platform::IoError("create", temporary_path, temporary.error);
  platform::OpenResult opened = fs_.OpenExisting(list);
  if (!opened.ok()) {
    temporary.file.Close();
    fs_.TryRemove(temporary_path);
    throw platform::IoError("open", list, opened.error);
  }
  platform::File catalogue = std::move(opened.file);
  // Once the old list is back in the catalogue, the temporary list holds only
  // the new one, which is not wanted any more.
  steps_.push_back({list + " holds the new list", [this, backup, list, temporary_path] {
                      platform::File undo = fs_.OpenExistingOrThrow(list);
                      undo.Truncate(0);
                      undo.SeekTo(0);
                      CopyFileInto(fs_, backup, undo);
                      undo.Sync();
                      undo.Close();
                      fs_.TryRemove(temporary_path);
                    }});
  catalog::RewriteThroughTemporary(fs_, dir, catalogue, temporary.file,
                                   [&](platform::BufferedWriter& out) {
                                     platform::OpenResult source = fs_.OpenForReading(prepared);
                                     if (!source.ok()) throw platform::IoError("open", prepared, source.error);
                                     platform::CopyRest(source.file, out);
                                     return true;
                                   });
}

void Transaction::RemoveLast(const std::string& dir, const std::string& path) {
  last_removal_ = {dir, path};
}

void Transaction::Hide(const std::string& dir, const std::string& path) {
  std::string hidden;
  {
    platform::File placeholder = catalog::CreateOwnTemporary(fs_, dir, "gone");
    hidden = placeholder.path();
    placeholder.Close();
  }
  try {
    fs_.Rename(path, hidden);
  } catch (...) {
    fs_.TryRemove(hidden);
    throw;
  }
  hidden_away_.push_back(hidden);
  HoldPath(hidden);
  steps_.push_back({path + " stands as " + hidden, [this, path, hidden] {
                      fs_.Rename(hidden, path);
                      hidden_away_.erase(std::find(hidden_away_.begin(), hidden_away_.end(), hidden));
                    }});
  Touch(dir);
}

void Transaction::Commit() {
  // Every step is flushed while it can still be taken back: a failure here
  // leaves the caller to roll back.
  SyncDirectories();
  if (last_removal_) fs_.Remove(last_removal_->second);
  finished_ = true;
  steps_.clear();
  RemoveHidden();
  held_.clear();
  // The files taken out are gone for good once their directories are flushed.
  // One that cannot be removed stays hidden; the next command removes it.
  for (const std::string& path : hidden_away_) fs_.TryRemove(path);
  if (!hidden_away_.empty()) {
    hidden_away_.clear();
    try {
      SyncDirectories();
    } catch (const platform::IoError&) {
    }
  }
  // The command is done. The removal is flushed as well as the disk allows; if
  // it is not, a crash can bring the removed file back beside its lists, an
  // extra copy, never a missing one.
  if (last_removal_) {
    try {
      fs_.SyncDirectory(last_removal_->first);
    } catch (const platform::IoError&) {
    }
  }
}

std::string Transaction::Rollback() noexcept {
  finished_ = true;
  std::string left;
  for (auto step = steps_.rbegin(); step != steps_.rend(); ++step) {
    try {
      step->undo();
    } catch (...) {
      if (!left.empty()) left += "; ";
      left += step->description;
    }
  }
  steps_.clear();
  RemoveHidden();
  try {
    SyncDirectories();
  } catch (...) {
    // The undoing is done; only its flush failed.
  }
  return left;
}

}  // namespace dorventa::transfer

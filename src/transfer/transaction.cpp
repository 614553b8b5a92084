#include "transfer/transaction.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/name_test.h"
#include "catalog/replace.h"
#include "catalog/rewrite.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "platform/replacement.h"
#include "transfer/trash.h"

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

// `count` bytes of an open file from `offset`, fewer at its end (below).

// The file system will not rename without replacing: the caller falls back.
bool Refused(int error) {
  return error == EINVAL || error == ENOSYS || error == ENOTSUP;
}

// The file system has no hard links either (FAT, many network shares), or
// will not let this user link the file.
bool NoLinks(int error) {
  return error == EPERM || error == ENOSYS || error == ENOTSUP;
}

// The last way to rename without replacing, where the file system has neither
// a rename that refuses to replace nor hard links: a look whether `to` is
// taken, then a plain rename. An error number, or 0.
int RenameIfFree(platform::FileSystem& fs, const std::string& from, const std::string& to) {
  int error = 0;
  if (fs.LinkStatus(to, &error)) return EEXIST;
  if (error != ENOENT) return error;
  fs.Rename(from, to);
  return 0;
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
  for (Hidden& hidden : hidden_) {
    fs_.TryRemove(hidden.path);
    hidden.file.reset();
  }
  hidden_.clear();
}

Transaction::Hidden& Transaction::Own(const std::string& path) {
  for (Hidden& hidden : hidden_) {
    if (hidden.path == path) return hidden;
  }
  throw platform::IoError("open", path, ENOENT);
}

platform::File& Transaction::OwnFile(const std::string& path) {
  Hidden& hidden = Own(path);
  if (!hidden.file) throw platform::IoError("open", path, EBADF);
  hidden.file->SeekTo(0);
  return *hidden.file;
}

void Transaction::RequireOwn(const std::string& path) {
  catalog::RequireSameFile(fs_, path, Own(path).identity);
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
                                 const std::function<void(platform::BufferedWriter&)>& fill,
                                 bool flush) {
  auto file = std::make_shared<platform::File>(catalog::CreateOwnTemporary(fs_, dir, what));
  const std::string path = file->path();
  hidden_.push_back({path, {}, file});
  hidden_.back().identity = file->Status();
  platform::BufferedWriter out(*file);
  fill(out);
  out.Flush();
  if (flush) file->Sync();
  // Read back, set a mode on and renamed from here on: through a description
  // of its own, as some FUSE file systems read back only through such.
  file->ReopenForReading();
  file->Lock();
  if (progress_ != nullptr) progress_->Advance(out.written());
  platform::ThrowIfStopped(progress_, "write", path);
  return path;
}

std::string Transaction::PrepareCopy(const std::string& dir, std::string_view what,
                                     platform::File& source, bool flush,
                                     platform::Progress* progress) {
  return CopyToHidden(dir, what, source, flush, progress, false);
}

std::string Transaction::CopyToHidden(const std::string& dir, std::string_view what,
                                      platform::File& source, bool flush,
                                      platform::Progress* progress, bool keep_open) {
  platform::File file = catalog::CreateOwnTemporary(fs_, dir, what);
  const std::string path = file.path();
  hidden_.push_back({path, {}, nullptr});
  try {
    hidden_.back().identity = file.Status();
    notes_.CopySource(path, source.path());
    source.SeekTo(0);
    platform::CopyContents(fs_, source, file, flush, progress);
    if (flush) file.Sync();
    if (keep_open) {
      file.ReopenForReading();
      file.Lock();
      hidden_.back().file = std::make_shared<platform::File>(std::move(file));
    } else {
      Hold(std::move(file));
    }
  } catch (...) {
    // A copy that did not come through takes no room until the command ends.
    file = platform::File();
    fs_.TryRemove(path);
    hidden_.pop_back();
    throw;
  }
  return path;
}

bool Transaction::PlaceByRename(const std::string& from, const std::string& to,
                                const platform::FileStatus& opened) {
  catalog::RequireSameFile(fs_, from, opened);
  // Where the file system will not rename without replacing, the file is
  // copied: that way needs neither links nor a look before the rename.
  const int error = fs_.RenameNoReplace(from, to);
  if (error == EXDEV || Refused(error)) return false;
  if (error != 0) throw platform::IoError("rename", to, error);
  steps_.push_back(
      {"the file stands in " + DirName(to) + " only", [this, from, to] { fs_.Rename(to, from); }});
  Touch(DirName(from));
  Touch(DirName(to));
  // Swapped between the look and the rename: the step above takes it back.
  const platform::FileStatus placed = catalog::RequireSameFile(fs_, to, opened);
  notes_.Moved(from, to, &placed);
  return true;
}

void Transaction::RenameWithin(const std::string& dir, const std::string& from,
                               const std::string& to, bool same_file) {
  notes_.Moved(from, to);
  if (same_file) {
    fs_.Rename(from, to);
  } else {
    int error = fs_.RenameNoReplace(from, to);
    if (Refused(error)) {
      error = fs_.Link(from, to);
      if (error == 0) {
        steps_.push_back({"the file has both names " + from + " and " + to, [this, to] {
                            if (!fs_.TryRemove(to)) throw platform::IoError("remove", to, EIO);
                          }});
        Touch(dir);
        RemoveLast(dir, from);
        return;
      }
      if (!NoLinks(error)) throw platform::IoError("link", to, error);
      error = RenameIfFree(fs_, from, to);
    }
    if (error != 0) throw platform::IoError("rename", to, error);
  }
  steps_.push_back({"the file is named " + to, [this, from, to] { fs_.Rename(to, from); }});
  Touch(dir);
}

void Transaction::PlaceCopy(const std::string& prepared, const std::string& to) {
  RequireOwn(prepared);
  int error = fs_.RenameNoReplace(prepared, to);
  if (Refused(error)) {
    error = fs_.Link(prepared, to);
    if (error == 0) {
      fs_.TryRemove(prepared);
    } else if (NoLinks(error)) {
      error = RenameIfFree(fs_, prepared, to);
    }
  }
  if (error != 0) throw platform::IoError("rename", to, error);
  steps_.push_back({"the copy " + to + " stays", [this, to] {
                      if (!fs_.TryRemove(to)) throw platform::IoError("remove", to, EIO);
                    }});
  Touch(DirName(to));
  // Swapped between the look and the rename: the step above takes it away again.
  catalog::RequireSameFile(fs_, to, Own(prepared).identity);
  notes_.Copied(prepared, to);
}

bool Transaction::AppendInPlace(const std::string& dir, const std::string& list,
                                const std::string& prepared) {
  platform::File file = OpenOwnList(dir, list);
  // Every write lands at the end, also beside a writer that takes no lock.
  file.AppendOnly();
  const std::uint64_t old_size = file.Size();
  // Taking it back removes only the lines written here: what another program
  // appended behind them stays.
  auto ours = std::make_shared<std::pair<std::uint64_t, std::uint64_t>>(old_size, old_size);
  steps_.push_back({list + " keeps the appended lines", [this, dir, list, ours] {
                      platform::File undo = OpenOwnList(dir, list);
                      catalog::RemoveBytes(undo, ours->first, ours->second);
                      undo.Sync();
                      undo.Close();
                    }});
  file.SeekToEnd();
  platform::File& lines = OwnFile(prepared);
  const std::uint64_t length = lines.Size() - lines.Position();
  try {
    platform::CopyRest(lines, file);
    // Where the lines landed: at the end as it was when they were written,
    // which a writer beside may have moved since the size was taken.
    ours->second = file.Position();
    ours->first = std::max(old_size, ours->second - std::min(length, ours->second));
  } catch (const platform::IoError& error) {
    if (file.RefusedToGrow(error, old_size)) {
      steps_.pop_back();
      return false;
    }
    try {
      ours->second = std::max(old_size, file.Position());
    } catch (const platform::IoError&) {
      ours->second = std::numeric_limits<std::uint64_t>::max();
    }
    throw;
  }
  file.Sync();
  file.Close();
  if (notes_.active()) notes_.Appended(list, ours->first, Content(OwnFile(prepared)));
  return true;
}

void Transaction::Append(const std::string& dir, const std::string& list, bool exists,
                         const std::string& prepared) {
  if (exists) {
    if (AppendInPlace(dir, list, prepared)) return;
    // The list is replaced by its old content and the new lines instead, as a
    // rewrite replaces it, written in one go.
    const std::string whole = Prepare(dir, BaseName(list), [&](platform::BufferedWriter& out) {
      platform::File old = OpenOwnList(dir, list);
      platform::CopyRest(old, out);
      old.Close();
      platform::CopyRest(OwnFile(prepared), out);
    });
    const bool counters = catalog::FoldName(BaseName(list)) == catalog::kFilesRdc;
    Replace(dir, list, whole, counters ? catalog::kFilesNewRdc : catalog::kFilesNewBbs);
    return;
  }
  platform::OpenResult created = fs_.CreateExclusive(list);
  if (!created.ok())
    throw platform::IoError(platform::ErrorKind::kCreate, "create", list, created.error);
  steps_.push_back({list + " stays", [this, list] {
                      if (!fs_.TryRemove(list)) throw platform::IoError("remove", list, EIO);
                    }});
  Touch(dir);
  platform::CopyRest(OwnFile(prepared), created.file);
  created.file.Sync();
  created.file.Close();
  if (notes_.active()) notes_.Replaced(list, false, {}, Content(OwnFile(prepared)));
}

namespace {

// The list's own entry and the file it names, for a list that may be
// replaced: a plain file that is not read-only, through a link only as
// catalog::CheckListLink allows.
std::pair<platform::FileStatus, platform::FileStatus> ReplaceableList(platform::FileSystem& fs,
                                                                      const std::string& dir,
                                                                      const std::string& list) {
  int error = 0;
  std::optional<platform::FileStatus> entry = fs.LinkStatus(list, &error);
  if (!entry) throw platform::IoError("stat", list, error);
  std::optional<platform::FileStatus> target = entry;
  if (entry->is_link) {
    target = fs.Stat(list, &error);
    if (!target) throw platform::IoError("stat", list, error);
  }
  if (!target->is_regular)
    throw platform::IoError("replace", list, target->is_directory ? EISDIR : EINVAL);
  if (target->read_only) throw platform::IoError("replace", list, EACCES);
  if (entry->is_link) {
    switch (catalog::CheckListLink(fs, dir, list)) {
      case catalog::ListLink::kOutside:
        throw platform::IoError("replace", list, ELOOP);
      case catalog::ListLink::kForeign:
        throw platform::IoError("replace", list, EPERM);
      case catalog::ListLink::kNone:
      case catalog::ListLink::kInArea:
        break;
    }
  }
  return {*entry, *target};
}

}  // namespace

void Transaction::Replace(const std::string& dir, const std::string& list,
                          const std::string& prepared, std::string_view in_place_temporary) {
  const auto [entry_status, target_status] = ReplaceableList(fs_, dir, list);
  const platform::FileStatus* const entry = &entry_status;
  const platform::FileStatus* const target = &target_status;
  const bool foreign = platform::OwnedByOther(*target);
  const bool in_place = platform::ReplacedInPlace(*entry, *target);

  if (!in_place) {
    // Through the descriptor: the name may hold a link by now.
    platform::File& file = OwnFile(prepared);
    file.SetMode(target->mode & 07777);
    if (foreign) file.SetOwner(target->uid, target->gid);
    // The old list stays reachable under a hidden name until the end: a second
    // name for it where the file system has links, else a copy.
    std::string backup = catalog::CreateOwnTemporary(fs_, dir, BaseName(list) + ".old").path();
    hidden_.push_back({backup, *entry, nullptr});
    fs_.TryRemove(backup);
    // A second name of the list, which the command holds locked already: in
    // use while the command runs without a lock of its own.
    const bool linked = fs_.Link(list, backup) == 0;
    if (!linked) {
      platform::OpenResult old = fs_.OpenForReadingNoFollow(list);
      if (!old.ok()) throw platform::IoError("open", list, old.error);
      backup = PrepareCopy(dir, BaseName(list) + ".old", old.file, true);
    }
    const bool counters = in_place_temporary == catalog::kFilesNewRdc;
    CarryOver(list, prepared, counters);
    RequireOwn(prepared);
    const platform::FileStatus placed = OwnFile(prepared).Status();
    if (notes_.active()) {
      // The old list as far as the new one holds it: what a board appends from
      // here on comes over after the rename and is no change of ours.
      platform::OpenResult old = fs_.OpenForReadingNoFollow(backup);
      if (!old.ok()) throw platform::IoError("open", backup, old.error);
      auto carried = std::find_if(carried_.begin(), carried_.end(),
                                  [&](const Carried& c) { return c.list == list; });
      const std::uint64_t held = carried != carried_.end() ? carried->size : old.file.Size();
      notes_.Replaced(list, old.file, held, OwnFile(prepared));
    }
    fs_.Rename(prepared, list);
    steps_.push_back({list + " holds the new list", [this, backup, list, placed] {
                        RequireOwn(backup);
                        CarryBack(list, placed, backup);
                        fs_.Rename(backup, list);
                      }});
    Touch(dir);
    // Swapped between the look and the rename: the step above takes it back.
    catalog::RequireSameFile(fs_, list, Own(prepared).identity);
    if (linked) LookOnceMore(dir, list, backup);
    return;
  }

  // In place: the old content is kept in a hidden copy for undoing; the list is
  // rewritten through the temporary list, as another program may rely on its
  // file itself. The list is opened once, and only read and written once it
  // is known to be the area's own.
  platform::File catalogue = OpenOwnList(dir, list);
  const std::string backup =
      CopyToHidden(dir, BaseName(list) + ".old", catalogue, true, nullptr, true);
  const std::string temporary_path = platform::JoinPath(dir, in_place_temporary);
  platform::OpenResult temporary = fs_.CreateTemporary(temporary_path);
  if (!temporary.ok())
    throw platform::IoError(platform::ErrorKind::kCreate, "create", temporary_path,
                            temporary.error);
  // Once the old list is back in the catalogue, the temporary list holds only
  // the new one, which is not wanted any more.
  steps_.push_back({list + " holds the new list", [this, backup, dir, list, temporary_path] {
                      platform::File undo = OpenOwnList(dir, list);
                      undo.Truncate(0);
                      undo.SeekTo(0);
                      platform::CopyRest(OwnFile(backup), undo);
                      undo.Sync();
                      undo.Close();
                      fs_.TryRemove(temporary_path);
                    }});
  if (notes_.active()) {
    platform::File& old_list = OwnFile(backup);
    notes_.Replaced(list, old_list, old_list.Size(), OwnFile(prepared));
  }
  catalog::RewriteThroughTemporary(fs_, dir, catalogue, temporary.file,
                                   [&](platform::BufferedWriter& out) {
                                     platform::CopyRest(OwnFile(prepared), out);
                                     return true;
                                   });
}

namespace {

// `count` bytes of an open file from `offset`, fewer at its end.
// The first counter of each record key among the first `size` bytes of a
// FILES.RDC.
std::map<std::string, std::int32_t> FirstCounters(platform::File& rdc, std::uint64_t size) {
  std::map<std::string, std::int32_t> counters;
  std::vector<char> block(catalog::kRecordSize * 4096);
  for (std::uint64_t at = 0; at + catalog::kRecordSize <= size;) {
    const std::uint64_t want = std::min<std::uint64_t>(
        block.size(), (size - at) / catalog::kRecordSize * catalog::kRecordSize);
    const std::size_t got = rdc.ReadAt(block.data(), static_cast<std::size_t>(want), at);
    if (got < catalog::kRecordSize) break;
    for (std::size_t i = 0; i + catalog::kRecordSize <= got; i += catalog::kRecordSize) {
      const catalog::RDCRecord record = catalog::RDCRecord::Decode(block.data() + i);
      counters.emplace(std::string(record.FileName.data(), catalog::kKeySize), record.ReqDLCnt);
    }
    at += got / catalog::kRecordSize * catalog::kRecordSize;
  }
  return counters;
}

// Raises each counter of `rdc` that `old` holds higher, the first record of
// each key: a board that takes no lock raised it in the old list meanwhile.
// Boards only ever raise a counter.
void RaiseToOld(platform::File& old, std::uint64_t old_size, platform::File& rdc) {
  const std::map<std::string, std::int32_t> counters = FirstCounters(old, old_size);
  std::set<std::string> done;
  const std::uint64_t size = rdc.Size();
  char bytes[catalog::kRecordSize];
  for (std::uint64_t at = 0; at + catalog::kRecordSize <= size; at += catalog::kRecordSize) {
    if (rdc.ReadAt(bytes, sizeof bytes, at) != sizeof bytes) break;
    catalog::RDCRecord record = catalog::RDCRecord::Decode(bytes);
    const std::string key(record.FileName.data(), catalog::kKeySize);
    auto it = counters.find(key);
    if (it == counters.end() || !done.insert(key).second || it->second <= record.ReqDLCnt) continue;
    record.ReqDLCnt = it->second;
    const auto encoded = record.Encode();
    rdc.WriteAt(encoded.data(), encoded.size(), at);
  }
}

}  // namespace

void Transaction::CarryOver(const std::string& list, const std::string& prepared, bool counters) {
  const ListBasis* found = lists_ != nullptr ? lists_->Find(list) : nullptr;
  if (found == nullptr) return;
  ListBasis basis = *found;
  for (int round = 0; round < 8; ++round) {
    int error = 0;
    std::optional<platform::FileStatus> now = fs_.Stat(list, &error);
    if (!now) throw platform::IoError("stat", list, error);
    if (now->inode != basis.inode || now->size < basis.size) {
      throw platform::IoError("replace", list, platform::kErrorChanged);
    }
    if (now->size == basis.size && now->modify_time_ns == basis.modified_ns) {
      carried_.push_back({list, basis.size, basis.modified_ns, counters});
      return;
    }
    platform::OpenResult old = fs_.OpenForReading(list);
    if (!old.ok()) throw platform::IoError("open", list, old.error);
    // A writer that takes no lock appended, or raised a counter in place;
    // anything else it changed the new list cannot take over.
    if (!counters && platform::ReadBytes(old.file, basis.size - basis.tail.size(),
                                         basis.tail.size()) != basis.tail) {
      throw platform::IoError("replace", list, platform::kErrorChanged);
    }
    platform::OpenResult out = fs_.OpenExisting(prepared);
    if (!out.ok()) throw platform::IoError("open", prepared, out.error);
    if (out.file.Status().inode != Own(prepared).identity.inode)
      throw platform::IoError("open", prepared, ELOOP);
    if (counters) RaiseToOld(old.file, basis.size, out.file);
    const std::string appended = platform::ReadBytes(old.file, basis.size, now->size - basis.size);
    out.file.SeekToEnd();
    out.file.Write(appended.data(), appended.size());
    out.file.Sync();
    out.file.Close();
    basis.size += appended.size();
    basis.modified_ns = now->modify_time_ns;
    const std::uint64_t from = basis.size - std::min<std::uint64_t>(basis.size, kBasisTail);
    basis.tail = platform::ReadBytes(old.file, from, basis.size - from);
    if (round == 1) {
      // Beside a writer that never pauses the list never stands still: what it
      // writes from here on, the look after the rename carries over.
      carried_.push_back({list, basis.size, basis.modified_ns, counters});
      return;
    }
  }
  throw platform::IoError("replace", list, platform::kErrorChanged);
}

void Transaction::CarryBack(const std::string& list, const platform::FileStatus& placed,
                            const std::string& old) {
  // What a board appended to the new list while it stood: it goes back with
  // the old one.
  std::optional<platform::FileStatus> now = fs_.Stat(list);
  if (!now || now->inode != placed.inode || now->size <= placed.size) return;
  platform::OpenResult current = fs_.OpenForReading(list);
  if (!current.ok()) return;
  const std::string appended =
      platform::ReadBytes(current.file, placed.size, now->size - placed.size);
  platform::OpenResult back = fs_.OpenExisting(old);
  if (!back.ok()) throw platform::IoError("open", old, back.error);
  back.file.AppendOnly();
  back.file.Write(appended.data(), appended.size());
  back.file.Sync();
  back.file.Close();
}

void Transaction::LookOnceMore(const std::string& dir, const std::string& list,
                               const std::string& old) {
  auto carried = std::find_if(carried_.begin(), carried_.end(),
                              [&](const Carried& c) { return c.list == list; });
  if (carried == carried_.end()) return;
  platform::OpenResult kept = fs_.OpenForReadingNoFollow(old);
  if (!kept.ok()) return;
  // Written at the last moment, by a writer that takes no lock. A writer that
  // is still at it (it opened the old list before the rename) is followed a
  // little longer: as long as each look finds more, 50 looks a millisecond
  // apart at most.
  std::uint64_t size = carried->size;
  std::int64_t modified_ns = carried->modified_ns;
  platform::File current;
  for (int look = 0; look < 50; ++look) {
    if (look > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const platform::FileStatus then = kept.file.Status();
    if (then.size == size && then.modify_time_ns == modified_ns) break;
    if (!current.is_open()) current = OpenOwnList(dir, list);
    if (carried->counters) RaiseToOld(kept.file, std::min(then.size, carried->size), current);
    if (then.size > size) {
      const std::string appended = platform::ReadBytes(kept.file, size, then.size - size);
      current.AppendOnly();
      current.Write(appended.data(), appended.size());
    }
    size = std::max(size, then.size);
    modified_ns = then.modify_time_ns;
  }
  if (!current.is_open()) return;
  current.Sync();
  current.Close();
}

std::string Transaction::Content(platform::File& file) {
  return platform::ReadBytes(file, 0, file.Size());
}

platform::File Transaction::OpenOwnList(const std::string& dir, const std::string& list) {
  platform::File file = fs_.OpenExistingOrThrow(list);
  catalog::RequireOwnList(fs_, dir, list, file);
  return file;
}

void Transaction::RemoveLast(const std::string& dir, const std::string& path) {
  if (TrashScope::Active()) return MoveToTrash(dir, path);
  notes_.Removed(fs_, path);
  last_removal_ = {dir, path};
}

void Transaction::Hide(const std::string& dir, const std::string& path) {
  if (TrashScope::Active()) return MoveToTrash(dir, path);
  std::string hidden;
  {
    platform::File placeholder = catalog::CreateOwnTemporary(fs_, dir, "gone");
    hidden = placeholder.path();
    placeholder.Close();
  }
  notes_.Removed(fs_, path);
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
                      hidden_away_.erase(
                          std::find(hidden_away_.begin(), hidden_away_.end(), hidden));
                    }});
  Touch(dir);
}

void Transaction::Commit() {
  // Every step is flushed while it can still be taken back: a failure here
  // leaves the caller to roll back.
  SyncDirectories();
  // Into the journal before anything is final: a command that cannot be
  // journaled is taken back.
  notes_.Commit(fs_);
  if (last_removal_) {
    try {
      fs_.Remove(last_removal_->second);
    } catch (...) {
      notes_.Retract(fs_);
      throw;
    }
  }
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

/*
 * Puts a new list in the place of an old one by writing a hidden file beside it and renaming that
 * over the catalogue, or by rewriting the catalogue in place where a rename would change too much.
 * ReplaceCatalogue chooses the way and runs the steps in a fixed order: check, write, carry over
 * appended lines, flush, rename, check again. Identity is judged by device and inode, since a path
 * can come to name another file between two calls. The other functions make hidden files, tell
 * whether their makers still run, and cut bytes out of an open list.
 */
#include "catalog/replace.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "catalog/catalogue_names.h"
#include "catalog/rewrite.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/replacement.h"

namespace dorventa::catalog {

namespace {

std::string RandomSuffix() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937 generator{std::random_device{}()};
  // The array holds 62 characters and the closing NUL, 63 bytes in all, so the last index to pick
  // is 61.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kLetters[pick(generator)];
  return suffix;
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Expects resolved paths. The slash behind `dir` keeps "/area10/x" from counting as beneath
// "/area1", and `dir` itself is not beneath itself. The root needs its own case because its slash
// is already its last byte.
bool Beneath(const std::string& path, const std::string& dir) {
  if (dir == "/") return true;
  return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 &&
         path[dir.size()] == '/';
}

}  // namespace

ListLink CheckListLink(platform::FileSystem& fs, const std::string& dir, const std::string& path) {
  // LinkStatus looks at the entry itself, Stat below at what it leads to. A missing entry and a
  // dangling link both come out as kNone.
  std::optional<platform::FileStatus> entry = fs.LinkStatus(path);
  if (!entry || !entry->is_link) return ListLink::kNone;
  std::optional<platform::FileStatus> target = fs.Stat(path);
  if (!target) return ListLink::kNone;
  std::optional<std::string> real_target = fs.RealPath(path);
  std::optional<std::string> real_dir = fs.RealPath(dir);
  // Both sides are resolved, so an area that is itself reached through a link still compares
  // rightly. A path that cannot be resolved counts as outside, which refuses the write.
  if (!real_target || !real_dir || !Beneath(*real_target, *real_dir)) return ListLink::kOutside;
  std::optional<platform::FileStatus> area = fs.Stat(dir);
  if (!area || area->uid != target->uid) return ListLink::kForeign;
  return ListLink::kInArea;
}

void RequireOwnList(platform::FileSystem& fs, const std::string& dir, const std::string& path,
                    platform::File& file) {
  switch (CheckListLink(fs, dir, path)) {
    case ListLink::kOutside:
      throw platform::IoError("open", path, ELOOP);
    case ListLink::kForeign:
      throw platform::IoError("open", path, EPERM);
    case ListLink::kNone:
    case ListLink::kInArea:
      break;
  }
  int error = 0;
  // Stat follows links, as the open did, so a link of kInArea compares equal to the file it leads
  // to. RequireSameFile is stricter and accepts no link.
  std::optional<platform::FileStatus> named = fs.Stat(path, &error);
  if (!named) throw platform::IoError("stat", path, error);
  const platform::FileStatus opened = file.Status();
  // Inode numbers are unique only within one device, so both must agree.
  if (named->device != opened.device || named->inode != opened.inode) {
    throw platform::IoError("open", path, ESTALE);
  }
}

platform::FileStatus RequireSameFile(platform::FileSystem& fs, const std::string& path,
                                     const platform::FileStatus& file) {
  int error = 0;
  std::optional<platform::FileStatus> named = fs.LinkStatus(path, &error);
  if (!named) throw platform::IoError("stat", path, error);
  if (named->is_link || named->device != file.device || named->inode != file.inode) {
    throw platform::IoError("rename", path, ELOOP);
  }
  return *named;
}

platform::File CreateOwnTemporary(platform::FileSystem& fs, const std::string& dir,
                                  std::string_view what) {
  std::string path;
  int error = 0;
  const std::string owner = std::to_string(::getpid());
  // Only a name already taken is worth another suffix; any other error ends the loop at once.
  // After 64 taken names, EEXIST is what gets raised.
  for (int attempt = 0; attempt < 64; ++attempt) {
    path = platform::JoinPath(dir, std::string(kOwnHiddenPrefix) + std::string(what) + "." + owner +
                                       "-" + RandomSuffix());
    platform::OpenResult created = fs.CreateExclusive(path);
    if (created.ok()) {
      // In use while it is open: no check or repair takes it for a stale one.
      created.file.Lock();
      return std::move(created.file);
    }
    error = created.error;
    if (error != EEXIST) break;
  }
  throw platform::IoError(platform::ErrorKind::kCreate, "create", path, error);
}

// With 10 bytes, begin 2 and end 5, bytes 5 to 9 move to 2 to 6 and the list is cut to 7. Copying
// forwards is right because `to` stays below `from`: a block written never covers bytes still to
// be read. An `end` past the list is taken as its end, and an empty range changes nothing.
void RemoveBytes(platform::File& list, std::uint64_t begin, std::uint64_t end) {
  const std::uint64_t size = list.Size();
  end = std::min(end, size);
  if (begin >= end) return;
  std::vector<char> block(64 * 1024);
  std::uint64_t from = end;
  std::uint64_t to = begin;
  while (from < size) {
    const std::size_t got = list.ReadAt(
        block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - from)),
        from);
    if (got == 0) break;
    list.WriteAt(block.data(), got, to);
    from += got;
    to += got;
  }
  list.Truncate(to);
}

bool OwnTemporaryOwnerGone(std::string_view name) {
  // The last dot is the one to use, as the part before the process id may hold dots itself.
  // ".dorventa-FILES.BBS.4711-Ab3xQz" gives the tail "4711-Ab3xQz": the dash at 4, and 11 - 4 - 1
  // = 6 characters behind it.
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view tail = name.substr(dot + 1);
  const std::size_t dash = tail.find('-');
  // At most nine digits are taken, so the number stays within 999999999 and cannot overflow even a
  // 32-bit long.
  if (dash == 0 || dash == std::string_view::npos || dash > 9 || tail.size() - dash - 1 != 6)
    return false;
  long owner = 0;
  for (char c : tail.substr(0, dash)) {
    if (c < '0' || c > '9') return false;
    owner = owner * 10 + (c - '0');
  }
  // To kill, process id 0 means the caller's whole process group, which would tell nothing about
  // an owner. Signal 0 sends nothing and just asks whether the process is there.
  if (owner <= 0) return false;
  // A process that no longer exists; one that runs under another user answers EPERM.
  return ::kill(static_cast<pid_t>(owner), 0) != 0 && errno == ESRCH;
}

namespace {

// Copies the bytes of `old` from `from` to its end as it is now; returns where
// they ended. A catalogue shorter than `from` was rewritten by someone else
// meanwhile: nothing of the change can be kept then (kErrorChanged).
template <typename Write>
std::uint64_t CopyAppended(platform::File& old, std::uint64_t from, const std::string& path,
                           Write write) {
  // The size is read once, so a writer that keeps appending cannot hold the loop. What comes later
  // lies behind the returned offset, where the next call can start.
  const std::uint64_t size = old.Size();
  if (size < from) throw platform::IoError("replace", path, platform::kErrorChanged);
  std::vector<char> block(64 * 1024);
  while (from < size) {
    const std::size_t got = old.ReadAt(
        block.data(), static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - from)),
        from);
    if (got == 0) break;
    write(block.data(), got);
    from += got;
  }
  return from;
}

// A catalogue that a rename would change too much (platform::ReplacedInPlace):
// rewritten in place through `in_place_temporary`.
bool RewriteInPlace(platform::FileSystem& fs, const std::string& dir,
                    const std::string& catalogue_path, std::string_view in_place_temporary,
                    const std::function<bool(platform::BufferedWriter&)>& fill, bool* replaced) {
  platform::File catalogue = fs.OpenExistingOrThrow(catalogue_path);
  // Checked before the temporary list is created, so a refused link leaves nothing behind in the
  // directory.
  RequireOwnList(fs, dir, catalogue_path, catalogue);
  const std::string temporary_path = platform::JoinPath(dir, in_place_temporary);
  platform::OpenResult temporary = fs.CreateTemporary(temporary_path);
  if (!temporary.ok())
    throw platform::IoError(platform::ErrorKind::kCreate, "create", temporary_path,
                            temporary.error);
  bool changed = false;
  // RewriteThroughTemporary returns nothing, so the answer of `fill` is kept here on its way
  // through.
  RewriteThroughTemporary(fs, dir, catalogue, temporary.file, [&](platform::BufferedWriter& out) {
    changed = fill(out);
    return changed;
  });
  if (changed && replaced != nullptr) *replaced = true;
  return changed;
}

// A last look at the old catalogue (still open) after the rename: lines
// appended to it at the last moment go to the new one.
void CarryLateLines(platform::FileSystem& fs, const std::string& catalogue_path,
                    platform::File& old, std::uint64_t carried) {
  try {
    // `carried` is where the copy before the rename ended; an old file that has not grown since
    // needs no second look.
    if (old.Size() > carried) {
      platform::File placed = fs.OpenExistingOrThrow(catalogue_path);
      // The path is opened afresh, so this makes sure that it names the opened file itself and not
      // a link to it.
      RequireSameFile(fs, catalogue_path, placed.Status());
      placed.AppendOnly();
      CopyAppended(old, carried, catalogue_path,
                   [&placed](const char* bytes, std::size_t n) { placed.Write(bytes, n); });
      placed.Sync();
      placed.Close();
    }
  } catch (const platform::IoError&) {
    // The new catalogue is in place and whole; only the late lines are not.
  }
}

}  // namespace

bool ReplaceCatalogue(platform::FileSystem& fs, const std::string& dir,
                      const std::string& catalogue_path, std::string_view in_place_temporary,
                      const std::function<bool(platform::BufferedWriter&)>& fill, bool* replaced,
                      std::optional<std::uint64_t> carry_from) {
  if (replaced != nullptr) *replaced = false;
  int error = 0;
  std::optional<platform::FileStatus> entry = fs.LinkStatus(catalogue_path, &error);
  // A missing catalogue is no error: `entry` and `target` stay empty, and the rename creates it.
  if (!entry && error != ENOENT) throw platform::IoError("stat", catalogue_path, error);
  bool in_place = false;
  // `entry` is what stands under the name and `target` the file whose content is replaced. They
  // differ only for a link, and ReplacedInPlace needs both.
  std::optional<platform::FileStatus> target = entry;
  if (entry && entry->is_link) {
    target = fs.Stat(catalogue_path, &error);
    if (!target) throw platform::IoError("stat", catalogue_path, error);
  }
  if (target) {
    if (target->is_directory) throw platform::IoError("replace", catalogue_path, EISDIR);
    if (!target->is_regular) throw platform::IoError("replace", catalogue_path, EINVAL);
    if (target->read_only) throw platform::IoError("replace", catalogue_path, EACCES);
    in_place = platform::ReplacedInPlace(*entry, *target);
  }

  if (in_place) return RewriteInPlace(fs, dir, catalogue_path, in_place_temporary, fill, replaced);

  // The old catalogue stays open over the rename: what a writer that takes
  // no lock appends to it goes along.
  platform::File old;
  std::uint64_t carried = carry_from.value_or(0);
  // Opened before `fill` runs, and needed only to carry lines over; without `carry_from` or an old
  // catalogue, `old` stays closed and both carrying steps are skipped.
  if (carry_from && target) {
    platform::OpenResult opened = fs.OpenForReading(catalogue_path);
    if (!opened.ok()) throw platform::IoError("open", catalogue_path, opened.error);
    old = std::move(opened.file);
  }
  platform::File temporary = CreateOwnTemporary(fs, dir, BaseName(catalogue_path));
  const std::string temporary_path = temporary.path();
  try {
    if (target) {
      // The mask keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
      temporary.SetMode(target->mode & 07777);
      if (platform::OwnedByOther(*target)) {
        temporary.SetOwner(target->uid, target->gid);
      }
    }
    platform::BufferedWriter out(temporary);
    if (!fill(out)) {
      temporary.Close();
      fs.Remove(temporary_path);
      return false;
    }
    // Comes after `fill`, so the appended lines follow the new content. With `carry_from` 1000 and
    // an old file of 1040 bytes, 40 are copied here and `carried` becomes 1040; if it has 1060
    // after the rename, CarryLateLines adds the last 20.
    if (old.is_open()) {
      carried = CopyAppended(
          old, carried, catalogue_path,
          [&out](const char* bytes, std::size_t n) { out.Write(std::string_view(bytes, n)); });
    }
    // The buffer goes to the file and the file to the disk before the rename; otherwise a crash
    // could leave the catalogue's name on a list that was never fully written.
    out.Flush();
    temporary.Sync();
    // Taken from the open file, whatever its name has come to mean. Both checks around the rename
    // compare with this.
    const platform::FileStatus ours = temporary.Status();
    temporary.Close();
    RequireSameFile(fs, temporary_path, ours);
    fs.Rename(temporary_path, catalogue_path);
    try {
      RequireSameFile(fs, catalogue_path, ours);
    } catch (...) {
      // Swapped in the last moment: the old list is gone, and what took its
      // place was renamed, never written through.
      if (replaced != nullptr) *replaced = true;
      throw;
    }
  } catch (...) {
    // The catalogue is untouched; the partial copy must not stay behind.
    fs.TryRemove(temporary_path);
    throw;
  }
  // Set before the directory is flushed: if that raises, the caller must know that the new list is
  // already in place.
  if (replaced != nullptr) *replaced = true;
  if (old.is_open()) CarryLateLines(fs, catalogue_path, old, carried);
  fs.SyncDirectory(dir);
  return true;
}

}  // namespace dorventa::catalog

#include "transfer/trash.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/area_identity.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "transfer/transaction.h"

namespace dorventa::transfer {

namespace {

thread_local bool trash_active = false;

std::string Parent(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return path.substr(0, slash);
}

// The device of `path`, or of the nearest directory above it that is there.
std::optional<std::uint64_t> DeviceOf(platform::FileSystem& fs, std::string path) {
  for (;;) {
    if (std::optional<platform::FileStatus> status = fs.Stat(path)) return status->device;
    if (path == "/" || path.empty()) return std::nullopt;
    path = Parent(path);
  }
}

// The top directory of the volume that holds `dir`: the highest directory
// above it on the same device.
std::string TopOf(platform::FileSystem& fs, std::string dir, std::uint64_t device) {
  while (dir != "/") {
    const std::string parent = Parent(dir);
    std::optional<platform::FileStatus> status = fs.Stat(parent);
    if (!status || status->device != device) break;
    dir = parent;
  }
  return dir;
}

// A trash directory with files/ and info/ beneath it, made where missing, on
// the device; nothing when it cannot be. Without `may_make`, nothing is made:
// the trash must be there already and belong to `uid` (another user's trash,
// which root must not make for them).
std::optional<TrashDirs> Made(platform::FileSystem& fs, const std::string& trash,
                              std::uint64_t device, const std::string& top, bool may_make,
                              std::uint32_t uid) {
  try {
    if (may_make) {
      fs.MakeDirectories(trash + "/files");
      fs.MakeDirectories(trash + "/info");
    }
  } catch (const platform::IoError&) {
    return std::nullopt;
  }
  for (const char* part : {"/files", "/info"}) {
    std::optional<platform::FileStatus> status = fs.LinkStatus(trash + part);
    if (!status || !status->is_directory || status->is_link || status->device != device) {
      return std::nullopt;
    }
    if (!may_make && status->uid != uid) return std::nullopt;
  }
  return TrashDirs{trash + "/files", trash + "/info", top};
}

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~' || c == '/';
}

}  // namespace

std::optional<TrashDirs> FindTrash(platform::FileSystem& fs, const std::string& dir,
                                   std::uint32_t uid, const std::string& home_trash,
                                   bool may_make) {
  std::optional<platform::FileStatus> area = fs.Stat(dir);
  if (!area) return std::nullopt;
  const std::uint64_t device = area->device;
  // On the home volume the home trash is the trash: one that cannot be made
  // (a failing disk) is no reason to put the file somewhere else.
  if (!home_trash.empty() && DeviceOf(fs, home_trash) == device) {
    return Made(fs, home_trash, device, {}, may_make, uid);
  }
  const std::string top = TopOf(fs, dir, device);
  const std::string base = top == "/" ? std::string() : top;
  // A .Trash of all users at the top, sticky and no link: a directory per user in it.
  std::optional<platform::FileStatus> shared = fs.LinkStatus(base + "/.Trash");
  if (shared && shared->is_directory && !shared->is_link && (shared->mode & 01000) != 0) {
    if (auto made = Made(fs, base + "/.Trash/" + std::to_string(uid), device, top, may_make, uid))
      return made;
  }
  const std::string own = base + "/.Trash-" + std::to_string(uid);
  std::optional<platform::FileStatus> there = fs.LinkStatus(own);
  if (there && (!there->is_directory || there->is_link || there->uid != uid)) return std::nullopt;
  return Made(fs, own, device, top, may_make, uid);
}

std::string HomeTrashFromEnvironment() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/Trash";
  return {};
}

std::uint32_t AreaTrashUser(platform::FileSystem& fs, const std::string& dir, bool* own) {
  const std::uint32_t euid = ::geteuid();
  *own = true;
  std::optional<platform::FileStatus> status = fs.Stat(dir);
  if (!status) return euid;
  if (std::optional<platform::FsIdentity> identity = platform::AreaIdentity(*status, euid)) {
    *own = false;
    return identity->uid;
  }
  return euid;
}

std::string TrashInfoText(const std::string& path, const std::string& top, std::time_t when) {
  std::string shown = path;
  if (!top.empty() && top != "/" && path.starts_with(top + "/"))
    shown = path.substr(top.size() + 1);
  std::string encoded;
  static const char kHex[] = "0123456789ABCDEF";
  for (const char ch : shown) {
    const auto c = static_cast<unsigned char>(ch);
    if (Unreserved(c)) {
      encoded.push_back(ch);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  std::tm local{};
  ::localtime_r(&when, &local);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  return "[Trash Info]\nPath=" + encoded + "\nDeletionDate=" + date + "\n";
}

TrashScope::TrashScope() : outer_(trash_active) {
  trash_active = true;
}
TrashScope::~TrashScope() {
  trash_active = outer_;
}
bool TrashScope::Active() {
  return trash_active;
}

std::optional<TrashDirs> TrashForArea(platform::FileSystem& fs, const std::string& dir) {
  bool own = true;
  const std::uint32_t uid = AreaTrashUser(fs, dir, &own);
  return FindTrash(fs, dir, uid, own ? HomeTrashFromEnvironment() : std::string(), own);
}

namespace {

// The n-th name for a file in the trash: NAME, then NAME.2, NAME.3, ...
// before the extension (FILE.2.ZIP), so that the file keeps its kind.
std::string NumberedName(const std::string& name, int n) {
  // Room for ".trashinfo" and a number in a name of 255 bytes: a longer name
  // is shortened in the trash (the .trashinfo keeps the whole path).
  constexpr std::size_t kRoom = 255 - 10 - 8;
  std::string base = name;
  if (base.size() > kRoom) {
    const std::size_t dot = base.rfind('.');
    const std::string extension = dot != std::string::npos && dot > 0 && base.size() - dot <= 16
                                      ? base.substr(dot)
                                      : std::string();
    base = base.substr(0, kRoom - extension.size()) + extension;
  }
  if (n == 1) return base;
  const std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot == 0) return base + "." + std::to_string(n);
  return base.substr(0, dot) + "." + std::to_string(n) + base.substr(dot);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void Transaction::MoveToTrash(const std::string& dir, const std::string& path) {
  const std::optional<TrashDirs> trash = TrashForArea(fs_, dir);
  if (!trash) throw platform::IoError("trash", path, EXDEV);
  const std::string text = TrashInfoText(path, trash->top, std::time(nullptr));
  for (int n = 1; n <= 1000; ++n) {
    const std::string name = NumberedName(NameOf(path), n);
    const std::string info = trash->info + "/" + name + ".trashinfo";
    const std::string target = trash->files + "/" + name;
    // The .trashinfo first, made exclusively: it reserves the name against
    // other programs that trash, and a file in the trash always has one.
    platform::OpenResult reserved = fs_.CreateExclusive(info);
    if (!reserved.ok() && reserved.error == EEXIST) continue;
    if (!reserved.ok())
      throw platform::IoError(platform::ErrorKind::kCreate, "create", info, reserved.error);
    steps_.push_back({info + " stays", [this, info] {
                        if (!fs_.TryRemove(info)) throw platform::IoError("remove", info, EIO);
                      }});
    Touch(trash->info);
    reserved.file.Write(text.data(), text.size());
    reserved.file.Sync();
    reserved.file.Close();
    int error = fs_.RenameNoReplace(path, target);
    if (error == EINVAL || error == ENOSYS || error == ENOTSUP) {
      error = fs_.LinkStatus(target) ? EEXIST : 0;
      if (error == 0) fs_.Rename(path, target);
    }
    if (error == EEXIST) {
      fs_.TryRemove(info);
      steps_.pop_back();
      continue;
    }
    // Never a copy into a trash of another volume (EXDEV): the command fails.
    if (error != 0) throw platform::IoError("rename", path, error);
    steps_.push_back({path + " stands in the trash as " + target,
                      [this, path, target] { fs_.Rename(target, path); }});
    Touch(dir);
    Touch(trash->files);
    notes_.Trashed(path, target, info, text);
    return;
  }
  throw platform::IoError("trash", path, EEXIST);
}

}  // namespace dorventa::transfer

/*
 * Reads the mount table and answers two questions from it: which mounts to offer as drives, and
 * which mount holds a path. ReadMountTable feeds both; DriveVolumes filters its entries through
 * IsDrive, while HoldingVolume takes every mount point and lets VolumeOf pick the longest match.
 * The table's path is one string shared by the process, so SetMountTablePath affects later lookups
 * through MountedVolumes and HoldingVolume.
 */
#include "platform/volumes.h"

#include <mntent.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

namespace dorventa::platform {

namespace {

// File systems that hold no files of a user's, or only the system's own.
constexpr std::array<std::string_view, 32> kPseudoTypes = {
    "proc",        "sysfs",         "cgroup",          "cgroup2",
    "devpts",      "devtmpfs",      "mqueue",          "debugfs",
    "tracefs",     "securityfs",    "pstore",          "bpf",
    "configfs",    "fusectl",       "hugetlbfs",       "autofs",
    "binfmt_misc", "efivarfs",      "selinuxfs",       "rpc_pipefs",
    "nsfs",        "ramfs",         "tmpfs",           "overlay",
    "squashfs",    "nfsd",          "fuse.gvfsd-fuse", "fuse.portal",
    "fuse.lxcfs",  "fuse.snapfuse", "rootfs",          "none"};

// File systems that reach files on another machine (or the host of a virtual one).
constexpr std::array<std::string_view, 17> kNetworkTypes = {
    "nfs",         "nfs4",        "cifs",  "smb3", "smbfs",     "sshfs",          "fuse.sshfs",
    "9p",          "virtiofs",    "afs",   "ceph", "glusterfs", "fuse.glusterfs", "davfs",
    "fuse.davfs2", "fuse.rclone", "lustre"};

// Directories where only the system keeps its own mounts.
constexpr std::array<std::string_view, 13> kSystemTrees = {
    "/proc", "/sys",  "/dev", "/run",  "/etc", "/boot", "/usr",
    "/var",  "/snap", "/bin", "/sbin", "/lib", "/lib64"};

// Where containers and sandboxes keep their own mounts.
constexpr std::array<std::string_view, 2> kContainerTrees = {"/mnt/sandboxing", "/mnt/wsl"};

// Where removable media and mounts made by hand appear.
constexpr std::array<std::string_view, 3> kMediaTrees = {"/media", "/run/media", "/mnt"};

// The character after the prefix must be a slash: "/mnt/a" is under "/mnt", "/mnt2" is not. With
// the tree "/" only "/" itself matches, since "/home" has an 'h' at index 1.
bool IsUnder(std::string_view path, std::string_view tree) {
  return path == tree || (path.size() > tree.size() && path.substr(0, tree.size()) == tree &&
                          path[tree.size()] == '/');
}

template <std::size_t N>
bool IsUnderAny(std::string_view path, const std::array<std::string_view, N>& trees) {
  return std::any_of(trees.begin(), trees.end(),
                     [&](std::string_view tree) { return IsUnder(path, tree); });
}

template <std::size_t N>
bool Contains(const std::array<std::string_view, N>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::string& TablePath() {
  static std::string path = kProcessMountTable;
  return path;
}

}  // namespace

std::vector<MountEntry> ReadMountTable(const std::string& table_path) {
  std::vector<MountEntry> entries;
  // The "e" closes the table's descriptor on exec, so child programs do not inherit it.
  std::unique_ptr<FILE, int (*)(FILE*)> table(::setmntent(table_path.c_str(), "re"), &::endmntent);
  if (!table) return entries;
  // getmntent_r undoes the table's octal escapes (a blank is written \040).
  std::array<char, 16384> buffer{};
  struct mntent entry {};
  while (::getmntent_r(table.get(), &entry, buffer.data(), static_cast<int>(buffer.size())) !=
         nullptr) {
    // The entry's fields point into buffer, which the next call overwrites, so they are copied
    // into strings here.
    entries.push_back({entry.mnt_fsname, entry.mnt_dir, entry.mnt_type});
  }
  return entries;
}

// The order of the tests decides. Types and system trees are refused before the source is looked
// at, so a squashfs image on /dev/loop0 is no drive even under /media.
bool IsDrive(const MountEntry& entry) {
  const std::string_view dir = entry.mount_point;
  if (dir == "/") return true;
  // Swap lines in an fstab name no directory ("none" or "swap") and drop out here.
  if (dir.empty() || dir.front() != '/') return false;
  if (Contains(kPseudoTypes, entry.type)) return false;
  // /run/media lies below /run, so it needs this exception for removable media to get through.
  if (IsUnderAny(dir, kSystemTrees) && !IsUnder(dir, "/run/media")) return false;
  if (IsUnderAny(dir, kContainerTrees)) return false;
  if (entry.source.rfind("/dev/", 0) == 0) return true;
  if (Contains(kNetworkTypes, entry.type)) return true;
  // The last chance for a type in neither list whose source is not under /dev/: a pool "tank"
  // counts at /mnt/tank but not at /tank.
  return IsUnderAny(dir, kMediaTrees);
}

std::vector<std::string> DriveVolumes(const std::vector<MountEntry>& entries) {
  std::vector<std::string> volumes = {"/"};
  for (const MountEntry& entry : entries) {
    if (IsDrive(entry)) volumes.push_back(entry.mount_point);
  }
  // std::unique drops only neighbouring repeats, so the sort must come first. It also puts "/" in
  // front, as every accepted mount point begins with it.
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  return volumes;
}

std::vector<std::string> AllMountPoints(const std::vector<MountEntry>& entries) {
  std::vector<std::string> points = {"/"};
  for (const MountEntry& entry : entries) points.push_back(entry.mount_point);
  std::sort(points.begin(), points.end());
  points.erase(std::unique(points.begin(), points.end()), points.end());
  return points;
}

const std::string& MountTablePath() {
  return TablePath();
}

// Assigns through the reference to the shared string, so a reference obtained earlier from
// MountTablePath shows the new path too.
void SetMountTablePath(std::string path) {
  TablePath() = path.empty() ? std::string(kProcessMountTable) : std::move(path);
}

std::vector<std::string> MountedVolumes() {
  return DriveVolumes(ReadMountTable(MountTablePath()));
}

std::string HoldingVolume(std::string_view path) {
  return VolumeOf(AllMountPoints(ReadMountTable(MountTablePath())), path);
}

// Starting from "/" covers paths that no other volume holds, which IsUnder would not match to the
// root. With "/", "/mnt" and "/mnt/usb", the path "/mnt/usb/x" gives "/mnt/usb" and "/home/x"
// gives "/". The order of the volumes does not matter.
std::string VolumeOf(const std::vector<std::string>& volumes, std::string_view path) {
  std::string best = "/";
  for (const std::string& volume : volumes) {
    if (IsUnder(path, volume) && volume.size() > best.size()) best = volume;
  }
  return best;
}

}  // namespace dorventa::platform

#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorventa::platform {

/// The mount table of this process.
inline constexpr const char* kProcessMountTable = "/proc/self/mounts";

/// One line of a mount table.
struct MountEntry {
  std::string source;       // what is mounted: "/dev/sda1", "server:/export", "proc"
  std::string mount_point;  // where
  std::string type;         // "ext4", "nfs4", "tmpfs", ...
};

/// The entries of a mount table file (as /proc/self/mounts or /etc/fstab), in
/// their order; empty when it cannot be read.
std::vector<MountEntry> ReadMountTable(const std::string& table_path);

/// Whether a user would call the mount a drive: "/", a file system on a block
/// device, a network share or removable media; not proc, sysfs, cgroup, devpts,
/// tmpfs or overlay, nothing mounted below a system directory (/proc, /sys,
/// /dev, /run, /etc, ...) and no container internals.
bool IsDrive(const MountEntry& entry);

/// The mount points of the drives among the entries, in ascending byte order
/// without repeats, "/" always first.
std::vector<std::string> DriveVolumes(const std::vector<MountEntry>& entries);

/// Every mount point of the entries, "/" included, for finding the volume that
/// holds a path.
std::vector<std::string> AllMountPoints(const std::vector<MountEntry>& entries);

/// The mount table the functions below read: the process's, unless a test has
/// named a fixture.
const std::string& MountTablePath();
/// Names the mount table to read from now on (empty: the process's again).
void SetMountTablePath(std::string path);

/// The drives the drive selector offers, from the mount table.
std::vector<std::string> MountedVolumes();

/// The volume that holds `path`: the longest mount point of the whole mount
/// table in front of it (drive or not).
std::string HoldingVolume(std::string_view path);

/// The volume of `volumes` that holds `path`: the longest mount point in front of
/// it; "/" when none is.
std::string VolumeOf(const std::vector<std::string>& volumes, std::string_view path);

}  // namespace dorventa::platform

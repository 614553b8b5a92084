#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorventa::platform {

/// The mount points of the mounted real file systems (not proc, sysfs, cgroup,
/// devpts and the like), in ascending byte order, so "/" comes first.
std::vector<std::string> MountedVolumes();

/// The same, from the text of a mount table (/proc/self/mounts).
std::vector<std::string> ParseMountTable(std::string_view table);

/// The volume that holds `path`: the longest mount point in front of it; "/"
/// when none is.
std::string VolumeOf(const std::vector<std::string>& volumes, std::string_view path);

}  // namespace dorventa::platform

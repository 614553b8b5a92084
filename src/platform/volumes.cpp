#include "platform/volumes.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

namespace dorventa::platform {

namespace {

// File systems that hold no files of a user's.
constexpr std::array<std::string_view, 26> kPseudoTypes = {
    "proc",      "sysfs",      "cgroup",   "cgroup2",     "devpts",    "devtmpfs", "mqueue",
    "debugfs",   "tracefs",    "securityfs", "pstore",    "bpf",       "configfs", "fusectl",
    "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",
    "ramfs",     "fuse.gvfsd-fuse", "fuse.portal", "squashfs", "nfsd"};

// Places where only the system keeps its own mounts.
constexpr std::array<std::string_view, 4> kSystemTrees = {"/proc", "/sys", "/dev", "/run"};

bool IsUnder(std::string_view path, std::string_view tree) {
  return path == tree || (path.size() > tree.size() && path.substr(0, tree.size()) == tree &&
                          path[tree.size()] == '/');
}

// The mount table writes blanks, tabs, newlines and backslashes as octal escapes.
std::string Unescape(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](std::size_t k) { return field[k] >= '0' && field[k] <= '7'; };
    if (field[i] == '\\' && i + 3 < field.size() && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
      continue;
    }
    out += field[i];
  }
  return out;
}

}  // namespace

std::vector<std::string> ParseMountTable(std::string_view table) {
  std::vector<std::string> volumes;
  std::istringstream lines{std::string(table)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    mount_point = Unescape(mount_point);
    if (std::find(kPseudoTypes.begin(), kPseudoTypes.end(), type) != kPseudoTypes.end()) continue;
    if (std::any_of(kSystemTrees.begin(), kSystemTrees.end(),
                    [&](std::string_view tree) { return IsUnder(mount_point, tree); })) {
      continue;
    }
    volumes.push_back(mount_point);
  }
  std::sort(volumes.begin(), volumes.end());
  volumes.erase(std::unique(volumes.begin(), volumes.end()), volumes.end());
  if (volumes.empty() || volumes.front() != "/") volumes.insert(volumes.begin(), "/");
  return volumes;
}

std::vector<std::string> MountedVolumes() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream text;
  text << in.rdbuf();
  return ParseMountTable(text.str());
}

std::string VolumeOf(const std::vector<std::string>& volumes, std::string_view path) {
  std::string best = "/";
  for (const std::string& volume : volumes) {
    if (IsUnder(path, volume) || volume == "/") {
      if (volume.size() > best.size()) best = volume;
    }
  }
  return best;
}

}  // namespace dorventa::platform

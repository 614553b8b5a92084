// Which file-system identity root takes in an area: its owner's when another
// user owns it, its own otherwise; and nothing for anyone but root.

#include "platform/area_identity.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>

namespace dorventa::platform {
namespace {

FileStatus Directory(std::uint32_t uid, std::uint32_t gid, std::uint32_t mode) {
  FileStatus status;
  status.is_directory = true;
  status.uid = uid;
  status.gid = gid;
  status.mode = S_IFDIR | mode;
  return status;
}

TEST(AreaIdentity, RootActsAsTheOwnerOfAnotherUsersArea) {
  struct Case {
    const char* what;
    FileStatus dir;
    std::uint32_t euid;
    std::optional<FsIdentity> expected;
  };
  FileStatus file = Directory(65534, 65534, 0644);
  file.is_directory = false;
  file.is_regular = true;
  const Case cases[] = {
      {"an uploader's area", Directory(65534, 65534, 0755), 0, FsIdentity{65534, 65534}},
      {"an uploader's area with the board's group", Directory(1000, 27, 0775), 0,
       FsIdentity{1000, 27}},
      {"an area the owner alone may write", Directory(1000, 1000, 0700), 0, FsIdentity{1000, 1000}},
      {"root's own area", Directory(0, 0, 0755), 0, std::nullopt},
      // Acting as its owner would be acting as root: the checks of every open guard it.
      {"root's area that others write", Directory(0, 0, 01777), 0, std::nullopt},
      {"root's area that a group writes", Directory(0, 50, 0775), 0, std::nullopt},
      {"not run as root", Directory(65534, 65534, 0777), 1000, std::nullopt},
      {"not a directory", file, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AreaIdentity(c.dir, c.euid), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace dorventa::platform

/*
 * Checks how mount table text becomes the list of volumes offered to a user. Rows of sample mounts
 * are written to a temporary table, parsed by ReadMountTable, then judged singly by IsDrive and as
 * a list by DriveVolumes. The same rows are tested one at a time and then together, so that a
 * wrong verdict is traced to its row while sorting and duplicates are still covered. Path lookups
 * go through the table set with SetMountTablePath, a setting that outlasts a single call, so the
 * tests that change it reset it before they end.
 */
#include "platform/volumes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/paths.h"
#include "test_area.h"

namespace dorventa::platform {
namespace {

using testing::TestArea;

// One mount table line and whether the drive selector offers its mount point.
struct Row {
  const char* line;
  const char* mount_point;  // as the table means it, escapes undone
  bool offered;
};

// Neither type nor place decides alone: overlay is offered at / but not under /var/lib/docker, and
// ext4 is offered at /home but not at /etc/hosts. Append new rows with care, since the whole-table
// test reads the nfs4 row by its index, 6, and lists the offered mount points in full.
const Row kRows[] = {
    // What a user calls a drive.
    {"/dev/vda1 / ext4 rw,relatime 0 0", "/", true},
    {"overlay / overlay rw,lowerdir=/x 0 0", "/", true},
    {"/dev/sdb1 /srv/bbs xfs rw 0 0", "/srv/bbs", true},
    {"/dev/mapper/vg-home /home ext4 rw 0 0", "/home", true},
    {"/dev/sdc1 /media/sysop/USB\\040STICK vfat rw 0 0", "/media/sysop/USB STICK", true},
    {"/dev/sdd1 /run/media/sysop/CARD exfat rw 0 0", "/run/media/sysop/CARD", true},
    {"server:/export/files /net/files nfs4 rw 0 0", "/net/files", true},
    {"//nas/share /srv/share cifs rw 0 0", "/srv/share", true},
    {"sysop@host:/bbs /home/sysop/remote fuse.sshfs rw 0 0", "/home/sysop/remote", true},
    {"hostshare /host 9p rw,trans=virtio 0 0", "/host", true},
    {"backup /mnt/backup fuse.rclone rw 0 0", "/mnt/backup", true},
    {"stick /mnt/stick fuseblk rw 0 0", "/mnt/stick", true},
    // The system's own mounts.
    {"proc /proc proc rw 0 0", "/proc", false},
    {"sysfs /sys sysfs rw 0 0", "/sys", false},
    {"cgroup /sys/fs/cgroup/cpu cgroup rw,cpu 0 0", "/sys/fs/cgroup/cpu", false},
    {"cgroup2 /sys/fs/cgroup/unified cgroup2 rw 0 0", "/sys/fs/cgroup/unified", false},
    {"devpts /dev/pts devpts rw 0 0", "/dev/pts", false},
    {"devtmpfs /dev devtmpfs rw 0 0", "/dev", false},
    {"tmpfs /dev/shm tmpfs rw 0 0", "/dev/shm", false},
    {"tmpfs /home/sysop/scratch tmpfs rw 0 0", "/home/sysop/scratch", false},
    {"tmpfs /run/user/1000 tmpfs rw 0 0", "/run/user/1000", false},
    {"overlay /var/lib/docker/overlay2/abc/merged overlay rw 0 0",
     "/var/lib/docker/overlay2/abc/merged", false},
    {"/dev/loop3 /snap/core/123 squashfs ro 0 0", "/snap/core/123", false},
    {"mqueue /dev/mqueue mqueue rw 0 0", "/dev/mqueue", false},
    {"gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0", "/run/user/1000/gvfs", false},
    // Bind mounts of system paths, as containers have them.
    {"/dev/vda1 /etc/hosts ext4 rw 0 0", "/etc/hosts", false},
    {"/dev/vda1 /etc/resolv.conf ext4 rw 0 0", "/etc/resolv.conf", false},
    {"/dev/vda1 /usr/lib/modules ext4 ro 0 0", "/usr/lib/modules", false},
    {"/dev/vda2 /boot/efi vfat rw 0 0", "/boot/efi", false},
    {"/dev/vda1 /var/lib/containers/storage ext4 rw 0 0", "/var/lib/containers/storage", false},
    {"model_tools /mnt/sandboxing/tools/v1 tmpfs ro 0 0", "/mnt/sandboxing/tools/v1", false},
    {"/dev/vda1 /mnt/sandboxing/inner ext4 ro 0 0", "/mnt/sandboxing/inner", false},
    {"anything /opt/app fuse.unknown rw 0 0", "/opt/app", false},
};

// Ends every row with a newline, so the result is a well-formed table for one row or many. The
// pointers are only borrowed; here they point into kRows.
std::string Table(const std::vector<const Row*>& rows) {
  std::string text;
  for (const Row* row : rows) text += std::string(row->line) + "\n";
  return text;
}

TEST(Volumes, EachMountIsOfferedOrNotByItsKindAndPlace) {
  TestArea area;
  for (const Row& row : kRows) {
    const std::string path = area.Write(area.Dir("tables"), "one", Table({&row}));
    const std::vector<MountEntry> entries = ReadMountTable(path);
    // ASSERT rather than EXPECT, because entries[0] is read next and would be out of bounds on an
    // empty result.
    ASSERT_EQ(entries.size(), 1u) << row.line;
    EXPECT_EQ(entries[0].mount_point, row.mount_point) << row.line;
    EXPECT_EQ(IsDrive(entries[0]), row.offered) << row.line;
    // The root is expected even when the row is refused or isn't the root: the proc row gives
    // {"/"}, the /srv/bbs row gives {"/", "/srv/bbs"}, and a row for / itself must not list it
    // twice.
    const std::vector<std::string> expected = row.offered && std::string(row.mount_point) != "/"
                                                  ? std::vector<std::string>{"/", row.mount_point}
                                                  : std::vector<std::string>{"/"};
    EXPECT_EQ(DriveVolumes(entries), expected) << row.line;
  }
}

// Twelve rows are offered but eleven volumes are expected, because the ext4 and overlay rows both
// mount at /.
TEST(Volumes, WholeTableReadWithItsFieldsInByteOrderWithoutRepeats) {
  TestArea area;
  std::vector<const Row*> rows;
  for (const Row& row : kRows) rows.push_back(&row);
  const std::string path =
      area.Write(area.Dir("tables"), "mounts", "# a comment line\n\n" + Table(rows));
  const std::vector<MountEntry> entries = ReadMountTable(path);
  // Equal counts show that the comment line and the blank line yield no entries, and that refused
  // mounts are still parsed; filtering happens later, in DriveVolumes.
  ASSERT_EQ(entries.size(), std::size(kRows));
  EXPECT_EQ(entries[6].source, "server:/export/files");
  EXPECT_EQ(entries[6].type, "nfs4");
  EXPECT_EQ(
      DriveVolumes(entries),
      (std::vector<std::string>{"/", "/home", "/home/sysop/remote", "/host",
                                "/media/sysop/USB STICK", "/mnt/backup", "/mnt/stick", "/net/files",
                                "/run/media/sysop/CARD", "/srv/bbs", "/srv/share"}));
  // A missing file gives an empty list, not an error.
  EXPECT_TRUE(ReadMountTable(area.root() + "/missing").empty());

  // The drive selector reads the table named; the holding volume comes from all of it.
  SetMountTablePath(path);
  EXPECT_EQ(MountedVolumes(), DriveVolumes(entries));
  struct Case {
    const char* path;
    const char* holding;  // longest mount point of the whole table
    const char* offered;  // longest offered volume
  };
  // The two answers differ when the nearest mount is refused: /home/sysop/scratch/area lies on the
  // scratch tmpfs, but the closest offered volume is /home. Matching goes by whole path
  // components, so /srv/bbsx falls to / although /srv/bbs is a prefix of its text.
  const Case cases[] = {
      {"/home/sysop/scratch/area", "/home/sysop/scratch", "/home"},
      {"/home/sysop/remote/files", "/home/sysop/remote", "/home/sysop/remote"},
      {"/srv/bbs", "/srv/bbs", "/srv/bbs"},
      {"/srv/bbsx", "/", "/"},
      {"/media/sysop/USB STICK/dir", "/media/sysop/USB STICK", "/media/sysop/USB STICK"},
      {"/dev/shm/x", "/dev/shm", "/"},
      {"/", "/", "/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HoldingVolume(c.path), c.holding) << c.path;
    EXPECT_EQ(VolumeOf(MountedVolumes(), c.path), c.offered) << c.path;
  }
  // Undoes the override so that later tests don't read this test's table; the next check confirms
  // the default path is back.
  SetMountTablePath("");
  EXPECT_EQ(MountTablePath(), kProcessMountTable);
}

// With no entries to go on, both the offered list and the holding volume must fall back to /, so
// callers get a usable volume even when the table can't be opened.
TEST(Volumes, UnreadableTableStillOffersTheRoot) {
  SetMountTablePath("/nonexistent/mounts");
  EXPECT_EQ(MountedVolumes(), std::vector<std::string>{"/"});
  EXPECT_EQ(HoldingVolume("/srv/bbs"), "/");
  SetMountTablePath("");
}

}  // namespace
}  // namespace dorventa::platform

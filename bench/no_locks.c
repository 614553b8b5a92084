/* Makes dorventa-cli take no catalogue locks, for measuring what they cost:
 * LD_PRELOAD=no_locks.so dorventa-cli ... Every file system answers as FUSE,
 * where a command keeps no lock over a list (a replaced open file would stay
 * behind there), so the command opens each list, looks and goes on unlocked.
 * fstatfs is called for that look alone. Built by compare.sh; never part of
 * the product. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/vfs.h>

#define FUSE_SUPER_MAGIC 0x65735546

int fstatfs(int fd, struct statfs* buf) {
  int (*real)(int, struct statfs*) = (int (*)(int, struct statfs*))dlsym(RTLD_NEXT, "fstatfs");
  int rc = real(fd, buf);
  if (rc == 0) buf->f_type = FUSE_SUPER_MAGIC;
  return rc;
}

int fstatfs64(int fd, struct statfs64* buf) {
  int (*real)(int, struct statfs64*) =
      (int (*)(int, struct statfs64*))dlsym(RTLD_NEXT, "fstatfs64");
  int rc = real(fd, buf);
  if (rc == 0) buf->f_type = FUSE_SUPER_MAGIC;
  return rc;
}

/* Makes the flushes to disk no-ops, for measuring how much of a command's time
 * they take: LD_PRELOAD=no_flush.so dorventa-cli ... Built by compare.sh; never
 * part of the product. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <unistd.h>

int fsync(int fd) {
  return fd < 0 ? -1 : 0;
}
int fdatasync(int fd) {
  return fd < 0 ? -1 : 0;
}
int sync_file_range(int fd, off_t offset, off_t nbytes, unsigned int flags) {
  (void)offset;
  (void)nbytes;
  (void)flags;
  return fd < 0 ? -1 : 0;
}
void sync(void) {}
int syncfs(int fd) {
  return fd < 0 ? -1 : 0;
}

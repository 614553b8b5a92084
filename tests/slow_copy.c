/* Loaded into dorventa-cli by the interrupt tests (LD_PRELOAD): makes every
 * kernel copy slow and small, so that a signal surely falls in the middle of a
 * copy, and says when the first one starts by creating the file named by
 * SLOW_COPY_MARK. Block sharing is refused, so that the copy takes the slow way
 * on every file system. For tests only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*copy_fn)(int, off64_t*, int, off64_t*, size_t, unsigned);
typedef int (*ioctl_fn)(int, unsigned long, ...);

ssize_t copy_file_range(int in, off64_t* in_offset, int out, off64_t* out_offset, size_t size,
                        unsigned flags) {
  static int marked = 0;
  copy_fn real;
  *(void**)&real = dlsym(RTLD_NEXT, "copy_file_range");
  if (!marked) {
    marked = 1;
    const char* mark = getenv("SLOW_COPY_MARK");
    if (mark != NULL) {
      int fd = open(mark, O_WRONLY | O_CREAT, 0644);
      if (fd >= 0) close(fd);
    }
  }
  struct timespec pause = {0, 40 * 1000 * 1000};
  nanosleep(&pause, NULL);
  if (size > 1024 * 1024) size = 1024 * 1024;
  return real(in, in_offset, out, out_offset, size, flags);
}

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* argument = va_arg(args, void*);
  va_end(args);
  if (request == FICLONE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  ioctl_fn real;
  *(void**)&real = dlsym(RTLD_NEXT, "ioctl");
  return real(fd, request, argument);
}

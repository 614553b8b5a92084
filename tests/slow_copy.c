/* Loaded into dorventa-cli by the interrupt tests (LD_PRELOAD): makes every
 * kernel copy slow and small, says when the first one starts by creating the
 * file named by SLOW_COPY_MARK, and then holds the copy until the program has
 * taken a signal, so that the signal falls in the middle of the copy however
 * busy the machine is. Block sharing is refused, so that the copy takes the
 * slow way on every file system. For tests only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

/* The program's handler of SIGINT and SIGTERM is installed for one signal
 * only (SA_RESETHAND): once it has run, that signal's disposition is the
 * default again. A program that installed none is not held either. */
static int signal_taken(void) {
  const int signals[2] = {SIGINT, SIGTERM};
  for (int i = 0; i < 2; ++i) {
    struct sigaction now;
    if (sigaction(signals[i], NULL, &now) == 0 && now.sa_handler == SIG_DFL) return 1;
  }
  return 0;
}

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
      struct timespec look = {0, 1000 * 1000};
      while (!signal_taken()) nanosleep(&look, NULL);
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

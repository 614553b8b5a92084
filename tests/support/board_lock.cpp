/*
 * Opening and both lock attempts run in order without waiting, so a failure at one step skips the
 * rest and leaves locked_ false.
 */
#include "support/board_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace dorventa::testing {

BoardLock::BoardLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
  // The zeroed l_start and l_len cover the whole file, and F_OFD_SETLK needs l_pid to be 0.
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  locked_ =
      fd_ >= 0 && ::fcntl(fd_, F_OFD_SETLK, &range) == 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
}

void BoardLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace dorventa::testing

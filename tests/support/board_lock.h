#pragma once

#include <string>

namespace dorventa::testing {

/// A board's write lock on a catalogue, held while the object lives or until
/// Release: the file opened for writing, an fcntl lock over the whole file on
/// the open file description, and an flock, as a board takes them.
class BoardLock {
 public:
  explicit BoardLock(const std::string& path);
  ~BoardLock() { Release(); }
  BoardLock(const BoardLock&) = delete;
  BoardLock& operator=(const BoardLock&) = delete;
  /// Whether both locks were taken.
  bool locked() const { return locked_; }
  /// Lets go of the locks (closes the file); again, it does nothing.
  void Release();

 private:
  int fd_;
  bool locked_ = false;
};

}  // namespace dorventa::testing

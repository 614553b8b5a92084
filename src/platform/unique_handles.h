#pragma once

#include <dirent.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace dorventa::platform {

/// A raw resource of the system owned by one holder alone: released when the
/// holder goes, so that no path out of a function (a return, an exception)
/// leaves it open. `Traits` names the handle type, its empty value and how it
/// is released (0 or the error number). Moving hands the resource on.
template <typename Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  ~UniqueHandle() { Reset(); }
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;

  Handle get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Empty(); }

  /// Gives the resource up without releasing it: the caller owns it now.
  [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::Empty()); }

  /// Releases the resource held, if any, and takes `handle`. Whether the
  /// release failed is not told and errno stays as it was: this is the
  /// clean-up after an error already taken, or of a resource nothing was
  /// written through. Where a failed release matters, call Close().
  void Reset(Handle handle = Traits::Empty()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old == Traits::Empty()) return;
    const int saved = errno;
    // Reported only by Close(); see above.
    (void)Traits::Close(old);
    errno = saved;
  }

  /// Releases the resource now: 0, or the error number of the release. The
  /// holder is empty afterwards either way.
  [[nodiscard]] int Close() noexcept {
    const Handle old = std::exchange(handle_, Traits::Empty());
    return old == Traits::Empty() ? 0 : Traits::Close(old);
  }

 private:
  Handle handle_ = Traits::Empty();
};

struct FdTraits {
  using Handle = int;
  static constexpr Handle Empty() noexcept { return -1; }
  static int Close(Handle fd) noexcept {
    // close() is never retried: after EINTR the descriptor is gone all the
    // same, and a second close could hit one that another thread just opened.
    return ::close(fd) != 0 && errno != EINTR ? errno : 0;
  }
};

struct DirTraits {
  using Handle = DIR*;
  static constexpr Handle Empty() noexcept { return nullptr; }
  static int Close(Handle dir) noexcept { return ::closedir(dir) == 0 ? 0 : errno; }
};

struct IconvTraits {
  using Handle = iconv_t;
  static Handle Empty() noexcept { return reinterpret_cast<iconv_t>(-1); }
  static int Close(Handle cd) noexcept { return ::iconv_close(cd) == 0 ? 0 : errno; }
};

struct StdioTraits {
  using Handle = std::FILE*;
  static constexpr Handle Empty() noexcept { return nullptr; }
  static int Close(Handle file) noexcept { return std::fclose(file) == 0 ? 0 : errno; }
};

/// An open descriptor (open, openat, openat2); -1 when empty.
using UniqueFd = UniqueHandle<FdTraits>;
/// An open directory stream (opendir).
using UniqueDir = UniqueHandle<DirTraits>;
/// A conversion descriptor (iconv_open); (iconv_t)-1, what a failed open
/// answers, when empty.
using UniqueIconv = UniqueHandle<IconvTraits>;
/// An open stdio stream (fopen).
using UniqueStdioFile = UniqueHandle<StdioTraits>;

}  // namespace dorventa::platform

#pragma once

#include <cstdint>
#include <optional>

#include "platform/file_system.h"

namespace dorventa::platform {

/// The identity a program running with the effective user `euid` takes in an
/// area whose directory has `dir` as its status: root takes the directory's
/// owner and group when another user owns it, so that whoever writes the area
/// can make a command do no more there than they could do alone. Nothing where
/// the program acts as itself: it does not run as root, or root owns the area
/// (acting as its owner would change nothing).
std::optional<FsIdentity> AreaIdentity(const FileStatus& dir, std::uint32_t euid);

/// Takes a file-system identity for the calling thread (setfsuid, setfsgid)
/// for the holder's lifetime and gives the old one back. Nothing changes for
/// no identity. Only file access changes: the effective user stays, and so do
/// open descriptors.
class ActingAs {
 public:
  explicit ActingAs(const std::optional<FsIdentity>& identity);
  ~ActingAs();
  ActingAs(const ActingAs&) = delete;
  ActingAs& operator=(const ActingAs&) = delete;

 private:
  bool active_ = false;
  std::uint32_t old_uid_ = 0;
  std::uint32_t old_gid_ = 0;
};

}  // namespace dorventa::platform

#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace dorventa::platform {

/// The identity a program running with the effective user `euid` takes in an
/// area whose directory has `dir` as its status: root takes the directory's
/// owner and group when another user owns it, so that whoever writes the area
/// can make a command do no more there than they could do alone. Nothing where
/// the program acts as itself: it does not run as root, or root owns the area
/// (acting as its owner would change nothing).
std::optional<FsIdentity> AreaIdentity(const FileStatus& dir, std::uint32_t euid);

/// Within it, the calling thread's file layer learns about each directory once
/// (RealFileSystem): the identity it works with there (run as root, in an area
/// another user owns), and a descriptor to resolve names beneath it; and the
/// program's effective user once. A command changes no directory's owner and
/// makes no other user of itself, and a directory it works in is the one it
/// first found under that path (every file it then renames or writes is checked
/// by its device and inode), so that a batch of thousands of files does not
/// look its two directories up again for every call. A directory that cannot
/// be looked at or opened is tried again next time (the command may be about to
/// make it). Scopes nest: an inner one shares the outer one's answers, which go
/// with the outermost.
class DirectoryScope {
 public:
  DirectoryScope();
  ~DirectoryScope();
  DirectoryScope(const DirectoryScope&) = delete;
  DirectoryScope& operator=(const DirectoryScope&) = delete;
};

/// The identity a program running as `euid` takes in the directory `dir`, as
/// AreaIdentity says, through the calling thread's DirectoryScope where one is
/// open. Nothing where the directory cannot be looked at: the call that
/// follows fails there on its own and says why.
std::optional<FsIdentity> IdentityInDirectory(const std::string& dir);

/// Within a DirectoryScope, the descriptor it keeps for `dir`, which `open`
/// opens when first asked for (a descriptor, or -1 with errno set, which is
/// not kept). Nothing outside a scope: the caller opens and closes its own.
std::optional<int> KeptDirectory(std::string_view dir, const std::function<int()>& open);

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

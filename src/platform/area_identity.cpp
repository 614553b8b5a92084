#include "platform/area_identity.h"

#include <sys/fsuid.h>

namespace dorventa::platform {

std::optional<FsIdentity> AreaIdentity(const FileStatus& dir, std::uint32_t euid) {
  // An area of root's own is worked in as root: acting as its owner changes
  // nothing (whoever else writes there is met by the checks of every open).
  if (euid != 0 || !dir.is_directory || dir.uid == 0) return std::nullopt;
  return FsIdentity{dir.uid, dir.gid};
}

ActingAs::ActingAs(const std::optional<FsIdentity>& identity) {
  if (!identity) return;
  // setfsuid and setfsgid answer with the old identity. Root, the only one
  // that asks, may take any.
  old_gid_ = static_cast<std::uint32_t>(::setfsgid(identity->gid));
  old_uid_ = static_cast<std::uint32_t>(::setfsuid(identity->uid));
  active_ = true;
}

ActingAs::~ActingAs() {
  if (!active_) return;
  // setfsuid and setfsgid tell no failure; going back to the identity the
  // thread had is always allowed.
  (void)::setfsuid(old_uid_);
  (void)::setfsgid(old_gid_);
}

}  // namespace dorventa::platform

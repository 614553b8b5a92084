/*
 * Compares a file's owner and links with the process's effective ids to choose between rewriting
 * it in place and replacing it.
 */
#include "platform/replacement.h"

#include <unistd.h>

namespace dorventa::platform {

bool OwnedByOther(const FileStatus& file) {
  return file.uid != ::geteuid() || file.gid != ::getegid();
}

bool ReplacedInPlace(const FileStatus& entry, const FileStatus& target) {
  const bool may_give_away = ::geteuid() == 0;
  return entry.is_link || target.links > 1 || (OwnedByOther(target) && !may_give_away);
}

}  // namespace dorventa::platform

#include "platform/area_identity.h"

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <utility>

#include "platform/unique_handles.h"

namespace dorventa::platform {

std::optional<FsIdentity> AreaIdentity(const FileStatus& dir, std::uint32_t euid) {
  // An area of root's own is worked in as root: acting as its owner changes
  // nothing (whoever else writes there is met by the checks of every open).
  if (euid != 0 || !dir.is_directory || dir.uid == 0) return std::nullopt;
  return FsIdentity{dir.uid, dir.gid};
}

namespace {

// The answers of the calling thread's open DirectoryScope.
struct IdentityAnswers {
  int depth = 0;
  std::optional<std::uint32_t> euid;
  std::map<std::string, std::optional<FsIdentity>, std::less<>> dirs;
  std::map<std::string, UniqueFd, std::less<>> handles;
};

IdentityAnswers& Answers() {
  thread_local IdentityAnswers answers;
  return answers;
}

}  // namespace

DirectoryScope::DirectoryScope() {
  ++Answers().depth;
}

DirectoryScope::~DirectoryScope() {
  IdentityAnswers& answers = Answers();
  if (--answers.depth > 0) return;
  answers.euid.reset();
  answers.dirs.clear();
  // Only places to resolve names from: their close has nothing to report.
  answers.handles.clear();
}

std::optional<int> KeptDirectory(std::string_view dir, const std::function<int()>& open) {
  IdentityAnswers& answers = Answers();
  if (answers.depth == 0) return std::nullopt;
  if (auto it = answers.handles.find(dir); it != answers.handles.end()) return it->second.get();
  UniqueFd fd(open());
  if (!fd) return -1;
  const int kept = fd.get();
  answers.handles.emplace(std::string(dir), std::move(fd));
  return kept;
}

std::optional<FsIdentity> IdentityInDirectory(const std::string& dir) {
  IdentityAnswers& answers = Answers();
  const bool kept = answers.depth > 0;
  if (kept && !answers.euid) answers.euid = static_cast<std::uint32_t>(::geteuid());
  const std::uint32_t euid = kept ? *answers.euid : static_cast<std::uint32_t>(::geteuid());
  if (euid != 0) return std::nullopt;
  if (kept) {
    if (auto it = answers.dirs.find(dir); it != answers.dirs.end()) return it->second;
  }
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0) return std::nullopt;
  FileStatus status;
  status.is_directory = S_ISDIR(st.st_mode);
  status.uid = st.st_uid;
  status.gid = st.st_gid;
  std::optional<FsIdentity> identity = AreaIdentity(status, euid);
  if (kept) answers.dirs.emplace(dir, identity);
  return identity;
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

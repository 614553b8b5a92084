#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/semaphores.h"

namespace dorventa::catalog {

/// The locks of an area's catalogues, FILES.BBS and FILES.RDC where they exist
/// under their upper- or lower-case names (looked for without a directory read),
/// taken as a board expects (platform::FileSystem::LockCatalogue) in one fixed
/// order, and held while the object lives. `error` is 0, or why one was not
/// taken (platform::kErrorBusy, with the `holder` where known; ECANCELED when
/// the wait was called off) and `path` names it; the ones before stay held.
struct AreaLocks {
  platform::SemaphoreHold semaphores;  ///< let go last
  std::vector<platform::CatalogueLock> held;
  int error = 0;
  std::string path;
  long holder = 0;
};

/// Shared locks for a command that only reads the catalogues (show, check),
/// waited for a second at most, since reading goes on without them; exclusive
/// ones for one that changes them, waited for as the file layer says, after
/// the busy files the file layer names (platform::TakeSemaphores; `path` then
/// names the one that failed, and `error` is platform::kErrorBusy, ECANCELED,
/// or why it could not be made).
AreaLocks LockAreaCatalogues(platform::FileSystem& fs, const std::string& dir, bool exclusive);

}  // namespace dorventa::catalog

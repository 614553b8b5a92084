#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

// Busy files, the way FidoNet tossers and mailers say "busy" to each other:
// while one of the configured files exists, another program works in the
// areas, and a command that changes a catalogue waits. While it changes one,
// it makes the files itself, holding its process id, and removes them
// afterwards.
namespace dorventa::platform {

/// The busy files a command made, removed when the object goes. A command
/// that already holds them (one command calling another) holds nothing more.
class SemaphoreHold {
 public:
  SemaphoreHold() = default;
  SemaphoreHold(FileSystem& fs, std::vector<std::string> made);
  ~SemaphoreHold() { Release(); }
  SemaphoreHold(SemaphoreHold&& other) noexcept;
  SemaphoreHold& operator=(SemaphoreHold&& other) noexcept;
  SemaphoreHold(const SemaphoreHold&) = delete;
  SemaphoreHold& operator=(const SemaphoreHold&) = delete;
  /// Removes the files made, last first.
  void Release() noexcept;

 private:
  FileSystem* fs_ = nullptr;
  std::vector<std::string> made_;
};

/// What TakeSemaphores did: `error` 0 with the hold, or kErrorBusy when `path`
/// existed for the whole wait (`holder` the process id it names, else 0),
/// ECANCELED when the wait was called off, or why `path` could not be made.
/// The files made before a failure are removed again.
struct TakenSemaphores {
  int error = 0;
  std::string path;
  long holder = 0;
  SemaphoreHold hold;
};

/// Takes the file layer's busy files (FileSystem::semaphores) in one fixed
/// order: waits while one exists, for as long as the file layer waits for a
/// lock and telling its observer, then creates it (exclusively) with this
/// process's id. One that names a process no longer running on this host is
/// left over from a program that ended without removing it: it is removed
/// and the file layer's observer told (FileSystem::TellStaleSemaphore).
TakenSemaphores TakeSemaphores(FileSystem& fs);

/// The paths of a colon-separated list (DORVENTA_SEMAPHORES); empty parts
/// are passed over.
std::vector<std::string> SplitSemaphoreList(std::string_view list);

/// The process a busy file names: its content starts with the process id,
/// maybe followed by blanks and the host's name. 0 when it names none, or
/// another host.
long SemaphoreOwner(std::string_view content, std::string_view this_host);

}  // namespace dorventa::platform

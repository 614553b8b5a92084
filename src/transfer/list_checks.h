#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/semaphores.h"

// The checks every command makes before its first change, shared by the
// transfers and the edits: each refusal leaves the areas untouched.
namespace dorventa::transfer {

class Transaction;

/// A command that was refused before its first change: the line that says why,
/// and the path and cause for the command line.
struct Refusal {
  std::string line;
  std::string path;
  int error = 0;
};

/// True for the names of an area's own lists (FILES.BBS, FILES.RDC and their
/// temporary lists), in any case.
bool IsOwnList(std::string_view name);

/// A catalogue as a command finds it before it changes anything.
struct ListState {
  std::string path;
  bool exists = false;
  platform::File file;  ///< open when it exists: for writing where it will change
  std::string dir;      ///< what CheckList was asked, for a second look
  std::string canonical;
  bool change = false;
};

/// What a list held when the command locked it, which its change is based on:
/// the file, its size, its content's last change and its last bytes.
struct ListBasis {
  std::string path;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  std::string tail;  ///< the last bytes, up to kBasisTail
};
inline constexpr std::size_t kBasisTail = 4096;

/// The catalogues' locks that a command holds until it has ended, and what the
/// lists held then: a writer that takes no lock may still change them.
struct ListLocks {
  platform::SemaphoreHold semaphores;  ///< let go last
  std::vector<platform::CatalogueLock> held;
  std::vector<ListBasis> bases;
  const ListBasis* Find(const std::string& path) const;
};

/// The basis of an open list (read from its start afterwards).
ListBasis BasisOf(platform::File& file, const std::string& path);

/// Looks at a catalogue the command reads (`change` false) or changes. A list
/// that will change must be a writable regular file; one that is missing is
/// created when `may_create`, else it is a refusal like any other.
std::optional<Refusal> CheckList(platform::FileSystem& fs, const std::string& dir,
                                 std::string_view canonical, bool change, bool may_create,
                                 ListState& state);

/// A command that changes a list first takes the busy files the file layer
/// names (platform::TakeSemaphores); then it takes the locks of the
/// catalogues found (CheckList) as a board expects them:
/// exclusive for one that will change, shared for one that is only read, in
/// one fixed order (by path) so that two commands never wait for each other.
/// A list that was replaced since it was opened is opened and checked anew.
/// Refused when a list stays locked for the whole wait (kErrorBusy); a wait
/// that is called off raises the stop (platform::Stopped). Nothing has
/// changed then.
std::optional<Refusal> LockLists(platform::FileSystem& fs, std::vector<ListState*> lists,
                                 ListLocks& locks);

/// A leftover temporary list beside a catalogue that will change may be the only
/// whole copy of a list another program was rewriting: a non-empty one refuses
/// the command. An empty one is removed. One that cannot be told (not a regular
/// file, read-only) refuses a command that rewrites the catalogue. Beside a list
/// that is rewritten it is looked for in any case, which reads the directory's
/// names; beside one that only grows, under its upper- and lower-case names,
/// so that an append costs the same in a directory of any size.
std::optional<Refusal> CheckLeftover(platform::FileSystem& fs, const std::string& dir,
                                     std::string_view canonical, bool rewrites);

/// Removes hidden files of ours that a crashed command left in a directory the
/// running command changes, where it has read the directory's names anyway.
void RemoveStaleOwnFiles(platform::FileSystem& fs, const std::string& dir);

/// Runs a command again when a writer that takes no lock changed one of its
/// lists in a way it cannot carry over (platform::kErrorChanged): the command
/// was taken back whole, and runs anew on what the lists hold now, a few times
/// at most; then its failure stands.
inline constexpr int kRunsWhileChanging = 5;
template <typename Result, typename Run, typename Changed>
Result RunUntilSettled(Run run, Changed changed) {
  for (int attempt = 1;; ++attempt) {
    try {
      Result result = run();
      if (attempt < kRunsWhileChanging && changed(result)) continue;
      return result;
    } catch (const platform::IoError& e) {
      if (e.kind() != platform::ErrorKind::kChanged || attempt >= kRunsWhileChanging) throw;
    }
  }
}

/// Runs a command's phases in their order, each as far as the one before lets
/// it go on: Check (every file and list, locked), Prepare (everything it will
/// write, in hidden files of ours), Leftovers (leftover temporary lists and our
/// stale files beside the lists it changes), Apply (the steps, then Commit or
/// Rollback). A phase that refuses says so in the command's result.
template <typename Command>
void RunPhases(Command& command) {
  if (command.Check() && command.Prepare() && command.Leftovers()) command.Apply();
}

/// Rolls the transaction back and raises the current exception again, with
/// what could not be undone added to its message. Call only from a handler.
[[noreturn]] void RethrowAfterUndo(Transaction& transaction);

}  // namespace dorventa::transfer

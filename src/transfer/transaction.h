#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "journal/recorder.h"
#include "platform/file_system.h"
#include "transfer/list_checks.h"

namespace dorventa::platform {
class BufferedWriter;
class Progress;
}  // namespace dorventa::platform

namespace dorventa::transfer {

/// The changes of one command to its areas, made so that they can be taken back.
///
/// A command prepares everything it will write in hidden files of its own
/// (`Prepare`), which no one else sees, and only then changes the areas step by
/// step: each step is recorded with what undoes it. When a step fails, Rollback
/// takes the steps back, newest first, and the areas are as they were; Commit
/// makes them final and removes the hidden files. A transaction that is
/// destroyed without either rolls back.
///
/// While it runs, it holds its hidden files open with a lock on each (the
/// newest ones of a large batch), which marks them as in use.
///
/// Every catalogue is at every moment its whole old or its whole new content:
/// appends are one write of whole lines or records behind the old end, and a
/// list that changes anywhere else is replaced by a rename.
class Transaction {
 public:
  /// With `progress`, each Prepare reports the bytes it wrote and then raises
  /// IoError (kErrorStopped) when a stop was requested: the preparing is the
  /// part of a command that may be stopped.
  explicit Transaction(platform::FileSystem& fs, platform::Progress* progress = nullptr)
      : fs_(fs), progress_(progress) {}
  /// What the lists held when the command locked them: before a list is
  /// replaced, what a writer that takes no lock did meanwhile is carried over
  /// (appended bytes, raised counters) or, for any other change, the step
  /// fails with kErrorChanged and the command is taken back.
  explicit Transaction(platform::FileSystem& fs, platform::Progress* progress,
                       const ListLocks& lists)
      : fs_(fs), progress_(progress), lists_(&lists) {}
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  /// A new hidden file of ours in `dir` (".dorventa-<what>.XXXXXX") that `fill`
  /// writes; it is flushed (unless not `flush`: a file that never takes a
  /// list's or a file's place, only lends its bytes to an append or proves
  /// that the directory takes a new file) and closed, and removed again at the
  /// end whatever happens. Returns its path. Raises platform::IoError.
  std::string Prepare(const std::string& dir, std::string_view what,
                      const std::function<void(platform::BufferedWriter&)>& fill,
                      bool flush = true);
  /// The same for a file whose content is copied from `source`, read from its
  /// start; flushed only when `flush` (a move, which removes the source next).
  std::string PrepareCopy(const std::string& dir, std::string_view what, platform::File& source,
                          bool flush, platform::Progress* progress = nullptr);

  // The steps. Each raises platform::IoError when it fails, having changed nothing.

  /// Moves a file into place without replacing anything that appeared there
  /// meanwhile. False, with nothing changed, where the file system cannot rename
  /// without replacing; the caller then copies. `from` must still name the file
  /// `opened` (its device and inode, from the open descriptor) before and after
  /// the rename: a link or another file swapped in under the name is refused
  /// (ELOOP) and left where it was.
  bool PlaceByRename(const std::string& from, const std::string& to,
                     const platform::FileStatus& opened);
  /// Gives a file of a directory another name without replacing anything: a
  /// rename, or where the file system cannot rename so, a second name now and
  /// the old one removed at Commit (the removal is then the last step). With
  /// `same_file` the new name already names this very file (a case-blind file
  /// system and a new name that differs in case only), and it is renamed over.
  void RenameWithin(const std::string& dir, const std::string& from, const std::string& to,
                    bool same_file);
  /// Puts a prepared copy in place under its real name without replacing
  /// anything (a rename, or a link where the file system cannot rename so).
  void PlaceCopy(const std::string& prepared, const std::string& to);
  /// Appends a prepared file's content to a list, creating the list when
  /// `exists` is false. A list that is a link is appended to only as Replace
  /// writes through one. Where the file system will not make the list longer,
  /// the list is replaced by its old content and the new one.
  void Append(const std::string& dir, const std::string& list, bool exists,
              const std::string& prepared);
  /// Replaces a list with a prepared file's content: by a rename, or in place
  /// through `in_place_temporary` (FILESNEW.BBS, FILESNEW.RDC) where a rename
  /// would change what the area relies on (a symbolic link to a file of the
  /// area's owner inside the area, more hard links, an owner that cannot be
  /// kept); a link anywhere else is refused (catalog::RequireOwnList). The
  /// prepared file must lie in the list's directory.
  void Replace(const std::string& dir, const std::string& list, const std::string& prepared,
               std::string_view in_place_temporary);
  /// Removes a file as the command's last step, at Commit, since it cannot be
  /// undone: after every other step is flushed.
  void RemoveLast(const std::string& dir, const std::string& path);
  /// Takes a file out of its directory in a way that can be undone: it moves to
  /// a hidden name of ours beside it, and is removed at Commit after every step
  /// is flushed. For commands that remove several files.
  void Hide(const std::string& dir, const std::string& path);

  /// Moves a file into the trash of its volume (transfer/trash.h), writing its
  /// .trashinfo first, as a step that can be undone. RemoveLast and Hide do
  /// this instead while a TrashScope is active. Raises platform::IoError
  /// (EXDEV) where no trash can be made on the file's volume.
  void MoveToTrash(const std::string& dir, const std::string& path);

  /// Flushes the steps' directories, makes the last removal, and makes the
  /// changes final. Raises platform::IoError before anything is final; the
  /// caller then rolls back.
  void Commit();
  /// Takes back every step done, newest first. Empty when everything was taken
  /// back; otherwise what could not be, for the message.
  std::string Rollback() noexcept;

 private:
  /// Appends in place; false, with nothing changed, where the file system
  /// will not make the list longer.
  bool AppendInPlace(const std::string& dir, const std::string& list, const std::string& prepared);

  struct Step {
    std::string description;  ///< what stands where when this cannot be undone
    std::function<void()> undo;
  };

  /// A hidden file of ours: what it was created as (device and inode from its
  /// descriptor), and the descriptor itself where the command reads it or sets
  /// its mode again. Its name is never opened again: anyone who can write the
  /// directory can rename a link over it.
  struct Hidden {
    std::string path;
    platform::FileStatus identity;
    std::shared_ptr<platform::File> file;  ///< null for copies, which are only renamed
  };

  platform::FileSystem& fs_;
  platform::Progress* progress_;
  std::vector<Step> steps_;
  std::vector<Hidden> hidden_;     ///< our files, removed at the end
  std::vector<std::string> dirs_;  ///< directories to flush at the end
  std::optional<std::pair<std::string, std::string>> last_removal_;  ///< directory, path
  std::vector<std::string> hidden_away_;  ///< files taken out by Hide, removed at Commit
  /// Our hidden files, kept open and locked while the command runs, so that no
  /// check or repair takes them for stale ones; the newest few only, as a batch
  /// of thousands of files must not hold thousands of descriptors.
  std::vector<platform::File> held_;
  bool finished_ = false;
  const ListLocks* lists_ = nullptr;
  /// Per list replaced: how much of the old list the new one holds, and when
  /// the old one last changed then; LookOnceMore compares the old list again.
  struct Carried {
    std::string list;
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;
    bool counters = false;
  };
  std::vector<Carried> carried_;
  /// The steps for the journal (journal/recorder.h).
  journal::Notes notes_;

  void Touch(const std::string& dir);
  /// Opens a list of `dir` to write it; raises IoError unless it is the area's
  /// own (catalog::RequireOwnList).
  platform::File OpenOwnList(const std::string& dir, const std::string& list);
  std::string CopyToHidden(const std::string& dir, std::string_view what, platform::File& source,
                           bool flush, platform::Progress* progress, bool keep_open);
  /// The hidden file of ours created under `path`; raises IoError when there is none.
  Hidden& Own(const std::string& path);
  /// Its open descriptor, at its start.
  platform::File& OwnFile(const std::string& path);
  /// Raises IoError (ELOOP) unless `path` still names that hidden file.
  void RequireOwn(const std::string& path);
  void SyncDirectories();
  void RemoveHidden() noexcept;
  // Keeps a hidden file of ours open and locked until the command ends.
  void Hold(platform::File file);
  /// Brings the prepared new content of `list` up to what the list holds now
  /// (see the constructor); nothing where there is no basis to compare with.
  void CarryOver(const std::string& list, const std::string& prepared, bool counters);
  /// After the rename: what was written into the old list (`old`, a second name
  /// of it) at the last moment goes into the new one.
  void LookOnceMore(const std::string& dir, const std::string& list, const std::string& old);
  /// Taking a replacement back: what was appended to the new list (`placed`
  /// when it took its place) goes to the end of the old one (`old`, a second
  /// name of it) before that takes its place again.
  void CarryBack(const std::string& list, const platform::FileStatus& placed,
                 const std::string& old);
  // Opens a hidden file of ours that came by a rename or a link, and holds it.
  void HoldPath(const std::string& path);
  /// For the journal: the whole content of an open file.
  static std::string Content(platform::File& file);
};

}  // namespace dorventa::transfer

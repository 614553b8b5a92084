#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/record.h"

namespace dorventa::platform {
class BufferedWriter;
class File;
class FileSystem;
struct FileStatus;
}  // namespace dorventa::platform

// How a command's changes reach the journal: its transaction notes each step
// as it makes it, and its commit hands the notes to the journal, or to the
// undo that runs on this thread.
namespace dorventa::journal {

/// Where the commands of this process are journaled; none unless set (the
/// three programs set it at their start, tests where they look at it).
void SetJournalPath(std::string path);
std::string JournalPath();

/// Takes a command's record instead of the process's journal: an undo or redo
/// marks its command there instead of adding a new one. For as long as it
/// lives, on the thread that made it.
class Sink {
 public:
  Sink();
  virtual ~Sink();
  Sink(const Sink&) = delete;
  Sink& operator=(const Sink&) = delete;
  /// Raises platform::IoError when the record cannot be written: the command
  /// is then taken back.
  virtual void Committed(platform::FileSystem& fs, Record record) = 0;

 private:
  Sink* outer_;
};

/// Whether a transaction on this thread is journaled: only then does it note
/// its steps (which reads the lists it replaces once more).
bool Active();

/// The status of what stands at `path` (not followed); raises
/// platform::IoError when there is none.
platform::FileStatus StatusOf(platform::FileSystem& fs, const std::string& path);
/// A mark of the file that `status` describes.
FileMark MarkOf(const platform::FileStatus& status);

/// Difference() of the first `old_size` bytes of `old_list` and all of
/// `new_list`, reading into memory only the stretch where the two differ (a
/// command changes a few entries of a list of millions).
std::vector<Hunk> DifferenceOfFiles(platform::File& old_list, std::uint64_t old_size,
                                    platform::File& new_list, bool counters);

/// Locate() in the first `size` bytes of `list`, reading only where each hunk
/// stood (and, for one that moved, searching the list in 64 KiB reads).
std::optional<std::vector<std::uint64_t>> LocateInFile(platform::File& list, std::uint64_t size,
                                                       const std::vector<Hunk>& hunks,
                                                       bool backward, bool counters);

/// Apply() to the first `size` bytes of `list`, written to `out` as it goes;
/// returns how many bytes it wrote.
std::uint64_t ApplyFromFile(platform::File& list, std::uint64_t size,
                            const std::vector<Hunk>& hunks, const std::vector<std::uint64_t>& at,
                            bool backward, platform::BufferedWriter& out);

/// The steps of one transaction.
class Notes {
 public:
  Notes();
  bool active() const { return active_; }
  /// A repair's record, not a describe's.
  void SetKind(Kind kind) { kind_ = kind; }

  void CopySource(const std::string& prepared, const std::string& source);
  /// A file moved; `placed`, where given, is what `to` names now (else it is
  /// looked at when the record is written).
  void Moved(const std::string& from, const std::string& to,
             const platform::FileStatus* placed = nullptr);
  void Copied(const std::string& prepared, const std::string& to);
  void Removed(platform::FileSystem& fs, const std::string& path);
  void Trashed(const std::string& from, const std::string& to, const std::string& info,
               std::string info_text);
  void Replaced(const std::string& list, bool existed, std::string_view old_content,
                std::string_view new_content);
  /// The same for a list replaced by `new_list`, of which `old_list` held its
  /// first `old_size` bytes: only the stretch where the two differ is read
  /// into memory (a command changes a few entries of a list of millions).
  void Replaced(const std::string& list, platform::File& old_list, std::uint64_t old_size,
                platform::File& new_list);
  void Appended(const std::string& list, std::uint64_t offset, std::string bytes);

  /// At the commit, once every step is flushed: the record goes to this
  /// thread's sink or the process's journal. Raises platform::IoError when it
  /// cannot be written.
  void Commit(platform::FileSystem& fs);
  /// The commit failed after the record was written: it is struck out again,
  /// as far as the journal can still be written.
  void Retract(platform::FileSystem& fs) noexcept;

 private:
  Record Finish(platform::FileSystem& fs);
  bool active_;
  std::optional<Kind> kind_;
  std::map<std::string, std::string> copy_sources_;
  std::vector<FileStep> files_;
  std::vector<ListChange> lists_;
  std::uint64_t written_ = 0;  ///< the record's number in the journal, once written
};

}  // namespace dorventa::journal

#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one command did to its areas, kept so that it can be taken back and
// done again: the files it placed, copied or took away, and for each catalogue
// the exact bytes it removed and added, with where they stood.
namespace dorventa::journal {

/// A stretch of a catalogue that a command changed: at `old_offset` of the old
/// list stood `removed`; at `new_offset` of the new one stands `added`. The
/// line or record that follows the stretch, the same in both lists (empty at
/// the end), finds it again when the list has moved meanwhile.
struct Hunk {
  std::uint64_t old_offset = 0;
  std::uint64_t new_offset = 0;
  std::string removed;
  std::string added;
  std::string following;
  bool operator==(const Hunk&) const = default;
};

/// One catalogue (FILES.BBS or FILES.RDC) that a command changed.
struct ListChange {
  std::string path;
  bool existed = true;    ///< whether the list was there before the command
  bool counters = false;  ///< FILES.RDC: compared by 16-byte records, else by lines
  std::vector<Hunk> hunks;
  bool operator==(const ListChange&) const = default;
};

/// What a file of the command stands as afterwards (or stood as before a
/// removal): enough to tell whether someone changed it since.
struct FileMark {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  bool operator==(const FileMark&) const = default;
};

enum class FileOp : std::uint8_t {
  kMoved = 1,    ///< `from` now stands as `to` (a rename, or a copy and removal)
  kCopied = 2,   ///< `to` is a new copy of `from`
  kRemoved = 3,  ///< `from` was deleted for good
  kTrashed = 4,  ///< `from` went into a trash as `to`, described by `info`
};

struct FileStep {
  FileOp op = FileOp::kMoved;
  std::string from;
  std::string to;
  std::string info;       ///< kTrashed: the .trashinfo file's path
  std::string info_text;  ///< kTrashed: its content
  FileMark mark;          ///< `to` after the command; `from` for kRemoved
  FileMark source;        ///< kCopied: `from` when it was copied
  bool operator==(const FileStep&) const = default;
};

enum class Kind : std::uint8_t {
  kCopy = 1,
  kMove = 2,
  kDelete = 3,
  kRename = 4,
  kDescribe = 5,
  kRepair = 6,
};

/// One command in the journal.
struct Record {
  std::uint64_t id = 0;
  Kind kind = Kind::kDescribe;
  std::int64_t time = 0;  ///< seconds since the epoch, when it was done
  std::vector<FileStep> files;
  std::vector<ListChange> lists;
  bool undone = false;  ///< taken back (and not done again since)
  bool operator==(const Record&) const = default;
};

/// The kind a record's steps make: a removal is a delete, a rename within a
/// directory a rename, a copy a copy, a move a move, lists alone a describe.
Kind KindOf(const std::vector<FileStep>& files);

/// The stretches that turn `old_content` into `new_content`, by lines (a line
/// ends after LF, a lone CR, or at the end) or by 16-byte records. Applying
/// them forward gives `new_content` from `old_content`, backward the reverse.
std::vector<Hunk> Difference(std::string_view old_content, std::string_view new_content,
                             bool counters);

/// Lines (or 16-byte records) one after another, cut as Difference cuts
/// them, for a difference that looks only a few hundred of them ahead: a list
/// in memory or a stretch of a file.
class UnitSource {
 public:
  virtual ~UnitSource() = default;
  /// The unit `k` places after the next one (0: the next), or nothing where
  /// the units end first; it stays valid until the next call on the source.
  virtual std::optional<std::string_view> Ahead(std::size_t k) = 0;
  /// Passes the next `n` units, which Ahead has shown.
  virtual void Pass(std::size_t n) = 0;
  /// What is at hand but not yet cut into units, while Ahead holds none (else
  /// nothing): a difference passes over bytes alike in both lists at once.
  virtual std::string_view Uncut() = 0;
  /// Passes the first `n` bytes of Uncut(), which end a unit.
  virtual void Skip(std::size_t n) = 0;
};

/// The length of the line (or record) at the start of `bytes`, or nothing
/// where what follows `bytes` may still belong to it (`at_end`: nothing does).
std::optional<std::size_t> UnitLength(std::string_view bytes, bool counters, bool at_end);

/// Difference() of the units of two stretches whose offsets count from `base`.
std::vector<Hunk> DifferenceOfUnits(UnitSource& old_units, UnitSource& new_units,
                                    std::uint64_t base, bool counters);

/// Where `hunks` stand in `content` when they are taken back (`backward`: their
/// added bytes are looked for) or done again (their removed bytes): the offset
/// of each, or nothing when one is not found where it stood nor, with what
/// followed it, anywhere once. In a FILES.RDC (`counters`) only the name of
/// the record that follows must be as it was.
std::optional<std::vector<std::uint64_t>> Locate(std::string_view content,
                                                 const std::vector<Hunk>& hunks, bool backward,
                                                 bool counters = false);

/// What Locate looks at in a list, wherever the list is: whether `bytes`
/// stand at `at` followed by `following` (StandsAt), and where `needle` first
/// stands at or after `from`.
struct LocateSource {
  std::function<bool(std::uint64_t at, std::string_view bytes, std::string_view following)>
      stands_at;
  std::function<std::optional<std::uint64_t>(std::string_view needle, std::uint64_t from)> find;
};
/// Locate in what `source` looks at.
std::optional<std::vector<std::uint64_t>> LocateIn(const LocateSource& source,
                                                   const std::vector<Hunk>& hunks, bool backward);
/// Whether `bytes` stand at `at` in `content`, followed by `following`. Of a
/// record that follows, only the name counts: a board raises counters in place.
bool StandsAt(std::string_view content, std::uint64_t at, std::string_view bytes,
              std::string_view following, bool counters);

/// `content` with the hunks found at `at` (from Locate) taken back or done again.
std::string Apply(std::string_view content, const std::vector<Hunk>& hunks,
                  const std::vector<std::uint64_t>& at, bool backward);

/// The record as bytes, and back; nothing when the bytes are no record.
std::string Encode(const Record& record);
std::optional<Record> Decode(std::string_view bytes);

/// The last part of a path.
std::string LastName(const std::string& path);
/// The directory of a path.
std::string DirectoryOf(const std::string& path);

}  // namespace dorventa::journal

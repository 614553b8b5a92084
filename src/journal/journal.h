#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "journal/record.h"
#include "platform/file_system.h"

// The journal of the commands a user made: one file per user, shared by the
// window, the command line and the terminal program, so that any of them can
// take back what any did.
namespace dorventa::journal {

/// The journal's format. A journal of a higher number is left alone.
inline constexpr std::uint32_t kVersion = 1;
/// How many commands the journal keeps; older ones drop out.
inline constexpr std::size_t kCommandsKept = 100;
/// How many the file may hold before it is written anew with the kept ones
/// only: not at every command once it holds kCommandsKept, as a record of a
/// batch of thousands of files takes megabytes.
inline constexpr std::size_t kCommandsHeld = kCommandsKept + kCommandsKept / 2;

/// Where the journal of this user lives: `$XDG_STATE_HOME/dorventa/journal`,
/// else `$HOME/.local/state/dorventa/journal`; empty when neither is set (a
/// relative XDG_STATE_HOME counts as unset, as desktops treat it).
std::string PathFromEnvironment(const char* xdg_state_home, const char* home);
/// The same for this process's environment.
std::string PathFromEnvironment();

/// The journal, open and locked for as long as the object lives.
///
/// The file is a header (a magic line and the version) and then one frame per
/// event: its length, a checksum and the event, which is a command's record
/// or the mark that one was taken back or done again. A crash while a frame is
/// written leaves a torn last frame: it is ignored, and cut off before the
/// next is written.
class Journal {
 public:
  /// Locks the journal at `path` as a board's catalogue is locked (creating it
  /// and its directories when missing) and reads it. Raises platform::IoError;
  /// EPROTO for a journal of a higher version.
  Journal(platform::FileSystem& fs, std::string path);
  /// The same, waiting at most `wait` for another holder (a window that only
  /// looks must not wait for a long undo).
  Journal(platform::FileSystem& fs, std::string path, std::chrono::milliseconds wait);
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  /// The commands it holds, oldest first; those taken back stand last.
  /// Decoded when first asked for: a command that only adds its record reads
  /// the others' records only as far as their numbers.
  const std::vector<Record>& commands() const;
  const std::string& path() const { return path_; }

  /// The newest command not taken back, and the one taken back last.
  const Record* ToUndo() const;
  const Record* ToRedo() const;

  /// Writes and flushes a command done: it gets the next number, and the
  /// commands taken back can no longer be done again. Returns its number.
  std::uint64_t Add(Record record);
  /// Writes and flushes that a command was taken back, or done again, with
  /// what its files stand as now (`updated`, the same command).
  void Mark(const Record& updated, bool undone);
  /// Writes and flushes that a command added was not done after all: its
  /// commit failed after it was written, and it was taken back.
  void Retract(std::uint64_t id);

 private:
  // Where an event's record lies in the file, and what it must be.
  struct Place {
    std::uint64_t id = 0;  ///< the number of its command
    char type = 0;
    std::uint64_t offset = 0;  ///< of the payload
    std::size_t length = 0;
    std::uint32_t checksum = 0;  ///< the frame's
  };
  struct Kept {
    Place place;
    bool undone = false;
  };

  void Read();
  static bool Intact(platform::File& file, const Place& place);
  std::optional<std::string> Payload(platform::File& file, const Place& place) const;
  Place Write(char type, std::uint64_t id, std::string_view payload);
  void Rewrite();

  platform::FileSystem& fs_;
  std::string path_;
  std::chrono::milliseconds wait_;
  platform::LockedCatalogue lock_;
  std::vector<Kept> kept_;
  mutable std::vector<Record> commands_;  ///< kept_ decoded, once asked for
  mutable bool decoded_ = false;
  std::uint64_t next_id_ = 1;
  std::uint64_t valid_size_ = 0;  ///< bytes of whole frames (after the header)
  std::size_t held_ = 0;          ///< the commands the file holds, kept or not
};

}  // namespace dorventa::journal

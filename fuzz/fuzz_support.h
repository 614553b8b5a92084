#pragma once

// Shared pieces of the fuzz harnesses: how an input is cut into fields, a
// scratch file area (in memory, or on the disk), description lists that record what the
// operations report, and the reading rules of a description list written out
// the plain way, as the reference the harnesses compare the operations with.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffered.h"
#include "platform/file_system.h"
#include "settings/settings_file.h"
#include "support/list_text.h"

namespace dorventa::fuzz {

/// Stops the run with the message and the input's fields when `ok` is false.
void Check(bool ok, std::string_view what);
/// As Check, and shows the expected and the actual bytes.
void CheckBytes(std::string_view expected, std::string_view actual, std::string_view what);

/// An input: a fixed-size header of option bytes (missing bytes are zero), then
/// fields separated by kSeparator (missing fields are empty).
inline constexpr std::string_view kSeparator = "\x1F\x1E\x1F";

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size, std::size_t header_size);

  std::uint8_t Byte(std::size_t i) const {
    return i < header_.size() ? static_cast<std::uint8_t>(header_[i]) : std::uint8_t{0};
  }
  std::uint16_t Word(std::size_t i) const {
    return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8));
  }
  std::string_view Field(std::size_t i) const {
    return i < fields_.size() ? fields_[i] : std::string_view();
  }

 private:
  std::string header_;
  std::vector<std::string_view> fields_;
};

/// Size of the buffers through which the operations stream a list.
inline constexpr std::size_t kStreamBuffer = platform::kStreamBufferSize;
inline constexpr std::size_t kFillerMax = kStreamBuffer;
/// `size` bytes (at most kFillerMax) of filler: lines of capitals that name no
/// file a harness uses, or with `one_line` a single line without a line end.
/// Put in front of the fuzzed content, it moves that content across the end of
/// the first stream buffer.
std::string_view Filler(std::size_t size, bool one_line);
/// The filler size that makes fuzzed content start `back` bytes (up to 4095)
/// before the end of the first stream buffer.
inline std::size_t FillerSize(std::uint16_t back) {
  return kStreamBuffer - back % 4096;
}

// ---------------------------------------------------------------------------
// Files

/// The file layer the runs work on: in memory, so that a run costs no disk
/// access and no flush, or the real disk when DORVENTA_FUZZ_ON_DISK is set (the
/// smoke runs do both). The helpers below work on the same one.
platform::FileSystem& FileLayer();

/// A scratch directory: on the disk made once per process in /dev/shm (or the
/// temporary directory) and removed at exit; in memory "/scratch". Each run
/// empties it and builds its area anew.
class Scratch {
 public:
  static Scratch& Get();

  /// Empties the scratch directory and returns it.
  const std::string& Reset();
  /// A directory below the scratch directory, made when it is missing.
  std::string Dir(std::string_view name);

 private:
  Scratch();
  std::string root_;
};

void WriteFile(const std::string& path, std::string_view bytes);
/// The whole content; stops the run when it cannot be read.
std::string ReadFile(const std::string& path);
/// The bytes `write` writes into a new file at `path`, which goes again: a
/// list's new content, as a command prepares it from the lists it opened.
std::string WrittenBy(const std::string& path,
                      const std::function<void(platform::BufferedWriter&)>& write);
bool Exists(const std::string& path);
/// The names in a directory.
std::set<std::string> Names(const std::string& dir);

/// The file layer and a settings file, for one run.
struct Area {
  explicit Area(const std::string& settings_path)
      : settings(fs, settings::SettingsLocation{settings_path, false}) {}

  platform::FileSystem& fs = FileLayer();
  settings::SettingsFile settings;
};

/// The catalogue's name under which a run creates it: the canonical upper case
/// or one of two other spellings, which the operations must find and keep.
std::string CatalogueSpelling(std::string_view canonical, unsigned variant);
/// With this spelling the catalogue lies under its canonical name, and a decoy
/// lies beside it in small letters: the exact name wins, and the decoy must
/// stay as it is.
inline constexpr unsigned kSpellingWithDecoy = 3;

// ---------------------------------------------------------------------------
// The reading rules, the plain way

/// A to z folded to capitals, every other byte as it is.
std::string Fold(std::string_view text);

/// A description list as its readers see it (shared with the tests).
using testing::ListText;
using testing::ReadListText;

/// The entry-line test on a whole line: the first N bytes folded equal the
/// folded name, and a blank, a tab or the end of the line follows. The empty
/// name matches nothing.
bool IsEntry(std::string_view line, std::string_view folded_name);
/// Whether the line starts with the prefix; the empty prefix starts nothing.
bool HasPrefix(std::string_view line, std::string_view prefix);
/// The continuation test: the line starts with a blank or a tab, or with the
/// prefix.
bool IsContinuation(std::string_view line, std::string_view prefix);
/// Where a continuation line's text starts: behind the prefix where it has
/// it, else behind its blanks and tabs.
std::size_t ContinuationStart(std::string_view line, std::string_view prefix);

/// The folded name in which a file name meets a list, empty when it matches no
/// line (the empty name, or one that code page 850 cannot write).
std::string FoldedListName(std::string_view name);

/// The continuation prefix of a settings record, built as the settings rules say:
/// the character (unless it is 1), then one space put in front per count, the
/// last character dropped whenever the prefix would grow beyond 255.
std::string PrefixFromRecord(unsigned char long_desc_char, std::int16_t space_count);

}  // namespace dorventa::fuzz

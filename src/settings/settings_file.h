#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::settings {

/// The settings file holds one record of this many bytes and nothing else.
inline constexpr std::size_t kRecordSize = 518;
/// The first byte of every record the program writes.
inline constexpr std::uint8_t kMarker = 2;
/// The LongDescChar value that stands for "no character".
inline constexpr unsigned char kNoLongDescChar = 1;
/// Capacity of each start-directory string.
inline constexpr std::size_t kMaxPathLength = 255;
/// The settings file's name.
inline constexpr std::string_view kSettingsFileName = "KALDURIN.INI";

/// The settings record. Little-endian on disk:
///   0 Marker (1), 1 LongDescChar (1), 2 SpaceCount (2, signed), 4 Drive1 (1),
///   5 Drive2 (1), 6 StartDir1 (1 length byte + 255), 262 StartDir2 (same).
struct Settings {
  std::uint8_t Marker = kMarker;
  unsigned char LongDescChar = kNoLongDescChar;
  std::int16_t SpaceCount = 0;
  char Drive1 = 0;
  char Drive2 = 0;
  std::string StartDir1;  ///< at most 255 bytes, as typed
  std::string StartDir2;  ///< at most 255 bytes, as typed

  bool operator==(const Settings&) const = default;
};

using Record = std::array<unsigned char, kRecordSize>;

/// The record's bytes; filler bytes are zero. Start directories longer than 255
/// bytes are cut to 255.
Record EncodeSettings(const Settings& settings);
/// Reads a record from the bytes there are; missing bytes read as zeros.
Settings DecodeSettings(std::string_view bytes);

/// The continuation prefix: `space_count` spaces, then the LongDesc character
/// (left out when it is kNoLongDescChar), at most 255 characters; spaces pushed
/// in front of a full prefix push its last character out.
std::string ContinuationPrefix(unsigned char long_desc_char, std::int16_t space_count);

/// Where the settings file is looked for when no other file is named.
struct SettingsLocation {
  std::string path;
  /// True for the user's configuration directory, which storing creates.
  bool create_directory = false;
};

/// KALDURIN.INI beside the executable when it already lies there (portable use);
/// otherwise KALDURIN.INI in the user's configuration directory, under "dorventa".
SettingsLocation SettingsFilePath();
/// The same rule, for an executable at `executable_path` and a configuration
/// directory `config_dir`.
SettingsLocation SettingsFilePathFor(platform::FileSystem& fs, std::string_view executable_path,
                                     std::string_view config_dir);

/// Why a settings file is not written: what lies under its name is not a settings
/// record that the program may replace. Nothing was changed.
enum class StoreRefusal {
  kDirectory,       ///< a directory
  kNotRegular,      ///< a pipe, a device or another special file
  kDanglingLink,    ///< a symbolic link to nothing
  kReadOnly,        ///< the owner-write bit is clear
  kForeignContent,  ///< neither empty, nor 518 bytes, nor a record cut short
  kNotWritable,     ///< this user may not write the file or its directory
};

/// The sentence that says why, in German and UTF-8 (the path as it is), as
/// "PATH ist ein Verzeichnis"; l10n::Localize knows its English. `error` is
/// the system's cause where there is one (kNotWritable).
std::string RefusalText(StoreRefusal reason, const std::string& path, int error = 0);

/// Raised by StoreSettings when it refuses the file; the file is unchanged.
class StoreRefused : public std::runtime_error {
 public:
  StoreRefused(StoreRefusal reason, const std::string& path, int error = 0);
  StoreRefusal reason() const { return reason_; }
  const std::string& path() const { return path_; }

 private:
  StoreRefusal reason_;
  std::string path_;
};

/// The settings file. Every call opens the file, reads or writes what it needs and
/// closes it again: nothing is held between calls, so a stored change applies to
/// the next call. Only StoreSettings opens it for writing: a read-only settings
/// file is read like any other. Failures raise platform::IoError, except in
/// SettingsFileValid.
class SettingsFile {
 public:
  SettingsFile(platform::FileSystem& fs, SettingsLocation location);

  const std::string& path() const { return location_.path; }

  /// True when the file opens and its first byte is the marker.
  bool SettingsFileValid();
  std::string GetContinuationPrefix();
  std::string GetStartDir1();
  std::string GetStartDir2();
  Settings LoadSettings();
  /// Writes the whole record, replacing the file at once: the record goes to a
  /// hidden new file beside it, which is flushed and then renamed over the file,
  /// and the directory is flushed. At every moment the file is either the old or
  /// the new record. The new file gets the old one's permissions (and owner, where
  /// that may be given). A symbolic link, a file with several hard links, or one
  /// that belongs to another user who could not be given the new file, is
  /// written in place instead, so that the link, the other names and the owner
  /// stay as they are.
  ///
  /// Only a missing file, an empty one, one of exactly 518 bytes, or a record cut
  /// short (the marker first, fewer than 518 bytes) is written: anything else may
  /// be another program's file named by mistake. A read-only file, a directory and
  /// every other file raise StoreRefused and stay as they are; failures of the
  /// file layer raise platform::IoError, also leaving the file as it was.
  void StoreSettings(const Settings& settings);

 private:
  std::string ReadBytes(std::size_t count);

  platform::FileSystem& fs_;
  SettingsLocation location_;
};

}  // namespace dorventa::settings

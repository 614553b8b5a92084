#include "settings/settings_file.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/replacement.h"

namespace dorventa::settings {

namespace {

constexpr std::size_t kStartDir1Offset = 6;
constexpr std::size_t kStartDir2Offset = 262;
constexpr std::size_t kPrefixBytes = 6;  // Marker to Drive2

void EncodeString(Record& record, std::size_t offset, const std::string& text) {
  std::size_t length = std::min(text.size(), kMaxPathLength);
  record[offset] = static_cast<unsigned char>(length);
  std::copy_n(text.begin(), length, record.begin() + static_cast<std::ptrdiff_t>(offset) + 1);
}

std::string DecodeString(std::string_view bytes, std::size_t offset) {
  if (offset >= bytes.size()) return {};
  std::size_t length = static_cast<unsigned char>(bytes[offset]);
  std::string_view text = bytes.substr(offset + 1, length);
  // Bytes the file does not have read as zeros.
  std::string result(text);
  result.resize(length, '\0');
  return result;
}

unsigned char ByteAt(std::string_view bytes, std::size_t offset) {
  return offset < bytes.size() ? static_cast<unsigned char>(bytes[offset]) : 0;
}

}  // namespace

Record EncodeSettings(const Settings& settings) {
  Record record{};
  record[0] = settings.Marker;
  record[1] = settings.LongDescChar;
  auto count = static_cast<std::uint16_t>(settings.SpaceCount);
  record[2] = static_cast<unsigned char>(count & 0xFF);
  record[3] = static_cast<unsigned char>(count >> 8);
  record[4] = static_cast<unsigned char>(settings.Drive1);
  record[5] = static_cast<unsigned char>(settings.Drive2);
  EncodeString(record, kStartDir1Offset, settings.StartDir1);
  EncodeString(record, kStartDir2Offset, settings.StartDir2);
  return record;
}

Settings DecodeSettings(std::string_view bytes) {
  Settings settings;
  settings.Marker = ByteAt(bytes, 0);
  // A file cut short before the LongDesc character has none, not a NUL character.
  settings.LongDescChar = bytes.size() > 1 ? ByteAt(bytes, 1) : kNoLongDescChar;
  settings.SpaceCount = static_cast<std::int16_t>(
      static_cast<std::uint16_t>(ByteAt(bytes, 2) | (ByteAt(bytes, 3) << 8)));
  settings.Drive1 = static_cast<char>(ByteAt(bytes, 4));
  settings.Drive2 = static_cast<char>(ByteAt(bytes, 5));
  settings.StartDir1 = DecodeString(bytes, kStartDir1Offset);
  settings.StartDir2 = DecodeString(bytes, kStartDir2Offset);
  return settings;
}

std::string ContinuationPrefix(unsigned char long_desc_char, std::int16_t space_count) {
  std::string prefix;
  if (long_desc_char != kNoLongDescChar) prefix += static_cast<char>(long_desc_char);
  // Each space goes in front; a full prefix loses its last character.
  const std::size_t spaces = space_count > 0 ? static_cast<std::size_t>(space_count) : 0;
  const std::size_t total = std::min<std::size_t>(spaces + prefix.size(), kMaxPathLength);
  if (spaces >= total) return std::string(total, ' ');
  return std::string(spaces, ' ') + prefix.substr(0, total - spaces);
}

SettingsLocation SettingsFilePathFor(platform::FileSystem& fs, std::string_view executable_path,
                                     std::string_view config_dir) {
  std::string beside;
  if (auto slash = executable_path.rfind('/'); slash != std::string_view::npos) {
    beside =
        platform::JoinPath(executable_path.substr(0, slash == 0 ? 1 : slash), kSettingsFileName);
    if (fs.Exists(beside)) return {beside, false};
  }
  if (!config_dir.empty()) {
    return {platform::JoinPath(platform::JoinPath(config_dir, "dorventa"), kSettingsFileName),
            true};
  }
  if (!beside.empty()) return {beside, false};
  return {std::string(kSettingsFileName), false};
}

SettingsLocation SettingsFilePath() {
  return SettingsFilePathFor(platform::DefaultFileSystem(), platform::ExecutablePath(),
                             platform::UserConfigDirectory());
}

SettingsFile::SettingsFile(platform::FileSystem& fs, SettingsLocation location)
    : fs_(fs), location_(std::move(location)) {}

// Reading opens the file for reading only: a settings file that this user may
// not write (read-only, or another user's) still serves every command; only
// StoreSettings writes.
std::string SettingsFile::ReadBytes(std::size_t count) {
  platform::OpenResult opened = fs_.OpenForReading(location_.path);
  if (!opened.ok()) throw platform::IoError("open", location_.path, opened.error);
  platform::File file = std::move(opened.file);
  std::string bytes(count, '\0');
  std::size_t got = 0;
  while (got < count) {
    std::size_t n = file.Read(bytes.data() + got, count - got);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  file.Close();
  return bytes;
}

bool SettingsFile::SettingsFileValid() {
  platform::OpenResult opened = fs_.OpenForReading(location_.path);
  if (!opened.ok()) return false;
  try {
    unsigned char marker = 0;
    std::size_t n = opened.file.Read(&marker, 1);
    opened.file.Close();
    return n == 1 && marker == kMarker;
  } catch (const std::exception&) {
    return false;
  }
}

std::string SettingsFile::GetContinuationPrefix() {
  Settings settings = DecodeSettings(ReadBytes(kPrefixBytes));
  return ContinuationPrefix(settings.LongDescChar, settings.SpaceCount);
}

std::string SettingsFile::GetStartDir1() {
  return LoadSettings().StartDir1;
}

std::string SettingsFile::GetStartDir2() {
  return LoadSettings().StartDir2;
}

Settings SettingsFile::LoadSettings() {
  return DecodeSettings(ReadBytes(kRecordSize));
}

namespace {

// The directory part and the name part of a path; the directory of a bare name
// is the current one.
std::string DirectoryOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A hidden name beside the settings file that no other program uses:
// ".dorventa-KALDURIN.INI." and six random letters or digits.
std::string TemporaryNameFor(const std::string& path) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string name = ".dorventa-" + NameOf(path) + ".";
  for (int i = 0; i < 6; ++i) name += kAlphabet[pick(random)];
  return platform::JoinPath(DirectoryOf(path), name);
}

// Errors that say this user may not write there: a refusal, not a failure.
bool IsNotPermitted(int error) {
  return error == EACCES || error == EPERM || error == EROFS;
}

// How a settings file that may be written is to be written.
enum class WriteWay { kReplace, kInPlace };

}  // namespace

std::string RefusalText(StoreRefusal reason, const std::string& path, int error) {
  switch (reason) {
    case StoreRefusal::kDirectory:
      return path + " ist ein Verzeichnis";
    case StoreRefusal::kNotRegular:
      return path + " ist keine gew\u00f6hnliche Datei";
    case StoreRefusal::kDanglingLink:
      return path + " ist ein symbolischer Link auf eine Datei, die es nicht gibt";
    case StoreRefusal::kReadOnly:
      return path + " ist schreibgesch\u00fctzt";
    case StoreRefusal::kForeignContent:
      return path +
             " ist keine Einstellungsdatei (ein Datensatz von 518 Bytes, der mit dem Byte 2 "
             "beginnt)";
    case StoreRefusal::kNotWritable:
      return path +
             " l\u00e4sst sich von diesem Benutzer nicht schreiben: " + platform::ErrorText(error);
  }
  return path;
}

StoreRefused::StoreRefused(StoreRefusal reason, const std::string& path, int error)
    : std::runtime_error("Einstellungen nicht gespeichert: " + RefusalText(reason, path, error)),
      reason_(reason),
      path_(path) {}

void SettingsFile::StoreSettings(const Settings& settings) {
  const std::string& path = location_.path;
  if (location_.create_directory) {
    auto slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) fs_.MakeDirectories(path.substr(0, slash));
  }

  // What lies under the name decides whether and how it is written.
  std::optional<platform::FileStatus> existing;
  WriteWay way = WriteWay::kReplace;
  int error = 0;
  const std::optional<platform::FileStatus> entry = fs_.LinkStatus(path, &error);
  if (!entry && error != ENOENT) throw platform::IoError("stat", path, error);
  if (entry) {
    existing = entry;
    if (entry->is_link) {
      existing = fs_.Stat(path, &error);
      if (!existing) {
        if (error == ENOENT) throw StoreRefused(StoreRefusal::kDanglingLink, path);
        throw platform::IoError("stat", path, error);
      }
    }
    if (existing->is_directory) throw StoreRefused(StoreRefusal::kDirectory, path);
    if (!existing->is_regular) throw StoreRefused(StoreRefusal::kNotRegular, path);
    if (existing->read_only) throw StoreRefused(StoreRefusal::kReadOnly, path);
    if (existing->size > kRecordSize) throw StoreRefused(StoreRefusal::kForeignContent, path);
    if (existing->size > 0 && existing->size < kRecordSize) {
      // A record cut short begins with the marker like a whole one.
      if (ByteAt(ReadBytes(1), 0) != kMarker)
        throw StoreRefused(StoreRefusal::kForeignContent, path);
    }
    // Renaming over the file would turn a link into a file, part the hard links,
    // or give the file to this user where only the superuser may give it back:
    // such a file keeps its inode.
    if (platform::ReplacedInPlace(*entry, *existing)) way = WriteWay::kInPlace;
  }

  const Record record = EncodeSettings(settings);
  if (way == WriteWay::kInPlace) {
    // Written over the old bytes without emptying the file first: a write cut
    // short leaves a record cut short, never an empty file.
    platform::OpenResult opened = fs_.OpenExisting(path);
    if (!opened.ok()) {
      if (IsNotPermitted(opened.error))
        throw StoreRefused(StoreRefusal::kNotWritable, path, opened.error);
      throw platform::IoError("open", path, opened.error);
    }
    platform::File file = std::move(opened.file);
    file.WriteAt(record.data(), record.size(), 0);
    file.Truncate(kRecordSize);
    file.Sync();
    file.Close();
    return;
  }

  platform::OpenResult created;
  std::string temporary;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryNameFor(path);
    created = fs_.CreateExclusive(temporary);
    if (created.error != EEXIST) break;
  }
  // Failures name the settings file: the hidden name is no concern of the operator's.
  if (!created.ok()) {
    if (IsNotPermitted(created.error))
      throw StoreRefused(StoreRefusal::kNotWritable, path, created.error);
    throw platform::IoError(platform::ErrorKind::kCreate, "create", path, created.error);
  }
  try {
    platform::File& file = created.file;
    file.Write(record.data(), record.size());
    // The new file keeps the old one's permissions and owner.
    if (existing) {
      file.SetMode(existing->mode & 07777);
      if (platform::OwnedByOther(*existing)) {
        file.SetOwner(existing->uid, existing->gid);
      }
    }
    file.Sync();
    file.Close();
    fs_.Rename(temporary, path);
  } catch (const platform::IoError& failed) {
    fs_.TryRemove(temporary);
    throw platform::IoError(failed.operation(), path, failed.error_number());
  } catch (...) {
    fs_.TryRemove(temporary);
    throw;
  }
  fs_.SyncDirectory(DirectoryOf(path));
}

}  // namespace dorventa::settings

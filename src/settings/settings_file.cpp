#include "settings/settings_file.h"

#include <algorithm>

#include "platform/file_system.h"
#include "platform/paths.h"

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
  settings.SpaceCount =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(ByteAt(bytes, 2) | (ByteAt(bytes, 3) << 8)));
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
    beside = platform::JoinPath(executable_path.substr(0, slash == 0 ? 1 : slash), kSettingsFileName);
    if (fs.Exists(beside)) return {beside, false};
  }
  if (!config_dir.empty()) {
    return {platform::JoinPath(platform::JoinPath(config_dir, "dorventa"), kSettingsFileName), true};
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

std::string SettingsFile::ReadBytes(std::size_t count) {
  platform::File file = fs_.OpenExistingOrThrow(location_.path);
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
  platform::OpenResult opened = fs_.OpenExisting(location_.path);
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

std::string SettingsFile::GetStartDir1() { return LoadSettings().StartDir1; }

std::string SettingsFile::GetStartDir2() { return LoadSettings().StartDir2; }

Settings SettingsFile::LoadSettings() { return DecodeSettings(ReadBytes(kRecordSize)); }

void SettingsFile::StoreSettings(const Settings& settings) {
  if (location_.create_directory) {
    auto slash = location_.path.rfind('/');
    if (slash != std::string::npos && slash > 0) {
      fs_.MakeDirectories(location_.path.substr(0, slash));
    }
  }
  Record record = EncodeSettings(settings);
  platform::File file = fs_.CreateOrTruncate(location_.path);
  file.Write(record.data(), record.size());
  file.Sync();
  file.Close();
}

}  // namespace dorventa::settings

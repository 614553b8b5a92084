// The settings record: decoding any bytes (a short file reads its missing bytes
// as zeros, and a missing LongDesc character as none), encoding, the round trip both ways, the
// continuation prefix, and the settings file operations on a real file, against the record layout
// written out the plain way.
//
// Input: the fields file bytes, start directory 1, start directory 2 (the last
// two for a record that is encoded, of any length).

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "settings/settings_file.h"

namespace dorventa::fuzz {
namespace {

constexpr std::size_t kSize = 518;
constexpr std::size_t kDir1 = 6;
constexpr std::size_t kDir2 = 262;

unsigned char At(std::string_view bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

// A length-prefixed string at `offset`; bytes the file lacks are zeros.
std::string StringAt(std::string_view bytes, std::size_t offset) {
  std::string text;
  for (std::size_t i = 0; i < At(bytes, offset); ++i)
    text += static_cast<char>(At(bytes, offset + 1 + i));
  return text;
}

settings::Settings Decoded(std::string_view bytes) {
  settings::Settings s;
  s.Marker = At(bytes, 0);
  s.LongDescChar = bytes.size() > 1 ? At(bytes, 1) : 1;  // a missing character is no character
  s.SpaceCount =
      static_cast<std::int16_t>(static_cast<std::uint16_t>(At(bytes, 2) | (At(bytes, 3) << 8)));
  s.Drive1 = static_cast<char>(At(bytes, 4));
  s.Drive2 = static_cast<char>(At(bytes, 5));
  s.StartDir1 = StringAt(bytes, kDir1);
  s.StartDir2 = StringAt(bytes, kDir2);
  return s;
}

// The 518 bytes of a record; strings cut to 255, filler bytes zero.
std::string Encoded(const settings::Settings& s) {
  std::string bytes(kSize, '\0');
  bytes[0] = static_cast<char>(s.Marker);
  bytes[1] = static_cast<char>(s.LongDescChar);
  bytes[2] = static_cast<char>(static_cast<std::uint16_t>(s.SpaceCount) & 0xFF);
  bytes[3] = static_cast<char>(static_cast<std::uint16_t>(s.SpaceCount) >> 8);
  bytes[4] = s.Drive1;
  bytes[5] = s.Drive2;
  for (auto [offset, text] : {std::pair{kDir1, s.StartDir1.substr(0, 255)},
                              std::pair{kDir2, s.StartDir2.substr(0, 255)}}) {
    bytes[offset] = static_cast<char>(text.size());
    bytes.replace(offset + 1, text.size(), text);
  }
  return bytes;
}

std::string AsBytes(const settings::Record& record) {
  return std::string(reinterpret_cast<const char*>(record.data()), record.size());
}

void CheckSettings(const settings::Settings& expected, const settings::Settings& actual,
                   std::string_view what) {
  CheckBytes(Encoded(expected), Encoded(actual), what);
  CheckBytes(expected.StartDir1, actual.StartDir1, std::string(what) + ": StartDir1");
  CheckBytes(expected.StartDir2, actual.StartDir2, std::string(what) + ": StartDir2");
  Check(expected == actual, what);
}

void Run(const Input& input) {
  const std::string_view bytes = input.Field(0);

  // Decoding any bytes, and encoding what was decoded.
  const settings::Settings decoded = settings::DecodeSettings(bytes);
  CheckSettings(Decoded(bytes), decoded, "decoded record");
  const std::string encoded = AsBytes(settings::EncodeSettings(decoded));
  CheckBytes(Encoded(decoded), encoded, "encoded record");
  CheckSettings(decoded, settings::DecodeSettings(encoded), "decoded again");

  // A record with start directories of any length: longer ones are cut to 255.
  settings::Settings record = decoded;
  record.StartDir1 = std::string(input.Field(1));
  record.StartDir2 = std::string(input.Field(2));
  const std::string record_bytes = AsBytes(settings::EncodeSettings(record));
  CheckBytes(Encoded(record), record_bytes, "encoded record with given directories");
  settings::Settings cut = record;
  cut.StartDir1 = cut.StartDir1.substr(0, 255);
  cut.StartDir2 = cut.StartDir2.substr(0, 255);
  CheckSettings(cut, settings::DecodeSettings(record_bytes),
                "decoded record with given directories");

  // The continuation prefix.
  const std::string prefix = PrefixFromRecord(decoded.LongDescChar, decoded.SpaceCount);
  CheckBytes(prefix, settings::ContinuationPrefix(decoded.LongDescChar, decoded.SpaceCount),
             "prefix");

  // The settings file holding these bytes.
  Scratch& scratch = Scratch::Get();
  const std::string path = scratch.Reset() + "/KALDURIN.INI";
  WriteFile(path, bytes);
  platform::FileSystem& fs = FileLayer();
  settings::SettingsFile file(fs, settings::SettingsLocation{path, false});
  Check(file.SettingsFileValid() == (At(bytes, 0) == 2 && !bytes.empty()), "SettingsFileValid");
  CheckBytes(prefix, file.GetContinuationPrefix(), "prefix from the file");
  CheckSettings(decoded, file.LoadSettings(), "loaded record");
  CheckBytes(decoded.StartDir1, file.GetStartDir1(), "GetStartDir1");
  CheckBytes(decoded.StartDir2, file.GetStartDir2(), "GetStartDir2");
  CheckBytes(bytes, ReadFile(path), "the file after reading");

  // Storing writes the whole record in one piece over an empty file, a record or
  // a record cut short; anything else is refused and stays as it was.
  const bool storable = bytes.empty() || bytes.size() == settings::kRecordSize ||
                        (bytes.size() < settings::kRecordSize && At(bytes, 0) == 2);
  if (!storable) {
    bool refused = false;
    try {
      file.StoreSettings(record);
    } catch (const settings::StoreRefused&) {
      refused = true;
    }
    Check(refused, "a file that holds no record is refused");
    CheckBytes(bytes, ReadFile(path), "the refused file");
    return;
  }
  file.StoreSettings(record);
  CheckBytes(Encoded(record), ReadFile(path), "stored file");
  Check(file.SettingsFileValid() == (record.Marker == 2), "SettingsFileValid after storing");
  CheckSettings(cut, file.LoadSettings(), "loaded after storing");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 0));
  return 0;
}

// The conversion of the Spaces entry (ConvertSpaces) against its rules written
// out the plain way, and the entry checks and the mapping between entries and
// the stored record that build on it.
//
// Input: the fields Spaces text, LongDesc text, start directory 1, start
// directory 2.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_support.h"
#include "settings/settings_dialog.h"

namespace dorventa::fuzz {
namespace {

// Blanks around the number are ignored; the number is decimal digits with an
// optional leading minus, or a dollar sign and hexadecimal digits. The empty
// text is 0; anything else fails, blanks alone included, and so does a number
// beyond what the signed 16-bit count holds.
settings::SpacesValue Converted(std::string_view text) {
  if (text.empty()) return {true, 0};
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {false, 0};
  std::string_view number = text.substr(first, text.find_last_not_of(' ') + 1 - first);
  int base = 10;
  bool negative = false;
  if (number[0] == '$') {
    base = 16;
    number.remove_prefix(1);
  } else if (number[0] == '-') {
    negative = true;
    number.remove_prefix(1);
  }
  if (number.empty()) return {false, 0};
  long long value = 0;
  for (char c : number) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return {false, 0};
    }
    value = value * base + digit;
    if (value > 1'000'000) value = 1'000'000;  // far out of range already
  }
  if (negative) value = -value;
  if (value < -32768 || value > 32767) return {false, 0};
  return {true, static_cast<std::int16_t>(value)};
}

void CheckValue(const settings::SpacesValue& expected, const settings::SpacesValue& actual,
                std::string_view what) {
  Check(expected.ok == actual.ok, std::string(what) + ": whether it converts");
  Check(expected.value == actual.value, std::string(what) + ": value");
}

std::optional<settings::EntryRule> FirstFailed(const settings::SettingsEntries& e) {
  settings::SpacesValue spaces = Converted(e.Spaces);
  if (e.LongDesc.empty() && spaces.value <= 0) return settings::EntryRule::kPrefixNotEmpty;
  if (e.Pfad1.empty() || e.Pfad2.empty()) return settings::EntryRule::kPathsNotEmpty;
  if (!spaces.ok) return settings::EntryRule::kSpacesNumber;
  if (e.Pfad1[0] != '/') return settings::EntryRule::kPath1Absolute;
  if (e.Pfad2[0] != '/') return settings::EntryRule::kPath2Absolute;
  return std::nullopt;
}

void Run(const Input& input) {
  const std::string spaces(input.Field(0));
  CheckValue(Converted(spaces), settings::ConvertSpaces(spaces), "conversion");

  // Blanks around a number do not change it.
  if (!spaces.empty())
    CheckValue(Converted(spaces), settings::ConvertSpaces("  " + spaces + " "), "with blanks");

  // Every count a record can hold shows as a text that converts back to it.
  const auto count = static_cast<std::int16_t>(static_cast<std::uint16_t>(
      (spaces.size() > 0 ? static_cast<unsigned char>(spaces[0]) : 0) |
      (spaces.size() > 1 ? static_cast<unsigned char>(spaces[1]) << 8 : 0)));
  settings::Settings stored;
  stored.SpaceCount = count;
  const settings::SettingsEntries shown = settings::EntriesFromSettings(stored);
  CheckBytes(std::to_string(count), shown.Spaces, "count shown");
  CheckValue({true, count}, settings::ConvertSpaces(shown.Spaces),
             "count shown and converted back");

  // The entry checks, and the record that valid entries store.
  settings::SettingsEntries entries{std::string(input.Field(1)), spaces,
                                    std::string(input.Field(2)), std::string(input.Field(3))};
  const std::optional<settings::EntryRule> failed = FirstFailed(entries);
  Check(settings::FirstFailedRule(entries) == failed, "first failed rule");
  if (failed) return;
  const settings::Settings record = settings::SettingsFromEntries(entries);
  Check(record.Marker == 2, "marker");
  Check(record.LongDescChar ==
            (entries.LongDesc.empty() ? 1 : static_cast<unsigned char>(entries.LongDesc[0])),
        "LongDescChar");
  Check(record.SpaceCount == Converted(spaces).value, "SpaceCount");
  Check(record.Drive1 == entries.Pfad1[0] && record.Drive2 == entries.Pfad2[0], "drives");
  CheckBytes(entries.Pfad1.substr(0, 255), record.StartDir1, "StartDir1");
  CheckBytes(entries.Pfad2.substr(0, 255), record.StartDir2, "StartDir2");
  // A stored record never gives an empty continuation prefix. The one way round
  // it: a LongDesc entry of the byte 1, which the record cannot tell from "no
  // character".
  Check(!PrefixFromRecord(record.LongDescChar, record.SpaceCount).empty() ||
            entries.LongDesc[0] == '\x01',
        "valid entries give a prefix");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 0));
  return 0;
}

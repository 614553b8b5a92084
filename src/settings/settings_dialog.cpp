/*
 * Turns the dialog's four texts into a settings record and back, and judges whether they may be
 * stored. The texts go through FirstFailedRule first; a failing rule becomes a message through
 * RejectionText, and entries that pass become a record through SettingsFromEntries. Both the check
 * and the storing read the space count through ConvertSpaces, so they agree on its value. The
 * functions keep no state between calls.
 */
#include "settings/settings_dialog.h"

#include <limits>

namespace dorventa::settings {

SettingsEntries InitialEntries() {
  // These texts do not pass FirstFailedRule as they stand: with no character and a count of 0, the
  // prefix rule fails until one of them is filled in.
  return {"", "", "/", "/"};
}

SpacesValue ConvertSpaces(std::string_view text) {
  if (text.empty()) return {true, 0};
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  std::size_t end = text.find_last_not_of(' ') + 1;
  std::string_view number = text.substr(begin, end - begin);

  bool negative = false;
  int base = 10;
  // The sign and '$' exclude each other: "$1F" gives 31, while "-$1F" and "$-1F" fail at the
  // second mark, which is no digit.
  if (number.front() == '$') {
    base = 16;
    number.remove_prefix(1);
  } else if (number.front() == '-') {
    negative = true;
    number.remove_prefix(1);
  }
  if (number.empty()) return {};
  long value = 0;
  for (char c : number) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return {};
    }
    value = value * base + digit;
    // Stopping here keeps the next multiplication within long however many digits follow. 32768 is
    // let through because "-32768" is valid; without a minus it is turned away after the loop.
    if (value > std::numeric_limits<std::int16_t>::max() + 1L) return {};
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<std::int16_t>::max()) return {};
  return {true, static_cast<std::int16_t>(value)};
}

std::optional<EntryRule> FirstFailedRule(const SettingsEntries& entries) {
  const SpacesValue spaces = ConvertSpaces(entries.Spaces);
  // A text that does not convert counts as 0 here, so "x" without a LongDesc character reports
  // this rule, and with one it reports kSpacesNumber.
  if (entries.LongDesc.empty() && spaces.value <= 0) return EntryRule::kPrefixNotEmpty;
  // Must precede the '/' checks, since front() needs a non-empty string.
  if (entries.Pfad1.empty() || entries.Pfad2.empty()) return EntryRule::kPathsNotEmpty;
  if (!spaces.ok) return EntryRule::kSpacesNumber;
  if (entries.Pfad1.front() != '/') return EntryRule::kPath1Absolute;
  if (entries.Pfad2.front() != '/') return EntryRule::kPath2Absolute;
  return std::nullopt;
}

std::string_view RuleDescription(EntryRule rule) {
  // Code page 850, as the program's messages.
  switch (rule) {
    case EntryRule::kPrefixNotEmpty:
      // The literal is split because a hex escape takes in every hex digit after it, and the 'b'
      // of "ber" is one.
      return "ein LongDesc-Char oder eine Zahl von Spaces \x81"
             "ber 0 ist n\x94tig";
    case EntryRule::kPathsNotEmpty:
      return "beide Startverzeichnisse m\x81ssen angegeben sein";
    case EntryRule::kSpacesNumber:
      return "die Zahl der Spaces muss eine ganze Zahl sein (dezimal, oder $ und Hex-Ziffern)";
    case EntryRule::kPath1Absolute:
      return "Startverzeichnis 1 muss mit '/' beginnen";
    case EntryRule::kPath2Absolute:
      return "Startverzeichnis 2 muss mit '/' beginnen";
  }
  return "";
}

EntryField FieldOf(EntryRule rule, const SettingsEntries& entries) {
  switch (rule) {
    case EntryRule::kPrefixNotEmpty:
      return EntryField::kLongDesc;
    case EntryRule::kPathsNotEmpty:
      return entries.Pfad1.empty() ? EntryField::kPfad1 : EntryField::kPfad2;
    case EntryRule::kSpacesNumber:
      return EntryField::kSpaces;
    case EntryRule::kPath1Absolute:
      return EntryField::kPfad1;
    case EntryRule::kPath2Absolute:
      return EntryField::kPfad2;
  }
  return EntryField::kLongDesc;
}

std::string_view FieldLabel(EntryField field) {
  switch (field) {
    case EntryField::kLongDesc:
      return "LongDesc-Char";
    case EntryField::kSpaces:
      return "Spaces vorweg";
    case EntryField::kPfad1:
      return "Startverzeichnis 1";
    case EntryField::kPfad2:
      return "Startverzeichnis 2";
  }
  return "";
}

std::string RejectionText(EntryRule rule, const SettingsEntries& entries) {
  std::string text(FieldLabel(FieldOf(rule, entries)));
  text += ": ";
  text += RuleDescription(rule);
  return text;
}

SettingsEntries EntriesFromSettings(const Settings& settings) {
  SettingsEntries entries;
  entries.Pfad1 = settings.StartDir1;
  entries.Pfad2 = settings.StartDir2;
  // No character shows as an empty text, which SettingsFromEntries turns back into
  // kNoLongDescChar.
  if (settings.LongDescChar != kNoLongDescChar) {
    entries.LongDesc = std::string(1, static_cast<char>(settings.LongDescChar));
  }
  entries.Spaces = std::to_string(settings.SpaceCount);
  return entries;
}

Settings SettingsFromEntries(const SettingsEntries& entries) {
  Settings settings;
  settings.Marker = kMarker;
  settings.LongDescChar = entries.LongDesc.empty()
                              ? kNoLongDescChar
                              : static_cast<unsigned char>(entries.LongDesc.front());
  settings.SpaceCount = ConvertSpaces(entries.Spaces).value;
  // For entries that passed the rules this is '/'.
  settings.Drive1 = entries.Pfad1.empty() ? '\0' : entries.Pfad1.front();
  settings.Drive2 = entries.Pfad2.empty() ? '\0' : entries.Pfad2.front();
  settings.StartDir1 = entries.Pfad1.substr(0, kMaxPathLength);
  settings.StartDir2 = entries.Pfad2.substr(0, kMaxPathLength);
  return settings;
}

}  // namespace dorventa::settings

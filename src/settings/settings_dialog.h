#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"

// The settings dialog's behaviour without the dialog: its entry texts, the
// conversion of the space count, the checks an entry must pass before it is
// stored, and the mapping between entries and the stored record.
namespace dorventa::settings {

/// The settings dialog's entry texts. `LongDesc` is code page 850; the paths are
/// the file system's bytes.
struct SettingsEntries {
  std::string LongDesc;
  std::string Spaces;
  std::string Pfad1;
  std::string Pfad2;

  bool operator==(const SettingsEntries&) const = default;
};

/// Text limits of the entry fields, as typed.
inline constexpr std::size_t kLongDescLimit = 1;
inline constexpr std::size_t kSpacesLimit = 2;
inline constexpr std::size_t kPathLimit = 255;

/// The texts a new dialog starts with.
SettingsEntries InitialEntries();

/// The conversion of the Spaces text: blanks around the number are ignored; the
/// number is decimal digits with an optional leading minus, or '$' and hex digits.
/// The empty text is 0; anything else, blanks alone included, fails (value 0).
struct SpacesValue {
  bool ok = false;
  std::int16_t value = 0;
};
SpacesValue ConvertSpaces(std::string_view text);

/// The checks of the entries, in order; the first that fails is named.
enum class EntryRule {
  kPrefixNotEmpty = 1,  ///< a LongDesc character, or a space count above 0
  kPathsNotEmpty = 2,   ///< both start directories given
  kSpacesNumber = 3,    ///< the space count converts
  kPath1Absolute = 4,   ///< start directory 1 begins with '/'
  kPath2Absolute = 5,   ///< start directory 2 begins with '/'
};
std::optional<EntryRule> FirstFailedRule(const SettingsEntries& entries);
/// A sentence that tells the operator what the rule asks for, in German and
/// code page 850 as the messages are (l10n::Localize gives the English).
std::string_view RuleDescription(EntryRule rule);

/// The dialog's entry fields.
enum class EntryField { kLongDesc, kSpaces, kPfad1, kPfad2 };
/// The field to put right when `rule` fails for `entries`: for the prefix rule
/// the LongDesc character, for the paths rule the first empty path.
EntryField FieldOf(EntryRule rule, const SettingsEntries& entries);
/// The field's label in the dialog, without the colon ("Startverzeichnis 1").
std::string_view FieldLabel(EntryField field);
/// What the dialog says when it refuses the entries: the field's label and the
/// rule's description, as "Spaces vorweg: die Zahl der Spaces muss ..." (code
/// page 850; l10n::Localize gives the English).
std::string RejectionText(EntryRule rule, const SettingsEntries& entries);

/// The entries that show a stored record.
SettingsEntries EntriesFromSettings(const Settings& settings);
/// The record that stores valid entries.
Settings SettingsFromEntries(const SettingsEntries& entries);

}  // namespace dorventa::settings

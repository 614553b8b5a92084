#pragma once

#include <string>
#include <vector>

#include "catalog/context.h"

namespace dorventa::platform {
class FileSystem;
}
namespace dorventa::settings {
class SettingsFile;
}

// Renaming a file with its entries, and reading and writing its description:
// the commands behind "Umbenennen ..." and "Beschreibung bearbeiten ...". Each
// is all or nothing, as the transfers are; failures that end a command raise
// platform::IoError.
namespace dorventa::transfer {

enum class EditOutcome {
  kDone,
  kRefused,  ///< nothing changed; `line` says why
};

struct EditResult {
  EditOutcome outcome = EditOutcome::kDone;
  /// The line for the pane's description list (code page 850): the success
  /// line, or why nothing changed.
  std::string line;
  std::vector<catalog::Problem> problems;

  bool ok() const { return outcome == EditOutcome::kDone; }
};

struct RenameRequest {
  std::string dir;
  std::string old_name;  ///< as the file system gives it
  std::string new_name;  ///< as the operator typed it (UTF-8, the file system's bytes)
};

/// Renames a file without replacing anything, and gives its FILES.BBS entry
/// line and its FILES.RDC records the new name.
EditResult RenameFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                      const RenameRequest& request);

/// A file's description as an editor shows it: the entry line's text and the
/// continuation lines' texts, without the name field and the prefix.
struct DescriptionText {
  bool has_entry = false;
  std::vector<std::string> lines;  ///< code page 850
};

DescriptionText ReadDescription(platform::FileSystem& fs, const std::string& dir,
                                const std::string& name, const std::string& prefix);

struct DescribeRequest {
  std::string dir;
  std::string name;
  std::vector<std::string> lines;  ///< code page 850; the first is the entry line's text
};

/// Replaces a file's entry with the given text (the name field as the entry
/// had it, the configured prefix on continuation lines), or adds one for a file
/// without an entry.
EditResult SetDescription(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const DescribeRequest& request);

}  // namespace dorventa::transfer

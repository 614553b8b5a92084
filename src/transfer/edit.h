#pragma once

#include <string>
#include <string_view>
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
/// lines and its FILES.RDC records the new name. An entry line keeps its layout:
/// the description stays in its column where the new name leaves room, and the
/// name is written in capitals where the entry had it so. Refused, with nothing
/// changed: a new name that is empty, "." or "..", holds a '/', is a name of the
/// area's own lists, lacks in code page 850 or has more than 12 characters (no
/// record could hold it), begins with ".dorventa-" (ours), or cannot stand in
/// an entry line (catalog::UnlistableName, the refusal names the character); a new name that
/// another file of the area has in any case, or that another entry or record already carries; a
/// read-only file or a list that cannot be changed. Renaming a file to another case of its own name
/// is allowed.
EditResult RenameFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                      const RenameRequest& request);

/// A file's description as an editor shows it: the entry line's text and the
/// continuation lines' texts, without the name field and the prefix, whole
/// (also behind the 255 columns a lookup shows). Every entry of the file counts,
/// as a lookup shows them all. Raises platform::IoError when a list that is
/// there cannot be read.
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

/// Replaces a file's entry with the given text (the name in capitals or not as
/// the entry had it, the configured prefix on continuation lines), or appends
/// one for a file without an entry, with the name as the area's other entries
/// write theirs (else in capitals). The text starts in the 14th column, where a
/// lookup shows it: the name padded with blanks to 12 characters and one blank; FILES.BBS is
/// created when it is missing. No lines, or one empty line, leave the entry line with the name
/// alone. Refused, with nothing changed: a line that holds a line end or a Ctrl-Z, any other
/// control character (IsDescriptionControl, named), a line over 255 bytes as written, several lines
/// without a continuation prefix, a file that is not there, a list that cannot be changed. Later
/// entries of the file are dropped: the text replaces all that was read.
EditResult SetDescription(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const DescribeRequest& request);

/// Whether a byte is a control character that no description holds: every one
/// below 0x20 but the tab, and 0x7F. They would break the line or reach the
/// terminal of whoever reads the list. The rule of every front end.
bool IsDescriptionControl(char c);

/// Turns UTF-8 text into a description's lines in code page 850: a line ends
/// at LF (a CR before it is dropped), and a last line end ends the text.
/// Refused, naming them by code point ("U+20AC"), when characters lack in code
/// page 850; bytes that are not UTF-8 are named as such ("0xFF").
EditResult DescriptionFromUtf8(std::string_view utf8, std::vector<std::string>& lines);

}  // namespace dorventa::transfer

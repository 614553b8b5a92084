#pragma once

#include <optional>
#include <string>

#include "journal/record.h"
#include "journal/texts.h"
#include "l10n/localize.h"

namespace dorventa::platform {
class FileSystem;
class Progress;
}  // namespace dorventa::platform

namespace dorventa::transfer {

/// Taking back the newest command of the journal, or doing again the one
/// taken back last.
struct UndoRequest {
  std::string journal;  ///< the journal's path
  bool redo = false;
  /// Only the checks: says what would be done, changes nothing.
  bool dry_run = false;
  platform::Progress* progress = nullptr;
  l10n::Language language = l10n::Language::kGerman;
};

enum class UndoOutcome {
  kDone,
  kNothing,  ///< nothing to take back (or to do again)
  kRefused,  ///< something it would touch changed since: nothing done
  kStopped,  ///< stopped before the first change: nothing done
};

struct UndoResult {
  UndoOutcome outcome = UndoOutcome::kNothing;
  std::optional<journal::Record> record;  ///< the command taken back or done again
  std::string line;                       ///< what happened, in the request's language (UTF-8)
  std::string path;                       ///< for a refusal: what changed
  int error = 0;                          ///< for a refusal by the file layer: its cause
};

/// Checks first, then all or nothing, with the lists locked as every command
/// locks them: the files go back where they stood and the lines and records
/// the command removed back where they stood; what it added goes. Lines that
/// others added meanwhile stay. When a file or entry it would touch changed
/// since, it refuses and names it. Raises platform::IoError as the commands do
/// (a stop: kErrorStopped, nothing changed).
UndoResult UndoLast(platform::FileSystem& fs, const UndoRequest& request);

}  // namespace dorventa::transfer

#pragma once

#include <string>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::cli {

struct Terminal;

/// `undo [--list] [--dry-run]` and `redo [--dry-run]` (`redo` true): takes
/// back the newest command of the journal, or does again the one taken back
/// last; --list shows the journal's commands, newest first.
int RunUndo(const std::vector<std::string>& args, bool redo, Terminal& terminal,
            platform::FileSystem& fs);

/// Whether the files of `dir` can go into a trash on its volume; says on
/// standard error when not (the delete then changes nothing).
bool RequireTrash(platform::FileSystem& fs, const std::string& dir, Terminal& terminal);

}  // namespace dorventa::cli

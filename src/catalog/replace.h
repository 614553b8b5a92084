#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace dorventa::platform {
class BufferedWriter;
}

namespace dorventa::catalog {

/// Creates one of the program's own hidden temporary files in `dir`, exclusively:
/// ".dorventa-" + `what` + "." + six random letters and digits, e.g.
/// ".dorventa-FILES.BBS.Ab3xQz". Any such file found later is a stale one of
/// ours and never the only copy of anything. The file comes locked
/// (File::Lock): while it is open, it is in use. Raises platform::IoError.
platform::File CreateOwnTemporary(platform::FileSystem& fs, const std::string& dir,
                                  std::string_view what);

/// Writes a catalogue's new content so that the catalogue is at every moment
/// either the whole old or the whole new list.
///
/// The content goes to a hidden temporary file of ours in the same directory,
/// with the old file's mode (and owner, where that can be kept), is flushed, and
/// is renamed over the catalogue; then the directory is flushed. Where a rename
/// would change what the area relies on (the catalogue is a symbolic link, has
/// more than one hard link, or belongs to someone else whom the file could not be
/// given back to), the catalogue is rewritten in place through the temporary list
/// `in_place_temporary` (FILESNEW.BBS, FILESNEW.RDC), as the rewrite does.
///
/// A read-only catalogue (owner-write bit clear) or one that is not a regular
/// file is refused before anything is written (EACCES, EISDIR or EINVAL). A
/// missing catalogue is created. `fill` writes the new content and returns false
/// when nothing is to change; then nothing changes and false is returned.
///
/// When it raises, the catalogue is unchanged unless `*replaced` was set: the new
/// list was already in place when flushing the directory failed.
bool ReplaceCatalogue(platform::FileSystem& fs, const std::string& dir,
                      const std::string& catalogue_path, std::string_view in_place_temporary,
                      const std::function<bool(platform::BufferedWriter&)>& fill,
                      bool* replaced = nullptr);

}  // namespace dorventa::catalog

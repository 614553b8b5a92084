#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace dorventa::platform {
class BufferedWriter;
}

namespace dorventa::catalog {

/// Creates one of the program's own hidden temporary files in `dir`, exclusively:
/// ".dorventa-" + `what` + "." + the process id + "-" + six random letters and
/// digits, e.g. ".dorventa-FILES.BBS.4711-Ab3xQz". Any such file found later is
/// a stale one of ours and never the only copy of anything. The file comes
/// locked (File::Lock): while it is open, it is in use. Raises platform::IoError.
platform::File CreateOwnTemporary(platform::FileSystem& fs, const std::string& dir,
                                  std::string_view what);

/// Whether the process that created the hidden file `name` (CreateOwnTemporary)
/// no longer runs on this machine. False for a name without a process id (an
/// older program's) and for one whose process may still run.
bool OwnTemporaryOwnerGone(std::string_view name);

/// Cuts the bytes from `begin` to `end` out of an open list: what follows
/// moves up over them, a block at a time, and the list gets shorter.
void RemoveBytes(platform::File& list, std::uint64_t begin, std::uint64_t end);

/// What a catalogue is when it is a symbolic link. Whoever can write the area
/// can make its lists links to any file of the machine; a list is written
/// through a link only where the link stays within what the area's owner could
/// change anyway.
enum class ListLink {
  kNone,     ///< no link (or a dangling one, which nothing is written through)
  kInArea,   ///< a link to a file in the area's directory or beneath it that
             ///< belongs to the directory's owner: written through, in place
  kOutside,  ///< a link to a file outside the area: refused
  kForeign,  ///< a link to a file in the area of another owner: refused
};

/// Looks at the catalogue `path` of the area `dir`.
ListLink CheckListLink(platform::FileSystem& fs, const std::string& dir, const std::string& path);

/// Raises platform::IoError (ELOOP for a link out of the area, EPERM for a link
/// to another owner's file, ESTALE when `path` no longer names the open file)
/// unless `file`, opened under `path` to write it, is the area's own list: the
/// file `path` names now, reached through no link or one of kInArea. Call it
/// after opening, so that a link swapped in before or after the open is found.
void RequireOwnList(platform::FileSystem& fs, const std::string& dir, const std::string& path,
                    platform::File& file);

/// Raises platform::IoError (ELOOP) unless `path` names, itself and not through
/// a link, the very file `file` describes (its device and inode, as the open
/// descriptor gave them). Before a hidden file of ours is renamed into place,
/// and after: whoever can write the directory can rename anything over it.
/// Returns what `path` names, as it was looked at.
platform::FileStatus RequireSameFile(platform::FileSystem& fs, const std::string& path,
                                     const platform::FileStatus& file);

/// Writes a catalogue's new content so that the catalogue is at every moment
/// either the whole old or the whole new list.
///
/// The content goes to a hidden temporary file of ours in the same directory,
/// with the old file's mode (and owner, where that can be kept), is flushed, and
/// is renamed over the catalogue; then the directory is flushed. Where a rename
/// would change what the area relies on (the catalogue is a symbolic link, has
/// more than one hard link, or belongs to someone else whom the file could not be
/// given back to), the catalogue is rewritten in place through the temporary list
/// `in_place_temporary` (FILESNEW.BBS, FILESNEW.RDC), as the rewrite does. A
/// link is written through only when it is of kInArea; any other is refused
/// before anything is written (RequireOwnList).
///
/// A read-only catalogue (owner-write bit clear) or one that is not a regular
/// file is refused before anything is written (EACCES, EISDIR or EINVAL). A
/// missing catalogue is created. `fill` writes the new content and returns false
/// when nothing is to change; then nothing changes and false is returned.
///
/// The hidden file's mode and owner are set through its descriptor, and it is
/// renamed only while its name still names it (RequireSameFile); a file swapped
/// in under its name meanwhile is refused (ELOOP) and not written through.
///
/// When it raises, the catalogue is unchanged unless `*replaced` was set: the new
/// list was already in place when flushing the directory failed, or something
/// swapped in for the hidden file at the last moment was renamed in its place.
///
/// With `carry_from`, where `fill` read the old catalogue up to that size, what
/// a writer that takes no lock appended behind it goes to the end of the new
/// catalogue: just before the rename, and once more just after it from the old
/// file, still open. A catalogue that has become shorter meanwhile was
/// rewritten by someone else and the replacement is refused (kErrorChanged).
bool ReplaceCatalogue(platform::FileSystem& fs, const std::string& dir,
                      const std::string& catalogue_path, std::string_view in_place_temporary,
                      const std::function<bool(platform::BufferedWriter&)>& fill,
                      bool* replaced = nullptr,
                      std::optional<std::uint64_t> carry_from = std::nullopt);

}  // namespace dorventa::catalog

#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

namespace dorventa::platform {
class FileSystem;
}

// The freedesktop.org trash: where a deleted file goes, so that it can be
// taken back, by undo or by any desktop's file manager.
namespace dorventa::transfer {

/// A trash on one volume: its files and info directories.
struct TrashDirs {
  std::string files;
  std::string info;
  std::string top;  ///< the volume's top directory; empty for the home trash
};

/// The trash for files of `dir`, on `dir`'s volume, made when missing: the
/// home trash ($XDG_DATA_HOME/Trash) when `dir` is on its volume, else
/// `$topdir/.Trash/$uid` (a shared, sticky .Trash) or `$topdir/.Trash-$uid`.
/// Nothing when none can be made there (no write permission at the top, a
/// file system without one): a file never goes into a trash of another
/// volume. `uid` is the user the file layer acts as in `dir`; `home_trash`
/// the home trash's path, empty when the user has none (another user's area
/// as root: see AreaTrashUser). Without `may_make`, a trash is only taken
/// where it is there already and belongs to `uid`: root makes no trash for
/// another user.
std::optional<TrashDirs> FindTrash(platform::FileSystem& fs, const std::string& dir,
                                   std::uint32_t uid, const std::string& home_trash,
                                   bool may_make = true);

/// The home trash by the environment: `$XDG_DATA_HOME/Trash`, else
/// `$HOME/.local/share/Trash`; empty when neither is set.
std::string HomeTrashFromEnvironment();

/// Whose trash takes the files of `dir`: the effective user's, or, running as
/// root in an area that another user owns (where the file layer acts as that
/// owner), the owner's; `own` tells which (the home trash is only ever ours).
std::uint32_t AreaTrashUser(platform::FileSystem& fs, const std::string& dir, bool* own);

/// The .trashinfo text for a file at `path` deleted at `when` (local time):
/// the path percent-encoded, relative to `top` when the trash has one.
std::string TrashInfoText(const std::string& path, const std::string& top, std::time_t when);

/// The trash for the files of the area `dir`: FindTrash for the user the file
/// layer acts as there, with the home trash only where that is us.
std::optional<TrashDirs> TrashForArea(platform::FileSystem& fs, const std::string& dir);

/// Files that a command on this thread takes out of an area go into the trash
/// of their volume instead of being deleted, for as long as it lives (the
/// delete commands of the three programs, unless deleting for good).
class TrashScope {
 public:
  TrashScope();
  ~TrashScope();
  TrashScope(const TrashScope&) = delete;
  TrashScope& operator=(const TrashScope&) = delete;
  static bool Active();

 private:
  bool outer_;
};

}  // namespace dorventa::transfer

#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dorventa::platform {
class BufferedWriter;
class File;
class FileSystem;
}  // namespace dorventa::platform

namespace dorventa::catalog {

inline constexpr std::string_view kFilesBbs = "FILES.BBS";
inline constexpr std::string_view kFilesNewBbs = "FILESNEW.BBS";

enum class LookupStatus { kNoList, kNotFound, kFound };

/// Receives one description line (code page 850) at a time.
using LineSink = std::function<void(std::string_view line)>;

/// Collects the description lines of `name` from the directory's FILES.BBS: for
/// each entry line its text from column 14, then the text of each continuation
/// line (catalog::IsContinuationLine) behind the prefix or, without it, behind
/// its indentation, each at most 255 columns, handed to `sink` as read.
/// The whole list is scanned: every entry of the file is found.
LookupStatus LookupFBBSDesc(platform::FileSystem& fs, std::string_view dir, std::string_view name,
                            std::string_view prefix, const LineSink& sink);

/// Where the text of a list ends and how: the offset of its first Ctrl-Z (or its
/// size) and whether the text's last line is open (has no line end).
struct TextEnd {
  std::uint64_t offset = 0;
  bool at_ctrl_z = false;
  bool last_line_open = false;
};
TextEnd FindTextEnd(platform::File& list);

/// CopyFBBSDesc: what the target's FILES.BBS gets for the entries of `names`
/// in the source list, read from where it stands, in one pass. The entry lines
/// (the name in capitals) and their continuation lines go in the order of the
/// source list, each ending in CR LF, behind a line end where the target's last
/// line is open (`target_end`, default for a target that is missing): these
/// lines alone, to be appended. Where the target's text ends at a Ctrl-Z, the
/// whole target list instead, with the lines in front of the Ctrl-Z and
/// everything from it on behind them. Returns whether a line went.
bool CopyFBBSDesc(platform::File& source, platform::File& target, const TextEnd& target_end,
                  const std::vector<std::string>& names, std::string_view prefix,
                  platform::BufferedWriter& out);

/// The line numbers (from 1) of the entry lines of each of `names` in an open
/// list, read from where it stands, in one pass: element i belongs to names[i].
/// More than one means the file is entered more than once.
std::vector<std::vector<std::uint64_t>> FindEntryLines(platform::File& list,
                                                       const std::vector<std::string>& names);
/// DelFBBSDesc: writes an open list, read from its start, without the entries
/// of `names`, in one pass: an entry line of any of them is left out with the
/// continuation lines behind it; the line that ends them is kept when it is
/// another entry line of the same file (only the first run of a file's entry
/// lines goes) and left out when it is one of another file of the set. A list
/// that loses its last line keeps one line end.
void DelFBBSDesc(platform::File& list, const std::vector<std::string>& names,
                 std::string_view prefix, platform::BufferedWriter& out);

}  // namespace dorventa::catalog

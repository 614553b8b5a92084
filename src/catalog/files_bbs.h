#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/context.h"

namespace dorventa::platform {
class BufferedWriter;
class File;
class FileSystem;
}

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

/// Appends the entries of `name` from the source directory's FILES.BBS to the
/// end of the target directory's, creating the target list when it is missing.
/// The copied entry lines start with the name in capitals. Reports CFB-1 when the
/// source list cannot be opened.
Result CopyFBBSDesc(const Context& context, std::string_view name, std::string_view source_dir,
                    std::string_view target_dir);

/// Removes the entry of `name` from the directory's FILES.BBS. Reports DFB-1 when
/// the list cannot be opened and DFB-2 when the temporary list cannot be created.
Result DelFBBSDesc(const Context& context, std::string_view name, std::string_view dir);

/// Where the text of a list ends and how: the offset of its first Ctrl-Z (or its
/// size) and whether the text's last line is open (has no line end).
struct TextEnd {
  std::uint64_t offset = 0;
  bool at_ctrl_z = false;
  bool last_line_open = false;
};
TextEnd FindTextEnd(platform::File& list);

/// Writes the entry lines of `name` (and their continuation lines) from an open
/// list, read from where it stands, as CopyFBBSDesc carries them: entry lines
/// with the name in capitals, every line ending in CR LF. `before_first` runs
/// once before the first line. Returns whether a line was written.
bool WriteEntryLines(platform::File& source, std::string_view name, std::string_view prefix,
                     platform::BufferedWriter& out, const std::function<void()>& before_first);

/// Writes an open list, read from its start, without the first run of entry
/// lines of `name` and their continuation lines: the content a removal leaves.
void WriteWithoutEntry(platform::File& list, std::string_view name, std::string_view prefix,
                       platform::BufferedWriter& out);

/// WriteEntryLines for several files in one pass: the entries of every one of
/// `names`, in the order of the list.
bool WriteEntryLines(platform::File& source, const std::vector<std::string>& names,
                     std::string_view prefix, platform::BufferedWriter& out,
                     const std::function<void()>& before_first);
/// Which of `names` have an entry line in an open list, read from where it
/// stands, in one pass: element i belongs to names[i].
std::vector<bool> FindEntries(platform::File& list, const std::vector<std::string>& names);
/// The line numbers (from 1) of the entry lines of each of `names` in an open
/// list, read from where it stands, in one pass: element i belongs to names[i].
/// More than one means the file is entered more than once.
std::vector<std::vector<std::uint64_t>> FindEntryLines(platform::File& list,
                                                       const std::vector<std::string>& names);
/// WriteWithoutEntry for several files in one pass. An entry line of any of
/// `names` is left out with the continuation lines behind it; the line that
/// ends them is kept when it is another entry line of the same file (as a
/// single removal keeps it) and left out when it is one of another file of the
/// set. For one name it is WriteWithoutEntry.
void WriteWithoutEntries(platform::File& list, const std::vector<std::string>& names,
                         std::string_view prefix, platform::BufferedWriter& out);

/// How a removal from FILES.BBS ended when it did not raise.
enum class RemovalOutcome { kRemoved, kNoList, kNoTemporaryList };

/// The removal behind DelFBBSDesc and the delete commands: the list is rewritten
/// through FILESNEW.BBS without the first run of the file's entry lines and their
/// continuation lines. The callers differ in how they report the outcome and in
/// when they read the prefix.
/// When it does not remove, `problem` (when given) gets the path and the cause.
RemovalOutcome RemoveFBBSEntry(platform::FileSystem& fs, std::string_view dir,
                               std::string_view name, std::string_view prefix,
                               Problem* problem = nullptr);

}  // namespace dorventa::catalog

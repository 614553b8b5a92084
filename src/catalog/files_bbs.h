#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalog/context.h"

namespace dorventa::platform {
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
/// line behind the prefix, each at most 255 columns, handed to `sink` as read.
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

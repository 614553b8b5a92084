#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dorventa::platform {
class FileSystem;
}

namespace dorventa::catalog {

/// Where a catalogue file of a directory lives. Catalogue names are found without
/// regard to case: the exact name wins, otherwise the first match in byte order.
/// When none exists, `path` names the file to create, in the canonical upper case.
struct CataloguePath {
  std::string path;
  bool found = false;
  /// Why the directory could not be searched (0 when it was). A list that was
  /// not found then may still exist under another case: it must not be created.
  int search_error = 0;
};
CataloguePath FindCatalogue(platform::FileSystem& fs, std::string_view dir,
                            std::string_view canonical_name);

/// A catalogue under its upper-case or its lower-case name, found by `stat`
/// alone: for a look that must not cost a pass over a large directory. Where
/// neither exists, `path` names the upper-case file.
CataloguePath FindCatalogueByStat(platform::FileSystem& fs, std::string_view dir,
                                  std::string_view canonical_name);

/// How the names of the program's own hidden files begin.
inline constexpr std::string_view kOwnHiddenPrefix = ".dorventa-";

/// Whether a name is one the program keeps for its own hidden files: it begins
/// with ".dorventa-". Such a file is never a download, and no command gives a
/// file such a name.
bool IsOwnHiddenName(std::string_view name);

/// The program's own hidden files (names beginning with ".dorventa-") in a
/// directory whose names this thread's scope has read, or has been told to
/// read by PrefetchNames, anyway.
/// Empty for any other directory, outside a scope, and when the directory
/// cannot be read: looking for them never costs a pass of its own.
std::vector<std::string> OwnHiddenNamesAlreadyRead(platform::FileSystem& fs, std::string_view dir);

/// Starts reading a directory's names for the scope of this thread on another
/// thread, where the file layer allows it, so that the pass over a large
/// directory runs while the command writes and flushes. The names are used by
/// the first FindCatalogue that needs them. On a file layer that takes no
/// queries from another thread the names are read when first needed instead.
/// Does nothing outside a scope.
void PrefetchNames(platform::FileSystem& fs, std::string_view dir);

/// One command's view of its directories' names. While a scope lives on this
/// thread, FindCatalogue reads each directory's names at most once, however many
/// catalogues a command looks for: a catalogue under its exact name costs one
/// `stat` and no listing; one in another case (or a leftover list that may be
/// there) costs that one pass, shared by every later search in the directory.
/// The files a command creates itself get the exact names, which are tested
/// anew each time, so the kept names never hide them. Scopes nest: an inner one
/// shares the outer one's view.
class CatalogueScope {
 public:
  CatalogueScope();
  ~CatalogueScope();
  CatalogueScope(const CatalogueScope&) = delete;
  CatalogueScope& operator=(const CatalogueScope&) = delete;
};

}  // namespace dorventa::catalog

/*
 * Asks the file system whether a path, wildcards included, matches something.
 */
#include "transfer/file_copy.h"

#include <string>

#include "platform/file_system.h"

namespace dorventa::transfer {

bool IsDir(platform::FileSystem& fs, std::string_view path) {
  std::string p(path);
  if (!p.empty() && p.back() == '/') p.pop_back();
  // Checked after the strip, so "/" alone becomes empty and gives false.
  if (p.empty()) return false;
  if (p.find_first_of("*?") != std::string::npos) return fs.MatchesAny(p);
  return fs.Exists(p);
}

}  // namespace dorventa::transfer

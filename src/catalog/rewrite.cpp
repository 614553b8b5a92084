#include "catalog/rewrite.h"

#include <unistd.h>

#include "platform/buffered.h"

namespace dorventa::catalog {

namespace {

// Removes a temporary list that holds nothing the catalogue lacks.
void Discard(platform::FileSystem& fs, platform::File& temporary) {
  std::string path = temporary.path();
  temporary.Close();
  fs.Remove(path);
}

}  // namespace

void RewriteThroughTemporary(platform::FileSystem& fs, const std::string& dir,
                             platform::File& catalogue, platform::File& temporary,
                             const std::function<bool(platform::BufferedWriter&)>& fill) {
  bool changed;
  try {
    platform::BufferedWriter out(temporary);
    changed = fill(out);
    out.Flush();
    if (changed) {
      temporary.Sync();
      fs.SyncDirectory(dir);
    }
  } catch (...) {
    // The catalogue is whole: the partial copy must not block the next rewrite.
    // Removed without the file layer, which may be what failed.
    ::unlink(temporary.path().c_str());
    throw;
  }
  if (!changed) {
    Discard(fs, temporary);
    catalogue.Close();
    return;
  }
  catalogue.Truncate(0);
  catalogue.SeekTo(0);
  temporary.SeekTo(0);
  platform::CopyRest(temporary, catalogue);
  catalogue.Sync();
  std::string temporary_path = temporary.path();
  temporary.Close();
  catalogue.Close();
  fs.Remove(temporary_path);
  fs.SyncDirectory(dir);
}

}  // namespace dorventa::catalog

#include "catalog/rewrite.h"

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
    } else {
      // Inside the guard: a copy that holds only part of the list must not stay
      // behind when closing or removing it fails.
      Discard(fs, temporary);
    }
  } catch (...) {
    // The catalogue is whole: the partial copy must not block the next rewrite.
    // Best effort: the file layer may be what failed, and its error is the one to report.
    fs.TryRemove(temporary.path());
    throw;
  }
  if (!changed) {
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

#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace dorventa::platform {
class BufferedWriter;
}

namespace dorventa::catalog {

/// Rewrites a catalogue in place through a temporary list in its directory: the
/// kept content goes to the temporary list, which is flushed to the disk before
/// the catalogue is emptied; the catalogue gets the content back and is flushed
/// before the temporary list is removed. At every moment the complete content is
/// in the catalogue or in the temporary list.
///
/// `fill` writes the new content. When it fails, the catalogue has not been
/// touched yet and the partial temporary list is removed again. When it returns
/// false, nothing is to change: the temporary list is removed and the catalogue
/// stays as it is. A failure from the emptying on leaves the temporary list.
void RewriteThroughTemporary(platform::FileSystem& fs, const std::string& dir,
                             platform::File& catalogue, platform::File& temporary,
                             const std::function<bool(platform::BufferedWriter&)>& fill);

}  // namespace dorventa::catalog

#pragma once

#include "platform/file_system.h"

// How a file that is written anew (a catalogue, the settings file) takes the
// old one's place: one rule for every writer.
namespace dorventa::platform {

/// Whether the file belongs to another user or group than this process's
/// file-system identity: a new file in its place must be given its owner.
bool OwnedByOther(const FileStatus& file);

/// Whether a file is rewritten in place, keeping its inode, instead of being
/// replaced by a new file renamed over it. Renaming would turn a link into a
/// file (`entry`, what the name holds, is a link), part the hard links of
/// `target` (the file itself), or give the file to this user where only the
/// superuser could give it back.
bool ReplacedInPlace(const FileStatus& entry, const FileStatus& target);

}  // namespace dorventa::platform

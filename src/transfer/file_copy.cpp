/*
 * Copies one file into a newly created target and tests whether a path or pattern names something;
 * a failed open returns kFailed with a message in the lists, while a later copy failure is thrown
 * on to the caller.
 */
#include "transfer/file_copy.h"

#include <string>

#include "catalog/messages.h"
#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

catalog::Result CopyFDatei(const catalog::Context& context, std::string_view source_name,
                           std::string_view source_dir, std::string_view target_name,
                           std::string_view target_dir, Durability durability) {
  platform::FileSystem& fs = context.fs;
  const std::string source_path = platform::JoinPath(source_dir, source_name);
  const std::string target_path = platform::JoinPath(target_dir, target_name);

  platform::OpenResult source = fs.OpenExisting(source_path);
  if (!source.ok()) {
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD1));
    return catalog::kFailed;
  }
  // Created only after the source is open, so an unreadable source leaves no empty target behind.
  platform::OpenResult target = fs.CreateExclusive(target_path);
  if (!target.ok()) {
    source.file.Close();
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD2));
    return catalog::kFailed;
  }
  try {
    const bool flushed = durability == Durability::kFlushed;
    platform::CopyContents(fs, source.file, target.file, flushed);
    if (flushed) target.file.Sync();
    target.file.Close();
    // Comes after the data's own sync; a failure here still removes the target.
    if (flushed) fs.SyncDirectory(std::string(target_dir));
  } catch (...) {
    // No file of the wrong length stays under the real name.
    target.file = platform::File();
    // Exclusive creation above means this cannot delete a file that stood there before the call.
    fs.TryRemove(target_path);
    throw;
  }
  source.file.Close();
  return catalog::kDone;
}

bool IsDir(platform::FileSystem& fs, std::string_view path) {
  std::string p(path);
  // "/" becomes empty and yields false; "a//" is looked up as "a/".
  if (!p.empty() && p.back() == '/') p.pop_back();
  if (p.empty()) return false;
  if (p.find_first_of("*?") != std::string::npos) return fs.MatchesAny(p);
  return fs.Exists(p);
}

}  // namespace dorventa::transfer

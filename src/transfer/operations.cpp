#include "transfer/operations.h"

#include <cerrno>

#include "catalog/file_selection.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/messages.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "transfer/file_copy.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

void RecordingList::Clear() {
  text_.cleared = true;
  text_.lines.clear();
}

void RecordingList::Append(std::string_view line) { text_.lines.emplace_back(line); }

void Render(const ListText& text, catalog::DescriptionList& list) {
  if (text.cleared) list.Clear();
  for (const std::string& line : text.lines) list.Append(line);
}

namespace {

CatalogueFlags LookUp(platform::FileSystem& fs, const std::string& dir, const std::string& name,
                      const std::string& prefix) {
  catalog::FileDescription found = catalog::LookUpFile(fs, dir, name, prefix);
  return {found.FBBSDescFound, found.counter.found};
}

std::string_view ResultLine(bool bbs_removed, bool rdc_removed) {
  if (bbs_removed) return rdc_removed ? messages::kDeletedBoth : messages::kDeletedBbs;
  return rdc_removed ? messages::kDeletedRdc : messages::kDeleted;
}

// The steps of a move or copy. Each copy is on the disk before the source loses
// anything, so a crash never leaves a file or an entry in neither directory.
TransferOutcome Transfer(const catalog::Context& context, const TransferRequest& request,
                         const CatalogueFlags& found, bool& counter_failed) {
  platform::FileSystem& fs = context.fs;
  // The existence test opens the target as an existing file; a read-only file or
  // a directory there is left to the exclusive create, which refuses it.
  const std::string target_path = platform::JoinPath(request.target_dir, request.name);
  platform::OpenResult existing = fs.OpenExisting(target_path);
  if (existing.ok()) {
    existing.file.Close();
    context.lists.AppendBoth(messages::kTargetExists);
    context.Note(target_path, EEXIST);
    return TransferOutcome::kTargetExists;
  }
  // Only a move needs the copy on the disk first: it removes the source next.
  const Durability durability = request.move ? Durability::kFlushed : Durability::kCached;
  if (CopyFDatei(context, request.name, request.source_dir, request.name, request.target_dir,
                 durability) != catalog::kDone) {
    return TransferOutcome::kCopyFailed;
  }
  if (request.move) {
    fs.Remove(platform::JoinPath(request.source_dir, request.name));
    fs.SyncDirectory(request.source_dir);
  }
  if (found.RDCFound) {
    if (catalog::CopyRDC(context, request.name, request.source_dir, request.target_dir) ==
        catalog::kDone) {
      if (request.move &&
          catalog::DelRDC(context, request.name, request.source_dir) != catalog::kDone) {
        counter_failed = true;
      }
    } else {
      counter_failed = true;
    }
  }
  if (found.FBBSDescFound) {
    catalog::Result result =
        catalog::CopyFBBSDesc(context, request.name, request.source_dir, request.target_dir);
    if (result == catalog::kDone && request.move) {
      result = catalog::DelFBBSDesc(context, request.name, request.source_dir);
    }
    if (result != catalog::kDone) return TransferOutcome::kDescriptionFailed;
  }
  return TransferOutcome::kDone;
}

}  // namespace

ShowResult ShowFile(platform::FileSystem& fs, const ShowRequest& request) {
  platform::CatalogueScope scope;
  RecordingList list;
  catalog::FileDescription found =
      catalog::ShowFileDescription(fs, request.dir, request.name, request.prefix, list);
  ShowResult result;
  result.lines = list.text().lines;
  result.counter = found.counter.text;
  result.found = {found.FBBSDescFound, found.counter.found};
  return result;
}

TransferResult TransferFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                            const TransferRequest& request) {
  platform::CatalogueScope scope;
  TransferResult result;
  RecordingList upper;
  RecordingList lower;
  upper.Clear();
  lower.Clear();
  catalog::Context context(fs, settings, {upper, lower}, &result.problems);

  const CatalogueFlags found =
      request.found ? *request.found
                    : LookUp(fs, request.source_dir, request.name, settings.GetContinuationPrefix());
  result.outcome = Transfer(context, request, found, result.counter_failed);
  if (result.outcome == TransferOutcome::kDone) {
    context.lists.AppendBoth(request.move ? messages::kMoved : messages::kCopied);
  }
  result.upper = upper.text();
  result.lower = lower.text();
  return result;
}

DeleteResult DeleteFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const DeleteRequest& request) {
  platform::CatalogueScope scope;
  DeleteResult result;
  RecordingList pane;
  RecordingList other;
  pane.Clear();
  catalog::Context context(fs, settings, {pane, other}, &result.problems);
  const CatalogueFlags found =
      request.found ? *request.found : LookUp(fs, request.dir, request.name, request.prefix);

  fs.Remove(platform::JoinPath(request.dir, request.name));
  fs.SyncDirectory(request.dir);

  if (found.FBBSDescFound) {
    catalog::Problem problem;
    switch (catalog::RemoveFBBSEntry(fs, request.dir, request.name, request.prefix, &problem)) {
      case catalog::RemovalOutcome::kRemoved:
        result.bbs_removed = true;
        break;
      case catalog::RemovalOutcome::kNoList:
        // The list vanished or became read-only since the click: the counter
        // record is still removed, so that it is not left behind without its file.
        break;
      case catalog::RemovalOutcome::kNoTemporaryList:
        result.outcome = DeleteOutcome::kFilesBbsUntouched;
        result.error_box = messages::kFilesBbsUnchanged;
        context.Note(problem.path, problem.error);
        result.pane = pane.text();
        result.other = other.text();
        return result;
    }
  }
  if (found.RDCFound) {
    result.rdc_removed = catalog::DelRDC(context, request.name, request.dir) == catalog::kDone;
    result.counter_failed = !result.rdc_removed;
  }
  pane.Append(ResultLine(result.bbs_removed, result.rdc_removed));
  result.pane = pane.text();
  result.other = other.text();
  return result;
}

}  // namespace dorventa::transfer

#include "transfer/commands.h"

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/messages.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "transfer/file_copy.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

TransferOutcome TransferCatalogued(const catalog::Context& context, const TransferRequest& request) {
  platform::FileSystem& fs = context.fs;
  // The existence test opens the target as an existing file; a read-only file or
  // a directory there is left to the exclusive create, which refuses it.
  platform::OpenResult existing = fs.OpenExisting(platform::JoinPath(request.target_dir, request.name));
  if (existing.ok()) {
    existing.file.Close();
    context.lists.AppendBoth(messages::kTargetExists);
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
  if (request.RDCFound) {
    if (catalog::CopyRDC(context, request.name, request.source_dir, request.target_dir) ==
            catalog::kDone &&
        request.move) {
      catalog::DelRDC(context, request.name, request.source_dir);
    }
  }
  if (request.FBBSDescFound) {
    catalog::Result result =
        catalog::CopyFBBSDesc(context, request.name, request.source_dir, request.target_dir);
    if (result == catalog::kDone && request.move) {
      result = catalog::DelFBBSDesc(context, request.name, request.source_dir);
    }
    if (result != catalog::kDone) return TransferOutcome::kDescriptionFailed;
  }
  return TransferOutcome::kDone;
}

namespace {

std::string_view ResultLine(bool bbs_removed, bool rdc_removed) {
  if (bbs_removed) return rdc_removed ? messages::kDeletedBoth : messages::kDeletedBbs;
  return rdc_removed ? messages::kDeletedRdc : messages::kDeleted;
}

}  // namespace

DeleteOutcome DeleteCatalogued(const catalog::Context& context, const DeleteRequest& request,
                               catalog::DescriptionList& pane_list,
                               const std::function<void(std::string_view)>& show_error) {
  platform::FileSystem& fs = context.fs;
  fs.Remove(platform::JoinPath(request.dir, request.name));
  fs.SyncDirectory(request.dir);

  bool bbs_removed = false;
  if (request.FBBSDescFound) {
    switch (catalog::RemoveFBBSEntry(fs, request.dir, request.name, request.prefix)) {
      case catalog::RemovalOutcome::kRemoved:
        bbs_removed = true;
        break;
      case catalog::RemovalOutcome::kNoList:
        // The list vanished or became read-only since the click: the counter
        // record is still removed, so that it is not left behind without its file.
        break;
      case catalog::RemovalOutcome::kNoTemporaryList:
        show_error(messages::kFilesBbsUnchanged);
        return DeleteOutcome::kFilesBbsUntouched;
    }
  }
  bool rdc_removed = false;
  if (request.RDCFound) {
    rdc_removed = catalog::DelRDC(context, request.name, request.dir) == catalog::kDone;
  }
  pane_list.Append(ResultLine(bbs_removed, rdc_removed));
  return DeleteOutcome::kDone;
}

}  // namespace dorventa::transfer

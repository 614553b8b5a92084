#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "catalog/context.h"

namespace dorventa::transfer {

/// One move or copy of a file with its catalogue entries.
struct TransferRequest {
  std::string name;        ///< the file's name as the file system gives it
  std::string source_dir;  ///< the source pane's directory
  std::string target_dir;  ///< the target pane's directory
  bool move = false;
  bool RDCFound = false;       ///< the file has a counter record to carry along
  bool FBBSDescFound = false;  ///< the file has a description entry to carry along
};

enum class TransferOutcome {
  kTargetExists,       ///< nothing changed; the existence line is shown
  kCopyFailed,         ///< nothing changed; the copy's message is shown
  kDescriptionFailed,  ///< the file went over; a description step reported a failure
  kDone,               ///< the file and its entries went over, as far as they could
};

/// Copies the file into the target directory, then (a move) removes the source,
/// then carries the counter record and the description entry along as the flags
/// ask. Each copy is on the disk before the source loses anything, so a crash
/// never leaves a file or an entry in neither directory. Messages go to the
/// description lists; the success line is the caller's, after it re-read the lists.
TransferOutcome TransferCatalogued(const catalog::Context& context, const TransferRequest& request);

/// One deletion of a file with its catalogue entries, after confirmation.
struct DeleteRequest {
  std::string name;
  std::string dir;
  std::string prefix;  ///< the continuation prefix, read before the confirmation
  bool RDCFound = false;
  bool FBBSDescFound = false;
};

enum class DeleteOutcome {
  kDone,               ///< the result line is in the pane's list
  kFilesBbsUntouched,  ///< the temporary list could not be created; the error box told so
};

/// Deletes the file, removes its FILES.BBS entry and its FILES.RDC record as the
/// flags ask, and appends the result line to `pane_list`. `show_error` is the
/// platform's error box.
DeleteOutcome DeleteCatalogued(const catalog::Context& context, const DeleteRequest& request,
                               catalog::DescriptionList& pane_list,
                               const std::function<void(std::string_view)>& show_error);

}  // namespace dorventa::transfer

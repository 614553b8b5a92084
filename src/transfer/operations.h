#pragma once

#include <optional>
#include <string>
#include <vector>

#include "catalog/context.h"
#include "catalog/description_list.h"
#include "platform/io_error.h"

namespace dorventa::platform {
class FileSystem;
class Progress;
}  // namespace dorventa::platform
namespace dorventa::settings {
class SettingsFile;
}

// The three commands as both front ends use them: a request in, the outcome and
// the message lines out, as values. The window renders the lines into its
// description lists; the command line prints them and takes its exit status
// from the outcome. Failures that end a command raise platform::IoError.
namespace dorventa::transfer {

/// What a command left in one description list: when `cleared`, the list was
/// emptied first (at the last clearing); `lines` were appended after that.
struct ListText {
  bool cleared = false;
  std::vector<std::string> lines;
};

/// A description list that keeps what the operations do to it as a ListText.
class RecordingList : public catalog::DescriptionList {
 public:
  void Clear() override;
  void Append(std::string_view line) override;
  const ListText& text() const { return text_; }

 private:
  ListText text_;
};

/// Applies what a command left to a list of the window.
void Render(const ListText& text, catalog::DescriptionList& list);

/// What a lookup found for a file: a FILES.BBS entry, a FILES.RDC record.
struct CatalogueFlags {
  bool FBBSDescFound = false;
  bool RDCFound = false;
};

// ---------------------------------------------------------------------------

struct ShowRequest {
  std::string dir;
  std::string name;
  std::string prefix;  ///< the continuation prefix
};

struct ShowResult {
  std::vector<std::string> lines;  ///< the description, or the line that says why there is none
  std::string counter;             ///< the counter text: the number, "n/a" or "n/f"
  CatalogueFlags found;
};

/// A file's description lines and counter, as a click in a file list shows them.
ShowResult ShowFile(platform::FileSystem& fs, const ShowRequest& request);

// ---------------------------------------------------------------------------

enum class TransferOutcome {
  kTargetExists,  ///< nothing changed; the existence line is shown
  kRefused,       ///< nothing changed; a check before the first change failed
  kCopyFailed,    ///< nothing changed; the copy's message is shown
  kDone,          ///< the file and its entries went over, as far as they could
};

struct TransferRequest {
  std::string name;        ///< the file's name as the file system gives it
  std::string source_dir;  ///< the source pane's directory
  std::string target_dir;  ///< the target pane's directory
  bool move = false;
  /// What the click found for the file; looked up anew when not given.
  std::optional<CatalogueFlags> found;
  /// Told how the copy goes; may stop the command until the file is placed.
  platform::Progress* progress = nullptr;
};

struct TransferResult {
  TransferOutcome outcome = TransferOutcome::kDone;
  /// Both description lists as the command leaves them (both are cleared at
  /// its start); with kDone they end in the success line.
  ListText upper;
  ListText lower;
  /// The path and cause of each failure a message line reports.
  std::vector<catalog::Problem> problems;

  bool ok() const { return outcome == TransferOutcome::kDone; }
};

/// Moves or copies a file into the target directory with its FILES.RDC record
/// and FILES.BBS entry. The file lists are the caller's to re-read on kDone.
TransferResult TransferFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                            const TransferRequest& request);

// ---------------------------------------------------------------------------

enum class DeleteOutcome {
  kDone,               ///< the file is gone; the result line is in the pane's list
  kRefused,            ///< nothing changed; a check before the first change failed
  kFilesBbsUntouched,  ///< nothing changed; a leftover FILESNEW.BBS, shown in the error box
};

struct DeleteRequest {
  std::string name;
  std::string dir;
  std::string prefix;  ///< the continuation prefix, read before the confirmation
  /// What the click found for the file; looked up anew when not given.
  std::optional<CatalogueFlags> found;
  /// May stop the command before its first change.
  platform::Progress* progress = nullptr;
};

struct DeleteResult {
  DeleteOutcome outcome = DeleteOutcome::kDone;
  bool bbs_removed = false;
  bool rdc_removed = false;
  std::string error_box;  ///< the error box's text, empty when none is shown
  /// The deleting pane's description list (cleared, then its line) and the
  /// other pane's, which a delete leaves alone.
  ListText pane;
  ListText other;
  std::vector<catalog::Problem> problems;

  bool ok() const { return outcome == DeleteOutcome::kDone; }
};

/// Deletes a confirmed file with its FILES.BBS entry and FILES.RDC record.
DeleteResult DeleteFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const DeleteRequest& request);

// ---------------------------------------------------------------------------
// Several files in one command. Every file is checked first; a file that fails
// a check is skipped and reported, and the rest go together: each catalogue is
// rewritten once for all of them, and a step that fails undoes the whole batch.
// A stop requested before the first file is placed leaves both areas as they
// were; after that the batch finishes.

/// How one file of a batch ended.
struct BatchFileResult {
  std::string name;
  bool done = false;
  /// Why the file was skipped or the batch failed: the line a single command
  /// would have shown (code page 850); empty when done.
  std::string reason;
  /// The path and cause behind `reason`, as far as known.
  std::vector<catalog::Problem> problems;
};

enum class BatchOutcome {
  kDone,     ///< every file that passed its checks is through (see `files`)
  kStopped,  ///< the operator stopped it before anything changed
  kFailed,   ///< a step failed and the whole batch was taken back (see `failure`)
};

struct BatchResult {
  BatchOutcome outcome = BatchOutcome::kDone;
  std::vector<BatchFileResult> files;        ///< in the order of the request
  std::optional<platform::IoError> failure;  ///< with kFailed: what failed
  /// The description lists as the batch leaves them.
  ListText upper;
  ListText lower;

  std::size_t succeeded() const;
  bool ok() const { return outcome == BatchOutcome::kDone && succeeded() == files.size(); }
};

struct BatchTransferRequest {
  std::vector<std::string> names;  ///< the files, as the file system gives their names
  std::string source_dir;
  std::string target_dir;
  bool move = false;
  platform::Progress* progress = nullptr;
};

/// Moves or copies several files with their entries and records.
BatchResult TransferFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const BatchTransferRequest& request);

struct BatchDeleteRequest {
  std::vector<std::string> names;
  std::string dir;
  std::string prefix;  ///< the continuation prefix, read before the confirmation
  platform::Progress* progress = nullptr;
};

/// Deletes several confirmed files with their entries and records. `upper` of
/// the result is the deleting pane's list, `lower` the other pane's.
BatchResult DeleteFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const BatchDeleteRequest& request);

}  // namespace dorventa::transfer

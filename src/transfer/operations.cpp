#include "transfer/operations.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>
#include <set>

#include "catalog/catalogue_names.h"
#include "catalog/file_selection.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/locks.h"
#include "catalog/messages.h"
#include "catalog/name_test.h"
#include "platform/area_identity.h"
#include "platform/buffered.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"
#include "settings/settings_file.h"
#include "transfer/list_checks.h"
#include "transfer/transaction.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

void RecordingList::Clear() {
  text_.cleared = true;
  text_.lines.clear();
}

void RecordingList::Append(std::string_view line) {
  text_.lines.emplace_back(line);
}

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

// What the lists a command reads hold, in all: the measure of its rewriting.
std::uint64_t ListBytes(std::initializer_list<ListState*> lists) {
  std::uint64_t bytes = 0;
  for (ListState* list : lists) {
    if (list->file.is_open()) bytes += list->file.Size();
  }
  return bytes;
}

// The target's FILES.BBS with the entries of `names` from the source list
// (catalog::CopyFBBSDesc) in a hidden file of ours. `found` tells whether any
// line went.
std::string PrepareTargetEntries(Transaction& transaction, const std::string& to,
                                 ListState& target_bbs, const catalog::TextEnd& bbs_end,
                                 ListState& source_bbs, const std::vector<std::string>& names,
                                 const std::string& prefix, bool& found) {
  // Lines that are only appended are flushed where they land.
  return transaction.Prepare(
      to, catalog::kFilesBbs,
      [&](platform::BufferedWriter& out) {
        source_bbs.file.SeekTo(0);
        found =
            catalog::CopyFBBSDesc(source_bbs.file, target_bbs.file, bbs_end, names, prefix, out);
      },
      bbs_end.at_ctrl_z);
}

// The target's FILES.RDC with `records` (catalog::CopyRDC) in a hidden file of
// ours; `rewrites` where the target ends in a fragment.
std::string PrepareTargetRecords(Transaction& transaction, const std::string& to,
                                 ListState& target_rdc, bool rewrites,
                                 const std::vector<catalog::RDCRecord>& records) {
  return transaction.Prepare(
      to, catalog::kFilesRdc,
      [&](platform::BufferedWriter& out) {
        catalog::CopyRDC(records, target_rdc.file, rewrites, out);
      },
      rewrites);
}

// What the checks of one file of a move or copy found: kDone with the source
// open when it may go, else the outcome and the line that says why.
struct SourceCheck {
  TransferOutcome outcome = TransferOutcome::kDone;
  std::string line;
  std::string path;
  int error = 0;
  platform::OpenResult source;
  std::optional<platform::FileStatus> source_status;
  std::optional<platform::FileStatus> target_dir;
  platform::FileStatus opened;  ///< the file that was opened: a rename must move this one
};

// The outcome of opening a download that failed: a link (swapped in since it
// was looked at) is refused as one, anything else cannot be opened.
std::string SourceOpenFailure(int error) {
  return error == ELOOP ? std::string(messages::kFileIsLink)
                        : messages::FileAccessProblem(messages::Location::CFD1);
}

// The target directory, looked at once for all files of a command, when the
// first of them gets that far.
struct TargetDirectory {
  bool looked = false;
  std::optional<platform::FileStatus> status;
  int error = 0;

  const std::optional<platform::FileStatus>& Look(platform::FileSystem& fs, const std::string& to) {
    if (!looked) status = fs.Stat(to, &error);
    looked = true;
    return status;
  }
};

SourceCheck CheckSource(platform::FileSystem& fs, const std::string& name, const std::string& from,
                        const std::string& to, TargetDirectory& target_dir, bool move) {
  const std::string source_path = platform::JoinPath(from, name);
  const std::string target_path = platform::JoinPath(to, name);
  SourceCheck check;
  auto stop = [&check](TransferOutcome outcome, std::string line, std::string path, int error) {
    check.outcome = outcome;
    check.line = std::move(line);
    check.path = std::move(path);
    check.error = error;
    return std::move(check);
  };
  // No name is no file: the source cannot be opened.
  if (name.empty()) {
    return stop(TransferOutcome::kCopyFailed, messages::FileAccessProblem(messages::Location::CFD1),
                source_path, EISDIR);
  }
  // A writable file of that name in the target keeps its line whatever else
  // would fail; anything else of that name there is the copy's CFD-2. What a
  // link there points to is looked at, never opened: it may be a device.
  std::optional<platform::FileStatus> there = fs.LinkStatus(target_path);
  bool writable_file = false;
  if (there && there->is_link) {
    std::optional<platform::FileStatus> target = fs.Stat(target_path);
    writable_file = target && target->is_regular && !target->read_only;
  } else if (there) {
    platform::OpenResult existing = fs.OpenExisting(target_path);
    writable_file = existing.ok();
  }
  if (writable_file) {
    return stop(TransferOutcome::kTargetExists, std::string(messages::kTargetExists), target_path,
                EEXIST);
  }
  if (there) {
    return stop(TransferOutcome::kCopyFailed, messages::FileAccessProblem(messages::Location::CFD2),
                target_path, EEXIST);
  }
  if (IsOwnList(name)) {
    return stop(TransferOutcome::kRefused, std::string(messages::kOwnList), source_path, EINVAL);
  }
  // A hidden file of ours is the work of a command, maybe one still running.
  if (catalog::IsOwnHiddenName(name)) {
    return stop(TransferOutcome::kRefused, std::string(messages::kOwnHiddenName), source_path,
                EINVAL);
  }
  // A link is no download of the area: a copy of it would hand out whatever it
  // points to, anywhere on the machine. The file itself is opened, never a
  // link: opening a link without following it fails with ELOOP, refused as one.
  check.source = fs.OpenForReadingNoFollow(source_path);
  if (!check.source.ok()) {
    const int error = check.source.error;
    return stop(error == ELOOP ? TransferOutcome::kRefused : TransferOutcome::kCopyFailed,
                SourceOpenFailure(error), source_path, error);
  }
  // What counts is the file that was opened, whatever its name holds by now.
  check.opened = check.source.file.Status();
  check.source_status = check.opened;
  if (move && check.source_status->read_only) {
    return stop(TransferOutcome::kRefused, std::string(messages::kFileReadOnly), source_path,
                EACCES);
  }
  check.target_dir = target_dir.Look(fs, to);
  if (!check.target_dir) {
    // The target directory is gone: the copy could not be created there.
    return stop(TransferOutcome::kCopyFailed, messages::FileAccessProblem(messages::Location::CFD2),
                to, target_dir.error);
  }
  return check;
}

// A file that a source list holds more than once cannot go whole: its entries
// would part between the lists, and only its first record would arrive. The
// lists that are open stand at their start, and are left there.
std::optional<Refusal> EnteredMoreThanOnce(ListState& bbs, ListState& rdc,
                                           const std::string& name) {
  if (bbs.file.is_open()) {
    const std::vector<std::uint64_t> lines = catalog::FindEntryLines(bbs.file, {name}).front();
    bbs.file.SeekTo(0);
    if (lines.size() > 1)
      return Refusal{messages::SeveralEntries(catalog::kFilesBbs, lines), bbs.path, EEXIST};
  }
  if (rdc.file.is_open()) {
    const std::vector<std::uint64_t> records = catalog::FindRecordNumbers(rdc.file, {name}).front();
    rdc.file.SeekTo(0);
    if (records.size() > 1) {
      return Refusal{messages::SeveralRecords(catalog::kFilesRdc, records), rdc.path, EEXIST};
    }
  }
  return std::nullopt;
}

}  // namespace

ShowResult ShowFile(platform::FileSystem& fs, const ShowRequest& request) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  // Read under a board's shared locks: never half of its update. A list that
  // stays locked is read all the same, as showing changes nothing.
  const catalog::AreaLocks locks = catalog::LockAreaCatalogues(fs, request.dir, false);
  RecordingList list;
  catalog::FileDescription found =
      catalog::ShowFileDescription(fs, request.dir, request.name, request.prefix, list);
  ShowResult result;
  result.lines = list.text().lines;
  result.counter = found.counter.text;
  result.found = {found.FBBSDescFound, found.counter.found};
  return result;
}

// ---------------------------------------------------------------------------
// Batches

std::size_t BatchResult::succeeded() const {
  return static_cast<std::size_t>(
      std::count_if(files.begin(), files.end(), [](const BatchFileResult& f) { return f.done; }));
}

namespace {

// The files of a batch that are still in it, by their index in the result.
using Members = std::vector<std::size_t>;

void Fail(BatchFileResult& file, std::string reason, const std::string& path, int error) {
  file.done = false;
  file.reason = std::move(reason);
  file.problems.push_back({path, error});
}

// A refusal that concerns a list every remaining file needs: none of them goes.
void FailAll(BatchResult& result, Members& members, const Refusal& refusal) {
  for (std::size_t i : members) Fail(result.files[i], refusal.line, refusal.path, refusal.error);
  members.clear();
}

// A refusal that concerns a list: the files it holds an entry or record of do not go.
void FailWhere(BatchResult& result, Members& members, const std::vector<bool>& listed,
               const Refusal& refusal) {
  Members kept;
  for (std::size_t i : members) {
    if (listed[i]) {
      Fail(result.files[i], refusal.line, refusal.path, refusal.error);
    } else {
      kept.push_back(i);
    }
  }
  members = std::move(kept);
}

bool AnyOf(const Members& members, const std::vector<bool>& listed) {
  return std::any_of(members.begin(), members.end(),
                     [&listed](std::size_t i) { return listed[i]; });
}

std::vector<std::string> NamesOf(const BatchResult& result, const Members& members);

// Marks the files of the batch that a list of `dir` holds an entry (FILES.BBS)
// or a record (FILES.RDC) of. A list that is there but cannot be read may hold
// any of them: none of them goes.
void MarkListed(platform::FileSystem& fs, const std::string& dir, std::string_view canonical,
                BatchResult& result, Members& members, std::vector<bool>& listed) {
  if (members.empty()) return;
  const catalog::CataloguePath path = catalog::FindCatalogue(fs, dir, canonical);
  if (!path.found && path.search_error != 0) {
    FailAll(result, members, {messages::ListCannotBeOpened(canonical), dir, path.search_error});
    return;
  }
  platform::OpenResult list = fs.OpenForReading(path.path);
  if (!list.ok()) {
    if (platform::IsNothingToRead(list.error)) return;
    FailAll(result, members, {messages::ListCannotBeOpened(canonical), path.path, list.error});
    return;
  }
  const std::vector<std::string> names = NamesOf(result, members);
  const bool rdc = canonical == catalog::kFilesRdc;
  const std::vector<std::vector<std::uint64_t>> found =
      rdc ? catalog::FindRecordNumbers(list.file, names)
          : catalog::FindEntryLines(list.file, names);
  // A file the list holds more than once cannot go whole, as for one file.
  Members kept;
  for (std::size_t k = 0; k < members.size(); ++k) {
    listed[members[k]] = !found[k].empty();
    if (found[k].size() <= 1) {
      kept.push_back(members[k]);
      continue;
    }
    Fail(result.files[members[k]],
         rdc ? messages::SeveralRecords(canonical, found[k])
             : messages::SeveralEntries(canonical, found[k]),
         path.path, EEXIST);
  }
  members = std::move(kept);
}

std::vector<std::string> NamesOf(const BatchResult& result, const Members& members) {
  std::vector<std::string> names;
  names.reserve(members.size());
  for (std::size_t i : members) names.push_back(result.files[i].name);
  return names;
}

// The batch's lines: how many went, then each file that did not and why.
void FinishLines(BatchResult& result, const std::string& done_line, bool both) {
  std::vector<ListText*> lists{&result.upper};
  if (both) lists.push_back(&result.lower);
  for (ListText* list : lists) {
    list->cleared = true;
    list->lines.clear();
    switch (result.outcome) {
      case BatchOutcome::kStopped:
        list->lines.emplace_back(messages::kStopped);
        continue;
      case BatchOutcome::kFailed:
        list->lines.emplace_back(messages::kBatchFailed);
        continue;
      case BatchOutcome::kDone:
        break;
    }
    list->lines.push_back(done_line);
    for (const BatchFileResult& file : result.files) {
      if (!file.done) list->lines.push_back(messages::BatchFileFailed(file.name, file.reason));
    }
  }
}

// Ends a batch whose steps failed or that was stopped: every file that was
// still in it is reported as not done.
void EndBatch(BatchResult& result, const Members& members, BatchOutcome outcome,
              const platform::IoError& error) {
  result.outcome = outcome;
  if (outcome == BatchOutcome::kFailed) result.failure = error;
  const std::string reason(outcome == BatchOutcome::kStopped ? messages::kStopped
                                                             : messages::kBatchFailed);
  for (std::size_t i : members) Fail(result.files[i], reason, error.path(), error.error_number());
}

// In a batch's catch block: a stop takes back what was prepared and ends the
// batch as stopped; any other error goes on up.
void EndIfStopped(Transaction& transaction, BatchResult& result, const Members& members,
                  const platform::IoError& error) {
  if (error.kind() != platform::ErrorKind::kStopped) throw;
  transaction.Rollback();
  EndBatch(result, members, BatchOutcome::kStopped, error);
}

// In a batch's catch block: a step failed, and the whole batch is taken back.
// What cannot be undone ends the command, as for one file.
void TakeBack(Transaction& transaction, BatchResult& result, const Members& members,
              const platform::IoError& error) {
  const std::string left = transaction.Rollback();
  if (!left.empty()) {
    throw platform::IoError(error.kind(), error.operation() + "; not undone: " + left, error.path(),
                            error.error_number());
  }
  EndBatch(result, members, BatchOutcome::kFailed, error);
}

// A batch that failed because a writer that takes no lock changed a list.
bool ChangedMeanwhile(const BatchResult& result) {
  if (result.outcome != BatchOutcome::kFailed) return false;
  for (const BatchFileResult& file : result.files) {
    for (const catalog::Problem& problem : file.problems) {
      if (problem.error == platform::kErrorChanged) return true;
    }
  }
  return false;
}

BatchResult StartBatch(const std::vector<std::string>& names) {
  BatchResult result;
  for (const std::string& name : names) result.files.push_back({name, true, {}, {}});
  return result;
}

// ---------------------------------------------------------------------------
// The commands. A command of one file is a batch of one: it goes the same way,
// in the same phases, and differs where it always did. It carries what the
// click found for the file (or looks it up, raising when a list cannot be
// read), it raises the failures that a batch reports for the file and goes on
// without (a stop, a copy that fails midway, a file that cannot be looked at),
// and its one removal that cannot be undone is the last step.
//
// The phases, each going down to the file layer once for what it needs:
//   Check      every file on its own, then the lists, once for all of them, locked
//   Prepare    the copies and the lists' new content, in hidden files of ours
//   Leftovers  leftover temporary lists and our stale files beside the lists
//   Apply      the steps, each with its undo, then Commit or Rollback
// Each phase says whether a file is left to go on with.

// What the click found for the file of a command of one file.
struct OneFile {
  std::optional<CatalogueFlags> found;
};

// Room on the target's volume beside the copies, for the lists and the rest
// a command writes.
constexpr std::uint64_t kRoomBeside = std::uint64_t{64} << 20;

class TransferBatch {
 public:
  TransferBatch(platform::FileSystem& fs, settings::SettingsFile& settings,
                const BatchTransferRequest& request, const OneFile* one)
      : fs_(fs),
        from_(request.source_dir),
        to_(request.target_dir),
        move_(request.move),
        progress_(request.progress),
        one_(one),
        settings_(settings),
        result_(StartBatch(request.names)),
        files_(result_.files.size()) {}

  bool Check();
  bool Prepare();
  bool Leftovers();
  // Whether the target's volume holds twice the copies and more.
  bool RoomToSpare();
  void Apply();

  /// The batch's lines, as its front ends show them.
  BatchResult Finish();
  /// How the one file of a command of one file ended.
  const BatchFileResult& file() const { return result_.files.front(); }
  TransferOutcome outcome() const { return files_.front().outcome; }

 private:
  struct FileState {
    SourceCheck check;
    TransferOutcome outcome = TransferOutcome::kDone;
    bool by_rename = false;  ///< a move within the volume
    std::string copy;        ///< the prepared copy, where one was made
  };

  // A file of a batch is through (done, skipped or failed); a command of one
  // file says so once, when it is done.
  void FileThrough() {
    if (progress_ != nullptr && one_ == nullptr) progress_->FileDone();
  }
  void Drop(std::size_t i, TransferOutcome outcome, std::string line, const std::string& path,
            int error);
  void DropWhere(const std::vector<bool>& listed, const Refusal& refusal);
  void DropAll(const Refusal& refusal);
  // In a catch block: a batch ends as stopped on a stop and raises anything
  // else; a command of one file raises either.
  void EndIfStopped(const platform::IoError& error);
  bool CheckSources();
  void CheckLists();
  void FindListed();
  /// The copies of the files' bytes, each into a hidden file of ours in the
  /// target (CFD-1: the source cannot be opened; CFD-2: the copy fails).
  bool CopyFDatei();
  void PrepareLists();
  std::string Source(std::size_t i) const {
    return platform::JoinPath(from_, result_.files[i].name);
  }
  std::string Target(std::size_t i) const { return platform::JoinPath(to_, result_.files[i].name); }

  platform::FileSystem& fs_;
  const std::string& from_;
  const std::string& to_;
  const bool move_;
  platform::Progress* const progress_;
  const OneFile* const one_;
  settings::SettingsFile& settings_;
  std::string prefix_;  ///< read where a command of one file always read it
  BatchResult result_;
  std::vector<FileState> files_;
  Members members_;
  bool copies_data_ = false;
  std::vector<bool> has_record_, has_entry_;
  ListState source_rdc_, target_rdc_, source_bbs_, target_bbs_;
  ListLocks locks_;
  bool with_rdc_ = false, with_bbs_ = false;
  std::vector<std::optional<catalog::RDCRecord>> records_;
  bool any_record_ = false, rdc_rewrites_ = false;
  catalog::TextEnd bbs_end_;
  std::optional<Transaction> transaction_;
  std::string rdc_for_target_, rdc_for_source_, bbs_for_target_, bbs_for_source_;
  bool records_go_ = false, entries_go_ = false;
  CatalogueFlags one_found_;  ///< looked up for one file the click did not look at
};

void TransferBatch::Drop(std::size_t i, TransferOutcome outcome, std::string line,
                         const std::string& path, int error) {
  files_[i].outcome = outcome;
  Fail(result_.files[i], std::move(line), path, error);
  std::erase(members_, i);
}

void TransferBatch::DropWhere(const std::vector<bool>& listed, const Refusal& refusal) {
  for (std::size_t i : members_) {
    if (listed[i]) files_[i].outcome = TransferOutcome::kRefused;
  }
  FailWhere(result_, members_, listed, refusal);
}

void TransferBatch::DropAll(const Refusal& refusal) {
  for (std::size_t i : members_) files_[i].outcome = TransferOutcome::kRefused;
  FailAll(result_, members_, refusal);
}

void TransferBatch::EndIfStopped(const platform::IoError& error) {
  if (one_ != nullptr) throw;
  transfer::EndIfStopped(*transaction_, result_, members_, error);
  members_.clear();
}

bool TransferBatch::CheckSources() {
  const bool one_found = one_ != nullptr && one_->found;
  if (!one_found) prefix_ = settings_.GetContinuationPrefix();
  if (move_) catalog::PrefetchNames(fs_, from_);
  if (one_ != nullptr && !one_->found) {
    one_found_ = LookUp(fs_, from_, result_.files.front().name, prefix_);
  }
  TargetDirectory target_dir;
  for (std::size_t i = 0; i < result_.files.size(); ++i) {
    FileState& file = files_[i];
    file.check = CheckSource(fs_, result_.files[i].name, from_, to_, target_dir, move_);
    if (file.check.outcome != TransferOutcome::kDone) {
      file.outcome = file.check.outcome;
      Fail(result_.files[i], file.check.line, file.check.path, file.check.error);
      FileThrough();
      continue;
    }
    // Opened again when it is copied: a batch of thousands of files must not
    // hold thousands of descriptors. One file keeps what it opened.
    if (one_ == nullptr) file.check.source.file = platform::File();
    file.by_rename = move_ && file.check.source_status->device == file.check.target_dir->device;
    members_.push_back(i);
  }
  // Copies need room: the target's names are read meanwhile, and the hidden
  // files that a killed command left there go before the first copy.
  copies_data_ = std::any_of(members_.begin(), members_.end(),
                             [&](std::size_t i) { return !files_[i].by_rename; });
  if (copies_data_) catalog::PrefetchNames(fs_, to_);
  return !members_.empty();
}

// Which files the source lists hold: what the click found for one file, else
// looked up once for all (a file entered more than once is dropped there).
void TransferBatch::FindListed() {
  has_record_.assign(result_.files.size(), false);
  has_entry_.assign(result_.files.size(), false);
  if (one_ != nullptr) {
    const CatalogueFlags found = one_->found ? *one_->found : one_found_;
    has_record_[0] = found.RDCFound;
    has_entry_[0] = found.FBBSDescFound;
    return;
  }
  MarkListed(fs_, from_, catalog::kFilesRdc, result_, members_, has_record_);
  MarkListed(fs_, from_, catalog::kFilesBbs, result_, members_, has_entry_);
}

// The catalogues, once for all files. A list counts only for the files it
// holds an entry or a record of.
void TransferBatch::CheckLists() {
  FindListed();
  if (AnyOf(members_, has_record_)) {
    if (auto refusal = CheckList(fs_, from_, catalog::kFilesRdc, move_, false, source_rdc_)) {
      if (!move_) refusal->line = messages::FileAccessProblem(messages::Location::CRDC1);
      DropWhere(has_record_, *refusal);
    } else if (auto target = CheckList(fs_, to_, catalog::kFilesRdc, true, true, target_rdc_)) {
      DropWhere(has_record_, *target);
    }
  }
  if (AnyOf(members_, has_entry_)) {
    if (auto refusal = CheckList(fs_, from_, catalog::kFilesBbs, move_, false, source_bbs_)) {
      if (!move_) refusal->line = messages::FileAccessProblem(messages::Location::CFB1);
      DropWhere(has_entry_, *refusal);
    } else if (auto target = CheckList(fs_, to_, catalog::kFilesBbs, true, true, target_bbs_)) {
      DropWhere(has_entry_, *target);
    }
  }
  if (members_.empty()) return;
  if (auto refusal =
          LockLists(fs_, {&source_rdc_, &target_rdc_, &source_bbs_, &target_bbs_}, locks_)) {
    DropAll(*refusal);
    return;
  }
  if (one_ != nullptr && one_->found) prefix_ = settings_.GetContinuationPrefix();
  if (one_ != nullptr) {
    // One file is looked at for a second entry once its lists are locked.
    if (std::optional<Refusal> several =
            EnteredMoreThanOnce(source_bbs_, source_rdc_, result_.files[0].name)) {
      DropAll(*several);
    }
  }
}

bool TransferBatch::Check() {
  if (!CheckSources()) return false;
  CheckLists();
  with_rdc_ = source_rdc_.file.is_open() && AnyOf(members_, has_record_);
  with_bbs_ = source_bbs_.file.is_open() && AnyOf(members_, has_entry_);
  if (with_rdc_) {
    records_ = catalog::FindFirstRecords(source_rdc_.file, NamesOf(result_, members_));
    any_record_ =
        std::any_of(records_.begin(), records_.end(), [](const auto& r) { return r.has_value(); });
    if (any_record_ && target_rdc_.exists)
      rdc_rewrites_ = target_rdc_.file.Size() % catalog::kRecordSize != 0;
  }
  if (with_bbs_ && !members_.empty() && target_bbs_.exists)
    bbs_end_ = catalog::FindTextEnd(target_bbs_.file);
  // A target list that is rewritten needs the target's names for the leftover
  // check; one that only grows does not.
  if (rdc_rewrites_ || bbs_end_.at_ctrl_z) catalog::PrefetchNames(fs_, to_);
  return !members_.empty();
}

// The copies, each in a hidden file of ours; in a batch, a file whose copy
// fails stays where it is and the others go on.
bool TransferBatch::RoomToSpare() {
  std::uint64_t bytes = 0;
  for (std::size_t i : members_) {
    if (!files_[i].by_rename) bytes += files_[i].check.source_status->size;
  }
  const std::optional<std::uint64_t> available = fs_.AvailableBytes(to_);
  return available && *available / 2 > bytes + kRoomBeside;
}

bool TransferBatch::CopyFDatei() {
  std::uint64_t bytes = ListBytes({&source_rdc_, &target_rdc_, &source_bbs_, &target_bbs_});
  for (std::size_t i : members_) {
    if (!files_[i].by_rename) bytes += files_[i].check.source_status->size;
  }
  if (progress_ != nullptr) progress_->Start(bytes, result_.files.size());
  if (std::any_of(members_.begin(), members_.end(),
                  [&](std::size_t i) { return files_[i].by_rename; })) {
    // Proof that the target directory takes a new file, before anything
    // changes. One file that cannot go there is refused, as for its copy.
    try {
      transaction_->Prepare(
          to_, "copy", [](platform::BufferedWriter&) {}, false);
    } catch (const platform::IoError& e) {
      if (one_ == nullptr || e.kind() != platform::ErrorKind::kCreate) throw;
      Drop(0, TransferOutcome::kRefused, std::string(messages::kTargetNotWritable), to_,
           e.error_number());
      return false;
    }
  }
  const Members copying = members_;
  for (std::size_t i : copying) {
    FileState& file = files_[i];
    if (one_ == nullptr) platform::ThrowIfStopped(progress_, "copy", Target(i));
    if (file.by_rename) {
      FileThrough();
      continue;
    }
    platform::OpenResult opened;
    platform::OpenResult& source = one_ != nullptr ? file.check.source : opened;
    if (one_ == nullptr) source = fs_.OpenForReadingNoFollow(Source(i));
    if (!source.ok()) {
      Drop(i, TransferOutcome::kCopyFailed, SourceOpenFailure(source.error), Source(i),
           source.error);
      FileThrough();
      continue;
    }
    try {
      file.copy = transaction_->PrepareCopy(to_, "copy", source.file, move_, progress_);
    } catch (const platform::IoError& e) {
      // Only the creation of our copy tells about the directory; a failing
      // read or write of the copy ends a command of one file like any other.
      if (e.kind() == platform::ErrorKind::kStopped) throw;
      const bool create = e.kind() == platform::ErrorKind::kCreate;
      if (one_ != nullptr && !create) throw;
      if (one_ != nullptr) {
        Drop(i, TransferOutcome::kRefused, std::string(messages::kTargetNotWritable), to_,
             e.error_number());
      } else {
        Drop(i, TransferOutcome::kCopyFailed,
             create ? std::string(messages::kTargetNotWritable)
                    : messages::FileAccessProblem(messages::Location::CFD2),
             e.path(), e.error_number());
      }
      FileThrough();
      continue;
    }
    FileThrough();
  }
  return !members_.empty();
}

// The lists' new content, each written once for all files.
void TransferBatch::PrepareLists() {
  const std::vector<std::string> names = NamesOf(result_, members_);
  if (any_record_) {
    if (records_.size() != names.size()) {
      source_rdc_.file.SeekTo(0);
      records_ = catalog::FindFirstRecords(source_rdc_.file, names);
    }
    records_go_ =
        std::any_of(records_.begin(), records_.end(), [](const auto& r) { return r.has_value(); });
  }
  if (records_go_) {
    // Two files whose names differ only in case share their record: it goes
    // over once, as the second of two single moves finds none left.
    std::vector<catalog::RDCRecord> going;
    std::set<std::string> keys;
    for (const auto& record : records_) {
      if (record && keys.emplace(record->FileName.data(), catalog::kKeySize).second)
        going.push_back(*record);
    }
    rdc_for_target_ = PrepareTargetRecords(*transaction_, to_, target_rdc_, rdc_rewrites_, going);
    if (move_) {
      std::vector<std::string> with_record;
      for (std::size_t k = 0; k < names.size(); ++k) {
        if (records_[k]) with_record.push_back(names[k]);
      }
      rdc_for_source_ =
          transaction_->Prepare(from_, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
            source_rdc_.file.SeekTo(0);
            catalog::DelRDC(source_rdc_.file, with_record, out);
          });
    }
  }
  if (with_bbs_) {
    bbs_for_target_ = PrepareTargetEntries(*transaction_, to_, target_bbs_, bbs_end_, source_bbs_,
                                           names, prefix_, entries_go_);
    if (entries_go_ && move_) {
      bbs_for_source_ =
          transaction_->Prepare(from_, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
            source_bbs_.file.SeekTo(0);
            catalog::DelFBBSDesc(source_bbs_.file, names, prefix_, out);
          });
    }
  }
}

bool TransferBatch::Prepare() {
  // Stale copies of ours (a large copy that was killed, say) go before the
  // copies are written where the room they take may be wanted; where the
  // volume has room to spare they go with the other leftovers, after the
  // copies, and the copies need not wait for the directory's names.
  if (copies_data_ && !RoomToSpare()) RemoveStaleOwnFiles(fs_, to_);
  transaction_.emplace(fs_, progress_, locks_);
  try {
    if (!CopyFDatei()) return false;
    PrepareLists();
  } catch (const platform::IoError& e) {
    EndIfStopped(e);
    return false;
  }
  for (FileState& file : files_) {
    if (file.check.source.file.is_open()) file.check.source.file.Close();
  }
  for (ListState* list : {&source_rdc_, &target_rdc_, &source_bbs_, &target_bbs_}) {
    if (list->file.is_open()) list->file.Close();
  }
  return true;
}

// Leftover lists and our stale files need the directories' names, which were
// read meanwhile where the file layer allows.
bool TransferBatch::Leftovers() {
  if (records_go_) {
    if (auto r = CheckLeftover(fs_, to_, catalog::kFilesNewRdc, rdc_rewrites_)) DropAll(*r);
    if (move_ && !members_.empty()) {
      if (auto r = CheckLeftover(fs_, from_, catalog::kFilesNewRdc, true)) DropAll(*r);
    }
  }
  // One file looks beside its FILES.BBS wherever the click found an entry.
  const bool bbs_changes = one_ != nullptr ? with_bbs_ : entries_go_;
  if (bbs_changes && !members_.empty()) {
    if (auto r = CheckLeftover(fs_, to_, catalog::kFilesNewBbs, bbs_end_.at_ctrl_z)) DropAll(*r);
    if (move_ && !members_.empty()) {
      if (auto r = CheckLeftover(fs_, from_, catalog::kFilesNewBbs, true)) DropAll(*r);
    }
  }
  if (members_.empty()) {
    transaction_->Rollback();
    return false;
  }
  RemoveStaleOwnFiles(fs_, to_);
  if (move_) RemoveStaleOwnFiles(fs_, from_);
  return true;
}

// The steps: the target gets the files and their entries first, the source
// loses them last. Any failure takes back the whole command.
void TransferBatch::Apply() {
  Transaction& transaction = *transaction_;
  // The last moment at which a stop leaves nothing behind.
  try {
    platform::ThrowIfStopped(progress_, "copy", one_ != nullptr ? Target(0) : to_);
  } catch (const platform::IoError& e) {
    EndIfStopped(e);
    return;
  }
  try {
    std::vector<std::string> to_hide;
    for (std::size_t i : members_) {
      FileState& file = files_[i];
      if (file.by_rename && transaction.PlaceByRename(Source(i), Target(i), file.check.opened))
        continue;
      if (file.copy.empty()) {
        platform::OpenResult again = fs_.OpenForReadingNoFollow(Source(i));
        if (!again.ok()) throw platform::IoError("open", Source(i), again.error);
        file.copy = transaction.PrepareCopy(to_, "copy", again.file, move_);
      }
      transaction.PlaceCopy(file.copy, Target(i));
      if (move_) to_hide.push_back(Source(i));
    }
    if (records_go_) {
      if (rdc_rewrites_) {
        transaction.Replace(to_, target_rdc_.path, rdc_for_target_, catalog::kFilesNewRdc);
      } else {
        transaction.Append(to_, target_rdc_.path, target_rdc_.exists, rdc_for_target_);
      }
      if (move_)
        transaction.Replace(from_, source_rdc_.path, rdc_for_source_, catalog::kFilesNewRdc);
    }
    if (entries_go_) {
      if (bbs_end_.at_ctrl_z) {
        transaction.Replace(to_, target_bbs_.path, bbs_for_target_, catalog::kFilesNewBbs);
      } else {
        transaction.Append(to_, target_bbs_.path, target_bbs_.exists, bbs_for_target_);
      }
      if (move_)
        transaction.Replace(from_, source_bbs_.path, bbs_for_source_, catalog::kFilesNewBbs);
    }
    // One file is removed as the last step; several are hidden, to come back
    // should a later one fail.
    for (const std::string& path : to_hide) {
      if (one_ != nullptr) {
        transaction.RemoveLast(from_, path);
      } else {
        transaction.Hide(from_, path);
      }
    }
    transaction.Commit();
  } catch (const platform::IoError& e) {
    if (one_ != nullptr) RethrowAfterUndo(transaction);
    TakeBack(transaction, result_, members_, e);
    return;
  }
  if (progress_ != nullptr && one_ != nullptr) progress_->FileDone();
}

BatchResult TransferBatch::Finish() {
  const std::size_t done = result_.succeeded();
  FinishLines(result_, move_ ? messages::BatchMoved(done) : messages::BatchCopied(done), true);
  return std::move(result_);
}

// ---------------------------------------------------------------------------

class DeleteBatch {
 public:
  DeleteBatch(platform::FileSystem& fs, const BatchDeleteRequest& request, const OneFile* one)
      : fs_(fs),
        dir_(request.dir),
        prefix_(request.prefix),
        progress_(request.progress),
        one_(one),
        result_(StartBatch(request.names)) {}

  bool Check();
  bool Prepare();
  bool Leftovers();
  void Apply();

  BatchResult Finish();
  const BatchFileResult& file() const { return result_.files.front(); }
  /// A command of one file that found a leftover FILESNEW.BBS: nothing
  /// changed, and the error box says so.
  bool bbs_untouched() const { return bbs_untouched_; }
  bool with_bbs() const { return with_bbs_; }
  bool with_rdc() const { return with_rdc_; }

 private:
  std::string Path(std::size_t i) const { return platform::JoinPath(dir_, result_.files[i].name); }
  // A file of a batch is through; a command of one file does not say so.
  void FileThrough() {
    if (progress_ != nullptr && one_ == nullptr) progress_->FileDone();
  }
  bool CheckFiles();
  void CheckLists();

  platform::FileSystem& fs_;
  const std::string& dir_;
  const std::string& prefix_;
  platform::Progress* const progress_;
  const OneFile* const one_;
  BatchResult result_;
  Members members_;
  ListState bbs_, rdc_;
  ListLocks locks_;
  bool with_bbs_ = false, with_rdc_ = false;
  std::optional<Transaction> transaction_;
  std::string new_bbs_, new_rdc_;
  bool bbs_untouched_ = false;
  CatalogueFlags one_found_;
};

bool DeleteBatch::CheckFiles() {
  catalog::PrefetchNames(fs_, dir_);
  if (one_ != nullptr && !one_->found)
    one_found_ = LookUp(fs_, dir_, result_.files.front().name, prefix_);
  for (std::size_t i = 0; i < result_.files.size(); ++i) {
    BatchFileResult& file = result_.files[i];
    const std::string path = Path(i);
    int error = 0;
    std::optional<platform::FileStatus> status;
    if (IsOwnList(file.name)) {
      Fail(file, std::string(messages::kOwnList), path, EINVAL);
    } else if (!(status = fs_.LinkStatus(path, &error))) {
      // One file that cannot be looked at, or is a directory, ends its command.
      if (one_ != nullptr) throw platform::IoError("stat", path, error);
      Fail(file, messages::FileAccessProblem(messages::Location::CFD1), path, error);
    } else if (status->is_directory) {
      if (one_ != nullptr) throw platform::IoError("remove", path, EISDIR);
      Fail(file, messages::FileAccessProblem(messages::Location::CFD1), path, EISDIR);
    } else if (!status->is_link && status->read_only) {
      Fail(file, std::string(messages::kFileReadOnly), path, EACCES);
    } else {
      members_.push_back(i);
      continue;
    }
    FileThrough();
  }
  return !members_.empty();
}

// A list counts only for the files it holds an entry or a record of: for one
// file, as the click found it; for several, looked up once for all.
void DeleteBatch::CheckLists() {
  std::vector<bool> has_entry(result_.files.size(), false);
  std::vector<bool> has_record(result_.files.size(), false);
  if (one_ != nullptr) {
    const CatalogueFlags found = one_->found ? *one_->found : one_found_;
    has_entry[0] = found.FBBSDescFound;
    has_record[0] = found.RDCFound;
  } else {
    MarkListed(fs_, dir_, catalog::kFilesBbs, result_, members_, has_entry);
    MarkListed(fs_, dir_, catalog::kFilesRdc, result_, members_, has_record);
  }
  if (AnyOf(members_, has_entry)) {
    if (auto refusal = CheckList(fs_, dir_, catalog::kFilesBbs, true, false, bbs_)) {
      FailWhere(result_, members_, has_entry, *refusal);
    }
  }
  if (AnyOf(members_, has_record)) {
    if (auto refusal = CheckList(fs_, dir_, catalog::kFilesRdc, true, false, rdc_)) {
      FailWhere(result_, members_, has_record, *refusal);
    }
  }
  if (!members_.empty()) {
    if (auto refusal = LockLists(fs_, {&bbs_, &rdc_}, locks_)) FailAll(result_, members_, *refusal);
  }
  with_bbs_ = bbs_.file.is_open() && AnyOf(members_, has_entry);
  with_rdc_ = rdc_.file.is_open() && AnyOf(members_, has_record);
}

bool DeleteBatch::Check() {
  if (!CheckFiles()) return false;
  CheckLists();
  return !members_.empty();
}

bool DeleteBatch::Prepare() {
  try {
    platform::ThrowIfStopped(progress_, "remove", one_ != nullptr ? Path(0) : dir_);
  } catch (const platform::IoError& e) {
    if (one_ != nullptr) throw;
    EndBatch(result_, members_, BatchOutcome::kStopped, e);
    return false;
  }
  const std::vector<std::string> names = NamesOf(result_, members_);
  if (progress_ != nullptr) progress_->Start(ListBytes({&bbs_, &rdc_}), result_.files.size());
  transaction_.emplace(fs_, progress_, locks_);
  try {
    if (with_bbs_) {
      new_bbs_ =
          transaction_->Prepare(dir_, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
            catalog::DelFBBSDesc(bbs_.file, names, prefix_, out);
          });
      bbs_.file.Close();
    }
    if (with_rdc_) {
      new_rdc_ = transaction_->Prepare(
          dir_, catalog::kFilesRdc,
          [&](platform::BufferedWriter& out) { catalog::DelRDC(rdc_.file, names, out); });
      rdc_.file.Close();
    }
  } catch (const platform::IoError& e) {
    if (one_ != nullptr) throw;
    EndIfStopped(*transaction_, result_, members_, e);
    return false;
  }
  return true;
}

// Leftover lists and our stale files need the directory's names, which were
// read meanwhile where the file layer allows.
bool DeleteBatch::Leftovers() {
  if (with_bbs_) {
    if (auto refusal = CheckLeftover(fs_, dir_, catalog::kFilesNewBbs, true)) {
      // As the removal of one file always said: the list is not changed, and
      // now nothing else is.
      if (one_ != nullptr) bbs_untouched_ = true;
      FailAll(result_, members_, *refusal);
    }
  }
  if (with_rdc_ && !members_.empty()) {
    if (auto r = CheckLeftover(fs_, dir_, catalog::kFilesNewRdc, true))
      FailAll(result_, members_, *r);
  }
  if (members_.empty()) {
    transaction_->Rollback();
    return false;
  }
  RemoveStaleOwnFiles(fs_, dir_);
  return true;
}

// The entries go first and the files last: a failure on the way leaves every
// file with its entries.
void DeleteBatch::Apply() {
  Transaction& transaction = *transaction_;
  try {
    if (with_bbs_) transaction.Replace(dir_, bbs_.path, new_bbs_, catalog::kFilesNewBbs);
    if (with_rdc_) transaction.Replace(dir_, rdc_.path, new_rdc_, catalog::kFilesNewRdc);
    for (std::size_t i : members_) {
      if (one_ != nullptr) {
        transaction.RemoveLast(dir_, Path(i));
      } else {
        transaction.Hide(dir_, Path(i));
      }
    }
    transaction.Commit();
  } catch (const platform::IoError& e) {
    if (one_ != nullptr) RethrowAfterUndo(transaction);
    TakeBack(transaction, result_, members_, e);
  }
  for (std::size_t k = 0; k < members_.size(); ++k) FileThrough();
}

BatchResult DeleteBatch::Finish() {
  FinishLines(result_, messages::BatchDeleted(result_.succeeded()), false);
  return std::move(result_);
}

TransferResult TransferFileOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                                const TransferRequest& request) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  const BatchTransferRequest one_request{
      {request.name}, request.source_dir, request.target_dir, request.move, request.progress};
  const OneFile one{request.found};
  TransferBatch batch(fs, settings, one_request, &one);
  RunPhases(batch);
  // Both lists are cleared at the start and then get the one line.
  const BatchFileResult& file = batch.file();
  TransferResult result;
  result.outcome = file.done ? TransferOutcome::kDone : batch.outcome();
  const std::string line =
      file.done ? std::string(request.move ? messages::kMoved : messages::kCopied) : file.reason;
  result.upper = {true, {line}};
  result.lower = {true, {line}};
  result.problems = file.problems;
  return result;
}

DeleteResult DeleteFileOnce(platform::FileSystem& fs, const DeleteRequest& request) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  const BatchDeleteRequest one_request{
      {request.name}, request.dir, request.prefix, request.progress};
  const OneFile one{request.found};
  DeleteBatch batch(fs, one_request, &one);
  RunPhases(batch);
  // The deleting pane's list is cleared at the start; the other is left alone.
  const BatchFileResult& file = batch.file();
  DeleteResult result;
  result.pane.cleared = true;
  result.problems = file.problems;
  if (file.done) {
    result.bbs_removed = batch.with_bbs();
    result.rdc_removed = batch.with_rdc();
    result.pane.lines.emplace_back(ResultLine(result.bbs_removed, result.rdc_removed));
  } else if (batch.bbs_untouched()) {
    result.outcome = DeleteOutcome::kFilesBbsUntouched;
    result.error_box = messages::kFilesBbsUnchanged;
  } else {
    result.outcome = DeleteOutcome::kRefused;
    result.pane.lines.push_back(file.reason);
  }
  return result;
}

BatchResult TransferFilesOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                              const BatchTransferRequest& request) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  TransferBatch batch(fs, settings, request, nullptr);
  RunPhases(batch);
  return batch.Finish();
}

BatchResult DeleteFilesOnce(platform::FileSystem& fs, const BatchDeleteRequest& request) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  DeleteBatch batch(fs, request, nullptr);
  RunPhases(batch);
  return batch.Finish();
}

}  // namespace

TransferResult TransferFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                            const TransferRequest& request) {
  return RunUntilSettled<TransferResult>([&] { return TransferFileOnce(fs, settings, request); },
                                         [](const TransferResult&) { return false; });
}

DeleteResult DeleteFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const DeleteRequest& request) {
  (void)settings;
  return RunUntilSettled<DeleteResult>([&] { return DeleteFileOnce(fs, request); },
                                       [](const DeleteResult&) { return false; });
}

BatchResult TransferFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const BatchTransferRequest& request) {
  return RunUntilSettled<BatchResult>([&] { return TransferFilesOnce(fs, settings, request); },
                                      [](const BatchResult& r) { return ChangedMeanwhile(r); });
}

BatchResult DeleteFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const BatchDeleteRequest& request) {
  (void)settings;
  return RunUntilSettled<BatchResult>([&] { return DeleteFilesOnce(fs, request); },
                                      [](const BatchResult& r) { return ChangedMeanwhile(r); });
}

}  // namespace dorventa::transfer

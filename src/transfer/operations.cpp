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
#include "platform/file_system.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "transfer/file_copy.h"
#include "transfer/list_checks.h"
#include "transfer/transaction.h"
#include "catalog/name_test.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/progress.h"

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

// What the lists a command reads hold, in all: the measure of its rewriting.
std::uint64_t ListBytes(std::initializer_list<ListState*> lists) {
  std::uint64_t bytes = 0;
  for (ListState* list : lists) {
    if (list->file.is_open()) bytes += list->file.Size();
  }
  return bytes;
}

// The target's FILES.BBS with the entries of `names` from the source list: the
// lines alone to append, or, in front of a text-ending Ctrl-Z, the whole list
// with them inserted. `found` tells whether any line went.
std::string PrepareTargetEntries(Transaction& transaction, const std::string& to, ListState& target_bbs,
                                 const catalog::TextEnd& bbs_end, ListState& source_bbs,
                                 const std::vector<std::string>& names, const std::string& prefix,
                                 bool& found) {
  return transaction.Prepare(to, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
    const bool open = target_bbs.exists && bbs_end.last_line_open;
    auto before_first = [&out, open] {
      if (open) out.Write("\r\n");
    };
    source_bbs.file.SeekTo(0);
    if (!bbs_end.at_ctrl_z) {
      found = catalog::WriteEntryLines(source_bbs.file, names, prefix, out, before_first);
      return;
    }
    platform::CopyPrefix(target_bbs.file, bbs_end.offset, out);
    found = catalog::WriteEntryLines(source_bbs.file, names, prefix, out, before_first);
    target_bbs.file.SeekTo(bbs_end.offset);
    platform::CopyRest(target_bbs.file, out);
  });
}

// The target's FILES.RDC with `records`: the records alone to append, or,
// where the list ends in a fragment, the whole list with the records behind
// its last whole record and the fragment behind them.
std::string PrepareTargetRecords(Transaction& transaction, const std::string& to, ListState& target_rdc,
                                 bool rewrites, const std::vector<catalog::RDCRecord>& records) {
  auto write_records = [&records](platform::BufferedWriter& out) {
    for (const catalog::RDCRecord& record : records) {
      const std::array<char, catalog::kRecordSize> bytes = record.Encode();
      out.Write(std::string_view(bytes.data(), bytes.size()));
    }
  };
  return transaction.Prepare(to, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
    if (!rewrites) return write_records(out);
    const std::uint64_t size = target_rdc.file.Size();
    platform::CopyPrefix(target_rdc.file, size - size % catalog::kRecordSize, out);
    write_records(out);
    platform::CopyRest(target_rdc.file, out);
  });
}

// What the checks of one file of a move or copy found: kDone with the source
// open when it may go, else the outcome and the line that says why.
struct SourceCheck {
  TransferOutcome outcome = TransferOutcome::kDone;
  std::string line;
  bool append = false;  ///< the line goes behind what the lists show, not in place of it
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

SourceCheck CheckSource(platform::FileSystem& fs, const std::string& name, const std::string& from,
                        const std::string& to, bool move) {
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
    check.append = true;
    return stop(TransferOutcome::kTargetExists, std::string(messages::kTargetExists), target_path, EEXIST);
  }
  if (there) {
    return stop(TransferOutcome::kCopyFailed, messages::FileAccessProblem(messages::Location::CFD2),
                target_path, EEXIST);
  }
  if (IsOwnList(name)) {
    return stop(TransferOutcome::kRefused, std::string(messages::kOwnList), source_path, EINVAL);
  }
  // A hidden file of ours is the work of a command, maybe one still running.
  if (platform::IsOwnHiddenName(name)) {
    return stop(TransferOutcome::kRefused, std::string(messages::kOwnHiddenName), source_path, EINVAL);
  }
  // A link is no download of the area: a copy of it would hand out whatever it
  // points to, anywhere on the machine. The file itself is opened, never a link.
  std::optional<platform::FileStatus> link_status = fs.LinkStatus(source_path);
  if (link_status && link_status->is_link) {
    return stop(TransferOutcome::kRefused, std::string(messages::kFileIsLink), source_path, ELOOP);
  }
  check.source = fs.OpenForReadingNoFollow(source_path);
  if (!check.source.ok()) {
    const int error = check.source.error;
    return stop(error == ELOOP ? TransferOutcome::kRefused : TransferOutcome::kCopyFailed,
                SourceOpenFailure(error), source_path, error);
  }
  check.opened = check.source.file.Status();
  int error = 0;
  check.source_status = fs.Stat(source_path, &error);
  if (!check.source_status) throw platform::IoError("stat", source_path, error);
  if (move && check.source_status->read_only) {
    return stop(TransferOutcome::kRefused, std::string(messages::kFileReadOnly), source_path, EACCES);
  }
  check.target_dir = fs.Stat(to, &error);
  if (!check.target_dir) {
    // The target directory is gone: the copy could not be created there.
    return stop(TransferOutcome::kCopyFailed, messages::FileAccessProblem(messages::Location::CFD2), to,
                error);
  }
  return check;
}

// A file that a source list holds more than once cannot go whole: its entries
// would part between the lists, and only its first record would arrive. The
// lists that are open stand at their start, and are left there.
std::optional<Refusal> EnteredMoreThanOnce(ListState& bbs, ListState& rdc, const std::string& name) {
  if (bbs.file.is_open()) {
    const std::vector<std::uint64_t> lines = catalog::FindEntryLines(bbs.file, {name}).front();
    bbs.file.SeekTo(0);
    if (lines.size() > 1) return Refusal{messages::SeveralEntries(catalog::kFilesBbs, lines), bbs.path, EEXIST};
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

// A move or copy: first every check, then the steps, which are undone when one
// of them fails.
TransferOutcome Transfer(const catalog::Context& context, const TransferRequest& request,
                         const CatalogueFlags& found) {
  platform::FileSystem& fs = context.fs;
  const std::string& name = request.name;
  const std::string& from = request.source_dir;
  const std::string& to = request.target_dir;
  const std::string source_path = platform::JoinPath(from, name);
  const std::string target_path = platform::JoinPath(to, name);
  auto refuse = [&context](const Refusal& refusal) {
    context.lists.ReplaceBoth(refusal.line);
    context.Note(refusal.path, refusal.error);
    return TransferOutcome::kRefused;
  };

  SourceCheck checked = CheckSource(fs, request.name, from, to, request.move);
  if (checked.outcome != TransferOutcome::kDone) {
    if (checked.append) {
      context.lists.AppendBoth(checked.line);
    } else {
      context.lists.ReplaceBoth(checked.line);
    }
    context.Note(checked.path, checked.error);
    return checked.outcome;
  }
  platform::OpenResult& source = checked.source;
  const std::optional<platform::FileStatus>& source_status = checked.source_status;
  const std::optional<platform::FileStatus>& target_dir = checked.target_dir;
  const bool same_volume = source_status->device == target_dir->device;
  // A copy needs room: the target's names are read meanwhile, and the hidden
  // files that a killed command left there go before it starts.
  const bool copies_data = !(request.move && same_volume);
  if (copies_data) platform::PrefetchNames(fs, to);

  // The catalogues: the source's are read (a copy) or changed (a move), the
  // target's are appended to or created.
  ListState source_rdc, target_rdc, source_bbs, target_bbs;
  if (found.RDCFound) {
    if (auto refusal = CheckList(fs, from, catalog::kFilesRdc, request.move, false, source_rdc)) {
      if (!request.move) refusal->line = messages::FileAccessProblem(messages::Location::CRDC1);
      return refuse(*refusal);
    }
    if (auto refusal = CheckList(fs, to, catalog::kFilesRdc, true, true, target_rdc)) return refuse(*refusal);
  }
  if (found.FBBSDescFound) {
    if (auto refusal = CheckList(fs, from, catalog::kFilesBbs, request.move, false, source_bbs)) {
      if (!request.move) refusal->line = messages::FileAccessProblem(messages::Location::CFB1);
      return refuse(*refusal);
    }
    if (auto refusal = CheckList(fs, to, catalog::kFilesBbs, true, true, target_bbs)) return refuse(*refusal);
  }
  ListLocks locks;
  if (auto refusal = LockLists(fs, {&source_rdc, &target_rdc, &source_bbs, &target_bbs}, locks)) {
    return refuse(*refusal);
  }
  const std::string prefix = context.settings.GetContinuationPrefix();
  if (std::optional<Refusal> several = EnteredMoreThanOnce(source_bbs, source_rdc, name)) return refuse(*several);

  // What the target lists get, and whether they are appended to or rewritten.
  std::optional<catalog::RDCRecord> record;
  bool rdc_rewrites = false;
  if (found.RDCFound) {
    record = catalog::FindFirstRecord(source_rdc.file, name);
    if (record && target_rdc.exists) rdc_rewrites = target_rdc.file.Size() % catalog::kRecordSize != 0;
  }
  catalog::TextEnd bbs_end;
  if (found.FBBSDescFound && target_bbs.exists) bbs_end = catalog::FindTextEnd(target_bbs.file);
  // A target list that is rewritten needs the target's names for the leftover
  // check; one that only grows does not.
  if (rdc_rewrites || bbs_end.at_ctrl_z) platform::PrefetchNames(fs, to);

  // Everything that will be written, in hidden files of our own first.
  platform::Progress* const progress = request.progress;
  if (copies_data) RemoveStaleOwnFiles(fs, to);
  Transaction transaction(fs, progress, locks);
  if (progress != nullptr) {
    progress->Start((request.move && same_volume ? 0 : source_status->size) +
                        ListBytes({&source_rdc, &target_rdc, &source_bbs, &target_bbs}),
                    1);
  }
  std::string placed_copy;
  std::string rdc_for_target, rdc_for_source, bbs_for_target, bbs_for_source;
  try {
    if (!copies_data) {
      // Proof that the target directory takes a new file, before anything changes.
      transaction.Prepare(to, "copy", [](platform::BufferedWriter&) {});
    } else {
      placed_copy = transaction.PrepareCopy(to, "copy", source.file, request.move, progress);
    }
  } catch (const platform::IoError& e) {
    // Only the creation of our copy tells about the directory; a failing read or
    // write of the copy ends the command like any other.
    if (e.operation() != "create") throw;
    return refuse({std::string(messages::kTargetNotWritable), to, e.error_number()});
  }
  if (record) {
    rdc_for_target = PrepareTargetRecords(transaction, to, target_rdc, rdc_rewrites, {*record});
    if (request.move) {
      rdc_for_source = transaction.Prepare(from, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
        source_rdc.file.SeekTo(0);
        catalog::WriteWithoutRecords(source_rdc.file, name, out);
      });
    }
  }
  bool entry_found = false;
  if (found.FBBSDescFound) {
    bbs_for_target = PrepareTargetEntries(transaction, to, target_bbs, bbs_end, source_bbs, {name},
                                          prefix, entry_found);
    if (entry_found && request.move) {
      bbs_for_source = transaction.Prepare(from, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
        source_bbs.file.SeekTo(0);
        catalog::WriteWithoutEntry(source_bbs.file, name, prefix, out);
      });
    }
  }
  source.file.Close();
  for (ListState* list : {&source_rdc, &target_rdc, &source_bbs, &target_bbs}) {
    if (list->file.is_open()) list->file.Close();
  }

  // Leftover lists and our stale files need the directories' names, which
  // were read meanwhile where the file layer allows.
  if (found.RDCFound && record) {
    if (auto r = CheckLeftover(fs, to, catalog::kFilesNewRdc, rdc_rewrites)) return refuse(*r);
    if (request.move) {
      if (auto r = CheckLeftover(fs, from, catalog::kFilesNewRdc, true)) return refuse(*r);
    }
  }
  if (found.FBBSDescFound) {
    if (auto r = CheckLeftover(fs, to, catalog::kFilesNewBbs, bbs_end.at_ctrl_z)) return refuse(*r);
    if (request.move) {
      if (auto r = CheckLeftover(fs, from, catalog::kFilesNewBbs, true)) return refuse(*r);
    }
  }
  RemoveStaleOwnFiles(fs, to);
  if (request.move) RemoveStaleOwnFiles(fs, from);

  // The last moment at which a stop leaves nothing behind.
  platform::ThrowIfStopped(progress, "copy", target_path);

  // The steps: the target gets the file and its entries first, the source loses
  // them last.
  try {
    bool placed = false;
    if (request.move && same_volume) {
      placed = transaction.PlaceByRename(source_path, target_path, checked.opened);
    }
    if (!placed) {
      if (placed_copy.empty()) {
        platform::OpenResult again = fs.OpenForReadingNoFollow(source_path);
        if (!again.ok()) throw platform::IoError("open", source_path, again.error);
        placed_copy = transaction.PrepareCopy(to, "copy", again.file, request.move);
      }
      transaction.PlaceCopy(placed_copy, target_path);
    }
    if (record) {
      if (rdc_rewrites) {
        transaction.Replace(to, target_rdc.path, rdc_for_target, catalog::kFilesNewRdc);
      } else {
        transaction.Append(to, target_rdc.path, target_rdc.exists, rdc_for_target);
      }
      if (request.move) transaction.Replace(from, source_rdc.path, rdc_for_source, catalog::kFilesNewRdc);
    }
    if (entry_found) {
      if (bbs_end.at_ctrl_z) {
        transaction.Replace(to, target_bbs.path, bbs_for_target, catalog::kFilesNewBbs);
      } else {
        transaction.Append(to, target_bbs.path, target_bbs.exists, bbs_for_target);
      }
      if (request.move) transaction.Replace(from, source_bbs.path, bbs_for_source, catalog::kFilesNewBbs);
    }
    if (request.move && !placed) transaction.RemoveLast(from, source_path);
    transaction.Commit();
  } catch (const platform::IoError&) {
    RethrowAfterUndo(transaction);
  }
  if (progress != nullptr) progress->FileDone();
  return TransferOutcome::kDone;
}

}  // namespace

ShowResult ShowFile(platform::FileSystem& fs, const ShowRequest& request) {
  platform::CatalogueScope scope;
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

static TransferResult TransferFileOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                            const TransferRequest& request) {
  platform::CatalogueScope scope;
  TransferResult result;
  RecordingList upper;
  RecordingList lower;
  upper.Clear();
  lower.Clear();
  catalog::Context context(fs, settings, {upper, lower}, &result.problems);

  // The source of a move has its lists rewritten, which needs its names: they
  // are read on the side while the command works.
  if (request.move) platform::PrefetchNames(fs, request.source_dir);
  const CatalogueFlags found =
      request.found ? *request.found
                    : LookUp(fs, request.source_dir, request.name, settings.GetContinuationPrefix());
  result.outcome = Transfer(context, request, found);
  if (result.outcome == TransferOutcome::kDone) {
    context.lists.AppendBoth(request.move ? messages::kMoved : messages::kCopied);
  }
  result.upper = upper.text();
  result.lower = lower.text();
  return result;
}

static DeleteResult DeleteFileOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const DeleteRequest& request) {
  platform::CatalogueScope scope;
  DeleteResult result;
  RecordingList pane;
  RecordingList other;
  pane.Clear();
  catalog::Context context(fs, settings, {pane, other}, &result.problems);
  platform::PrefetchNames(fs, request.dir);
  const CatalogueFlags found =
      request.found ? *request.found : LookUp(fs, request.dir, request.name, request.prefix);
  const std::string& dir = request.dir;
  const std::string path = platform::JoinPath(dir, request.name);
  auto finish = [&] {
    result.pane = pane.text();
    result.other = other.text();
    return result;
  };
  auto refuse = [&](const Refusal& refusal) {
    result.outcome = DeleteOutcome::kRefused;
    pane.Append(refusal.line);
    context.Note(refusal.path, refusal.error);
    return finish();
  };

  if (IsOwnList(request.name)) return refuse({std::string(messages::kOwnList), path, EINVAL});
  int error = 0;
  std::optional<platform::FileStatus> status = fs.LinkStatus(path, &error);
  if (!status) throw platform::IoError("stat", path, error);
  if (status->is_directory) throw platform::IoError("remove", path, EISDIR);
  if (!status->is_link && status->read_only) {
    return refuse({std::string(messages::kFileReadOnly), path, EACCES});
  }
  ListState bbs, rdc;
  if (found.FBBSDescFound) {
    if (auto refusal = CheckList(fs, dir, catalog::kFilesBbs, true, false, bbs)) return refuse(*refusal);
  }
  if (found.RDCFound) {
    if (auto refusal = CheckList(fs, dir, catalog::kFilesRdc, true, false, rdc)) return refuse(*refusal);
  }
  ListLocks locks;
  if (auto refusal = LockLists(fs, {&bbs, &rdc}, locks)) return refuse(*refusal);

  platform::ThrowIfStopped(request.progress, "remove", path);
  if (request.progress != nullptr) request.progress->Start(ListBytes({&bbs, &rdc}), 1);
  Transaction transaction(fs, request.progress, locks);
  std::string new_bbs, new_rdc;
  if (found.FBBSDescFound) {
    new_bbs = transaction.Prepare(dir, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
      catalog::WriteWithoutEntry(bbs.file, request.name, request.prefix, out);
    });
    bbs.file.Close();
  }
  if (found.RDCFound) {
    new_rdc = transaction.Prepare(dir, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
      catalog::WriteWithoutRecords(rdc.file, request.name, out);
    });
    rdc.file.Close();
  }
  // Leftover lists and our stale files need the directory's names, which were
  // read meanwhile where the file layer allows.
  if (found.FBBSDescFound) {
    if (auto refusal = CheckLeftover(fs, dir, catalog::kFilesNewBbs, true)) {
      // As the removal always said: the list is not changed, and now nothing else is.
      result.outcome = DeleteOutcome::kFilesBbsUntouched;
      result.error_box = messages::kFilesBbsUnchanged;
      context.Note(refusal->path, refusal->error);
      return finish();
    }
  }
  if (found.RDCFound) {
    if (auto refusal = CheckLeftover(fs, dir, catalog::kFilesNewRdc, true)) return refuse(*refusal);
  }
  RemoveStaleOwnFiles(fs, dir);
  // The entries go first and the file last: a failure on the way leaves the
  // file with its entries.
  try {
    if (found.FBBSDescFound) transaction.Replace(dir, bbs.path, new_bbs, catalog::kFilesNewBbs);
    if (found.RDCFound) transaction.Replace(dir, rdc.path, new_rdc, catalog::kFilesNewRdc);
    transaction.RemoveLast(dir, path);
    transaction.Commit();
  } catch (const platform::IoError&) {
    RethrowAfterUndo(transaction);
  }
  result.bbs_removed = found.FBBSDescFound;
  result.rdc_removed = found.RDCFound;
  pane.Append(ResultLine(result.bbs_removed, result.rdc_removed));
  return finish();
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
  return std::any_of(members.begin(), members.end(), [&listed](std::size_t i) { return listed[i]; });
}

std::vector<std::string> NamesOf(const BatchResult& result, const Members& members);

// Marks the files of the batch that a list of `dir` holds an entry (FILES.BBS)
// or a record (FILES.RDC) of. A list that is there but cannot be read may hold
// any of them: none of them goes.
void MarkListed(platform::FileSystem& fs, const std::string& dir, std::string_view canonical,
                BatchResult& result, Members& members, std::vector<bool>& listed) {
  if (members.empty()) return;
  const platform::CataloguePath path = platform::FindCatalogue(fs, dir, canonical);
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
      rdc ? catalog::FindRecordNumbers(list.file, names) : catalog::FindEntryLines(list.file, names);
  // A file the list holds more than once cannot go whole, as for one file.
  Members kept;
  for (std::size_t k = 0; k < members.size(); ++k) {
    listed[members[k]] = !found[k].empty();
    if (found[k].size() <= 1) {
      kept.push_back(members[k]);
      continue;
    }
    Fail(result.files[members[k]],
         rdc ? messages::SeveralRecords(canonical, found[k]) : messages::SeveralEntries(canonical, found[k]),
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
  if (outcome == BatchOutcome::kFailed) result.error = error.what();
  const std::string reason(outcome == BatchOutcome::kStopped ? messages::kStopped : messages::kBatchFailed);
  for (std::size_t i : members) Fail(result.files[i], reason, error.path(), error.error_number());
}

// In a batch's catch block: a stop takes back what was prepared and ends the
// batch as stopped; any other error goes on up.
void EndIfStopped(Transaction& transaction, BatchResult& result, const Members& members,
                  const platform::IoError& error) {
  if (error.error_number() != platform::kErrorStopped) throw;
  transaction.Rollback();
  EndBatch(result, members, BatchOutcome::kStopped, error);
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

}  // namespace

static BatchResult TransferFilesOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const BatchTransferRequest& request) {
  platform::CatalogueScope scope;
  BatchResult result = StartBatch(request.names);
  const std::string& from = request.source_dir;
  const std::string& to = request.target_dir;
  const bool move = request.move;
  platform::Progress* const progress = request.progress;
  const std::string prefix = settings.GetContinuationPrefix();
  auto finish = [&] {
    FinishLines(result, move ? messages::BatchMoved(result.succeeded()) : messages::BatchCopied(result.succeeded()),
                true);
    return result;
  };
  if (move) platform::PrefetchNames(fs, from);

  // Every file on its own first.
  Members members;
  std::vector<SourceCheck> checks(result.files.size());
  for (std::size_t i = 0; i < result.files.size(); ++i) {
    BatchFileResult& file = result.files[i];
    checks[i] = CheckSource(fs, file.name, from, to, move);
    if (checks[i].outcome != TransferOutcome::kDone) {
      Fail(file, checks[i].line, checks[i].path, checks[i].error);
      if (progress != nullptr) progress->FileDone();
      continue;
    }
    // Opened again when it is copied: a batch of thousands of files must not
    // hold thousands of descriptors.
    checks[i].source.file = platform::File();
    members.push_back(i);
  }
  // Copies need room: the target's names are read meanwhile, and the hidden
  // files that a killed command left there go before the first copy.
  const bool copies_data = std::any_of(members.begin(), members.end(), [&](std::size_t i) {
    return !move || checks[i].source_status->device != checks[i].target_dir->device;
  });
  if (copies_data) platform::PrefetchNames(fs, to);

  // The catalogues, once for all files. A list counts only for the files it
  // holds an entry or a record of, as for one file.
  std::vector<bool> has_record(result.files.size(), false);
  std::vector<bool> has_entry(result.files.size(), false);
  MarkListed(fs, from, catalog::kFilesRdc, result, members, has_record);
  MarkListed(fs, from, catalog::kFilesBbs, result, members, has_entry);
  ListState source_rdc, target_rdc, source_bbs, target_bbs;
  if (AnyOf(members, has_record)) {
    if (auto refusal = CheckList(fs, from, catalog::kFilesRdc, move, false, source_rdc)) {
      if (!move) refusal->line = messages::FileAccessProblem(messages::Location::CRDC1);
      FailWhere(result, members, has_record, *refusal);
    } else if (auto target = CheckList(fs, to, catalog::kFilesRdc, true, true, target_rdc)) {
      FailWhere(result, members, has_record, *target);
    }
  }
  if (AnyOf(members, has_entry)) {
    if (auto refusal = CheckList(fs, from, catalog::kFilesBbs, move, false, source_bbs)) {
      if (!move) refusal->line = messages::FileAccessProblem(messages::Location::CFB1);
      FailWhere(result, members, has_entry, *refusal);
    } else if (auto target = CheckList(fs, to, catalog::kFilesBbs, true, true, target_bbs)) {
      FailWhere(result, members, has_entry, *target);
    }
  }
  ListLocks locks;
  if (!members.empty()) {
    if (auto refusal = LockLists(fs, {&source_rdc, &target_rdc, &source_bbs, &target_bbs}, locks)) {
      FailAll(result, members, *refusal);
    }
  }
  const bool with_rdc = source_rdc.file.is_open() && AnyOf(members, has_record);
  const bool with_bbs = source_bbs.file.is_open() && AnyOf(members, has_entry);
  std::vector<std::optional<catalog::RDCRecord>> records;
  bool rdc_rewrites = false;
  bool any_record = false;
  if (with_rdc) {
    records = catalog::FindFirstRecords(source_rdc.file, NamesOf(result, members));
    any_record = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.has_value(); });
    if (any_record && target_rdc.exists) rdc_rewrites = target_rdc.file.Size() % catalog::kRecordSize != 0;
  }
  catalog::TextEnd bbs_end;
  if (with_bbs && !members.empty() && target_bbs.exists) bbs_end = catalog::FindTextEnd(target_bbs.file);
  if (rdc_rewrites || bbs_end.at_ctrl_z) platform::PrefetchNames(fs, to);
  if (members.empty()) return finish();

  // The copies, each in a hidden file of ours; a file whose copy fails stays
  // where it is and the others go on.
  if (copies_data) RemoveStaleOwnFiles(fs, to);
  Transaction transaction(fs, progress, locks);
  std::vector<std::string> copies(result.files.size());
  std::vector<bool> by_rename(result.files.size(), false);
  try {
    std::uint64_t bytes = 0;
    for (std::size_t i : members) {
      by_rename[i] = move && checks[i].source_status->device == checks[i].target_dir->device;
      if (!by_rename[i]) bytes += checks[i].source_status->size;
    }
    bytes += ListBytes({&source_rdc, &target_rdc, &source_bbs, &target_bbs});
    if (progress != nullptr) progress->Start(bytes, result.files.size());
    if (std::any_of(members.begin(), members.end(), [&](std::size_t i) { return by_rename[i]; })) {
      // Proof that the target directory takes a new file, before anything changes.
      transaction.Prepare(to, "copy", [](platform::BufferedWriter&) {});
    }
    Members copied;
    for (std::size_t i : members) {
      platform::ThrowIfStopped(progress, "copy", platform::JoinPath(to, result.files[i].name));
      if (!by_rename[i]) {
        const std::string source_path = platform::JoinPath(from, result.files[i].name);
        platform::OpenResult source = fs.OpenForReadingNoFollow(source_path);
        if (!source.ok()) {
          Fail(result.files[i], SourceOpenFailure(source.error), source_path, source.error);
          if (progress != nullptr) progress->FileDone();
          continue;
        }
        try {
          copies[i] = transaction.PrepareCopy(to, "copy", source.file, move, progress);
        } catch (const platform::IoError& e) {
          if (e.error_number() == platform::kErrorStopped) throw;
          const std::string reason = e.operation() == "create"
                                         ? std::string(messages::kTargetNotWritable)
                                         : messages::FileAccessProblem(messages::Location::CFD2);
          Fail(result.files[i], reason, e.path(), e.error_number());
          if (progress != nullptr) progress->FileDone();
          continue;
        }
      }
      copied.push_back(i);
      if (progress != nullptr) progress->FileDone();
    }
    members = std::move(copied);
  } catch (const platform::IoError& e) {
    EndIfStopped(transaction, result, members, e);
    return finish();
  }
  if (members.empty()) return finish();

  // The lists' new content, each written once for all files.
  const std::vector<std::string> names = NamesOf(result, members);
  std::string rdc_for_target, rdc_for_source, bbs_for_target, bbs_for_source;
  bool records_go = false;
  bool entries_go = false;
  try {
    if (any_record) {
      source_rdc.file.SeekTo(0);
      records = catalog::FindFirstRecords(source_rdc.file, names);
      records_go = std::any_of(records.begin(), records.end(), [](const auto& r) { return r.has_value(); });
    }
    if (records_go) {
      // Two files whose names differ only in case share their record: it goes
      // over once, as the second of two single moves finds none left.
      std::vector<catalog::RDCRecord> going;
      std::set<std::string> keys;
      for (const auto& record : records) {
        if (record && keys.emplace(record->FileName.data(), catalog::kKeySize).second) going.push_back(*record);
      }
      rdc_for_target = PrepareTargetRecords(transaction, to, target_rdc, rdc_rewrites, going);
      if (move) {
        std::vector<std::string> with_record;
        for (std::size_t k = 0; k < names.size(); ++k) {
          if (records[k]) with_record.push_back(names[k]);
        }
        rdc_for_source = transaction.Prepare(from, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
          source_rdc.file.SeekTo(0);
          catalog::WriteWithoutRecords(source_rdc.file, with_record, out);
        });
      }
    }
    if (with_bbs) {
      bbs_for_target = PrepareTargetEntries(transaction, to, target_bbs, bbs_end, source_bbs, names, prefix,
                                            entries_go);
      if (entries_go && move) {
        bbs_for_source = transaction.Prepare(from, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
          source_bbs.file.SeekTo(0);
          catalog::WriteWithoutEntries(source_bbs.file, names, prefix, out);
        });
      }
    }
  } catch (const platform::IoError& e) {
    EndIfStopped(transaction, result, members, e);
    return finish();
  }
  for (ListState* list : {&source_rdc, &target_rdc, &source_bbs, &target_bbs}) {
    if (list->file.is_open()) list->file.Close();
  }

  // Leftover lists and our stale files need the directories' names, which
  // were read meanwhile where the file layer allows.
  if (records_go) {
    if (auto r = CheckLeftover(fs, to, catalog::kFilesNewRdc, rdc_rewrites)) FailAll(result, members, *r);
    if (move && !members.empty()) {
      if (auto r = CheckLeftover(fs, from, catalog::kFilesNewRdc, true)) FailAll(result, members, *r);
    }
  }
  if (entries_go && !members.empty()) {
    if (auto r = CheckLeftover(fs, to, catalog::kFilesNewBbs, bbs_end.at_ctrl_z)) FailAll(result, members, *r);
    if (move && !members.empty()) {
      if (auto r = CheckLeftover(fs, from, catalog::kFilesNewBbs, true)) FailAll(result, members, *r);
    }
  }
  if (members.empty()) {
    transaction.Rollback();
    return finish();
  }
  RemoveStaleOwnFiles(fs, to);
  if (move) RemoveStaleOwnFiles(fs, from);

  // The steps, as for one file: the target gets the files and their entries
  // first, the source loses them last. Any failure takes back the whole batch.
  try {
    platform::ThrowIfStopped(progress, "copy", to);
  } catch (const platform::IoError& e) {
    EndIfStopped(transaction, result, members, e);
    return finish();
  }
  try {
    std::vector<std::string> to_hide;
    for (std::size_t i : members) {
      const std::string source_path = platform::JoinPath(from, result.files[i].name);
      const std::string target_path = platform::JoinPath(to, result.files[i].name);
      if (by_rename[i] && transaction.PlaceByRename(source_path, target_path, checks[i].opened)) continue;
      if (copies[i].empty()) {
        platform::OpenResult again = fs.OpenForReadingNoFollow(source_path);
        if (!again.ok()) throw platform::IoError("open", source_path, again.error);
        copies[i] = transaction.PrepareCopy(to, "copy", again.file, move);
      }
      transaction.PlaceCopy(copies[i], target_path);
      if (move) to_hide.push_back(source_path);
    }
    if (records_go) {
      if (rdc_rewrites) {
        transaction.Replace(to, target_rdc.path, rdc_for_target, catalog::kFilesNewRdc);
      } else {
        transaction.Append(to, target_rdc.path, target_rdc.exists, rdc_for_target);
      }
      if (move) transaction.Replace(from, source_rdc.path, rdc_for_source, catalog::kFilesNewRdc);
    }
    if (entries_go) {
      if (bbs_end.at_ctrl_z) {
        transaction.Replace(to, target_bbs.path, bbs_for_target, catalog::kFilesNewBbs);
      } else {
        transaction.Append(to, target_bbs.path, target_bbs.exists, bbs_for_target);
      }
      if (move) transaction.Replace(from, source_bbs.path, bbs_for_source, catalog::kFilesNewBbs);
    }
    for (const std::string& path : to_hide) transaction.Hide(from, path);
    transaction.Commit();
  } catch (const platform::IoError& e) {
    const std::string left = transaction.Rollback();
    if (!left.empty()) throw platform::IoError(e.operation() + "; not undone: " + left, e.path(), e.error_number());
    EndBatch(result, members, BatchOutcome::kFailed, e);
  }
  return finish();
}

static BatchResult DeleteFilesOnce(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const BatchDeleteRequest& request) {
  (void)settings;
  platform::CatalogueScope scope;
  BatchResult result = StartBatch(request.names);
  const std::string& dir = request.dir;
  platform::Progress* const progress = request.progress;
  auto finish = [&] {
    FinishLines(result, messages::BatchDeleted(result.succeeded()), false);
    return result;
  };
  platform::PrefetchNames(fs, dir);

  Members members;
  for (std::size_t i = 0; i < result.files.size(); ++i) {
    BatchFileResult& file = result.files[i];
    const std::string path = platform::JoinPath(dir, file.name);
    int error = 0;
    std::optional<platform::FileStatus> status;
    if (IsOwnList(file.name)) {
      Fail(file, std::string(messages::kOwnList), path, EINVAL);
    } else if (!(status = fs.LinkStatus(path, &error))) {
      Fail(file, messages::FileAccessProblem(messages::Location::CFD1), path, error);
    } else if (status->is_directory) {
      Fail(file, messages::FileAccessProblem(messages::Location::CFD1), path, EISDIR);
    } else if (!status->is_link && status->read_only) {
      Fail(file, std::string(messages::kFileReadOnly), path, EACCES);
    } else {
      members.push_back(i);
      continue;
    }
    if (progress != nullptr) progress->FileDone();
  }

  ListState bbs, rdc;
  // A list counts only for the files it holds an entry or a record of.
  std::vector<bool> has_entry(result.files.size(), false);
  std::vector<bool> has_record(result.files.size(), false);
  MarkListed(fs, dir, catalog::kFilesBbs, result, members, has_entry);
  MarkListed(fs, dir, catalog::kFilesRdc, result, members, has_record);
  if (AnyOf(members, has_entry)) {
    if (auto refusal = CheckList(fs, dir, catalog::kFilesBbs, true, false, bbs)) {
      FailWhere(result, members, has_entry, *refusal);
    }
  }
  if (AnyOf(members, has_record)) {
    if (auto refusal = CheckList(fs, dir, catalog::kFilesRdc, true, false, rdc)) {
      FailWhere(result, members, has_record, *refusal);
    }
  }
  ListLocks locks;
  if (!members.empty()) {
    if (auto refusal = LockLists(fs, {&bbs, &rdc}, locks)) FailAll(result, members, *refusal);
  }
  const bool with_bbs = bbs.file.is_open() && AnyOf(members, has_entry);
  const bool with_rdc = rdc.file.is_open() && AnyOf(members, has_record);
  if (members.empty()) return finish();
  try {
    platform::ThrowIfStopped(progress, "remove", dir);
  } catch (const platform::IoError& e) {
    EndBatch(result, members, BatchOutcome::kStopped, e);
    return finish();
  }

  const std::vector<std::string> names = NamesOf(result, members);
  if (progress != nullptr) progress->Start(ListBytes({&bbs, &rdc}), result.files.size());
  Transaction transaction(fs, progress, locks);
  std::string new_bbs, new_rdc;
  try {
    if (with_bbs) {
      new_bbs = transaction.Prepare(dir, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
        catalog::WriteWithoutEntries(bbs.file, names, request.prefix, out);
      });
      bbs.file.Close();
    }
    if (with_rdc) {
      new_rdc = transaction.Prepare(dir, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
        catalog::WriteWithoutRecords(rdc.file, names, out);
      });
      rdc.file.Close();
    }
  } catch (const platform::IoError& e) {
    EndIfStopped(transaction, result, members, e);
    return finish();
  }
  // Leftover lists and our stale files need the directory's names, which were
  // read meanwhile where the file layer allows.
  if (with_bbs) {
    if (auto r = CheckLeftover(fs, dir, catalog::kFilesNewBbs, true)) FailAll(result, members, *r);
  }
  if (with_rdc && !members.empty()) {
    if (auto r = CheckLeftover(fs, dir, catalog::kFilesNewRdc, true)) FailAll(result, members, *r);
  }
  if (members.empty()) {
    transaction.Rollback();
    return finish();
  }
  RemoveStaleOwnFiles(fs, dir);
  // The entries go first and the files last: a failure on the way leaves every
  // file with its entries.
  try {
    if (with_bbs) transaction.Replace(dir, bbs.path, new_bbs, catalog::kFilesNewBbs);
    if (with_rdc) transaction.Replace(dir, rdc.path, new_rdc, catalog::kFilesNewRdc);
    for (const std::string& name : names) transaction.Hide(dir, platform::JoinPath(dir, name));
    transaction.Commit();
  } catch (const platform::IoError& e) {
    const std::string left = transaction.Rollback();
    if (!left.empty()) throw platform::IoError(e.operation() + "; not undone: " + left, e.path(), e.error_number());
    EndBatch(result, members, BatchOutcome::kFailed, e);
  }
  if (progress != nullptr) {
    for (std::size_t k = 0; k < members.size(); ++k) progress->FileDone();
  }
  return finish();
}

TransferResult TransferFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                            const TransferRequest& request) {
  return RunUntilSettled<TransferResult>([&] { return TransferFileOnce(fs, settings, request); },
                                    [](const TransferResult&) { return false; });
}

DeleteResult DeleteFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const DeleteRequest& request) {
  return RunUntilSettled<DeleteResult>([&] { return DeleteFileOnce(fs, settings, request); },
                                    [](const DeleteResult&) { return false; });
}

BatchResult TransferFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const BatchTransferRequest& request) {
  return RunUntilSettled<BatchResult>([&] { return TransferFilesOnce(fs, settings, request); },
                                    [](const BatchResult& r) { return ChangedMeanwhile(r); });
}

BatchResult DeleteFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const BatchDeleteRequest& request) {
  return RunUntilSettled<BatchResult>([&] { return DeleteFilesOnce(fs, settings, request); },
                                    [](const BatchResult& r) { return ChangedMeanwhile(r); });
}

}  // namespace dorventa::transfer

#include "transfer/operations.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <optional>

#include "catalog/file_selection.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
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

  // No name is no file: the source cannot be opened.
  if (name.empty()) {
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD1));
    context.Note(source_path, EISDIR);
    return TransferOutcome::kCopyFailed;
  }
  // A writable file of that name in the target keeps its line whatever else
  // would fail; anything else of that name there is the copy's CFD-2.
  platform::OpenResult existing = fs.OpenExisting(target_path);
  if (existing.ok()) {
    existing.file.Close();
    context.lists.AppendBoth(messages::kTargetExists);
    context.Note(target_path, EEXIST);
    return TransferOutcome::kTargetExists;
  }
  if (fs.LinkStatus(target_path)) {
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD2));
    context.Note(target_path, EEXIST);
    return TransferOutcome::kCopyFailed;
  }
  if (IsOwnList(name)) return refuse({std::string(messages::kOwnList), source_path, EINVAL});
  platform::OpenResult source = fs.OpenForReading(source_path);
  if (!source.ok()) {
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD1));
    context.Note(source_path, source.error);
    return TransferOutcome::kCopyFailed;
  }
  int error = 0;
  std::optional<platform::FileStatus> source_status = fs.Stat(source_path, &error);
  if (!source_status) throw platform::IoError("stat", source_path, error);
  std::optional<platform::FileStatus> link_status = fs.LinkStatus(source_path, &error);
  if (request.move && link_status && !link_status->is_link && source_status->read_only) {
    return refuse({std::string(messages::kFileReadOnly), source_path, EACCES});
  }
  std::optional<platform::FileStatus> target_dir = fs.Stat(to, &error);
  if (!target_dir) {
    // The target directory is gone: the copy could not be created there.
    context.lists.ReplaceBoth(messages::FileAccessProblem(messages::Location::CFD2));
    context.Note(to, error);
    return TransferOutcome::kCopyFailed;
  }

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
  const std::string prefix = context.settings.GetContinuationPrefix();

  // What the target lists get, and whether they are appended to or rewritten.
  std::optional<catalog::RDCRecord> record;
  bool rdc_rewrites = false;
  if (found.RDCFound) {
    record = catalog::FindFirstRecord(source_rdc.file, name);
    if (record && target_rdc.exists) rdc_rewrites = target_rdc.file.Size() % catalog::kRecordSize != 0;
  }
  catalog::TextEnd bbs_end;
  if (found.FBBSDescFound && target_bbs.exists) bbs_end = catalog::FindTextEnd(target_bbs.file);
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

  // Everything that will be written, in hidden files of our own first.
  Transaction transaction(fs);
  const bool same_volume = source_status->device == target_dir->device;
  platform::Progress* const progress = request.progress;
  if (progress != nullptr) {
    progress->Start(request.move && same_volume ? 0 : source_status->size, 1);
  }
  std::string placed_copy;
  std::string rdc_for_target, rdc_for_source, bbs_for_target, bbs_for_source;
  try {
    if (request.move && same_volume) {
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
  RemoveStaleOwnFiles(fs, to);
  if (request.move) RemoveStaleOwnFiles(fs, from);
  if (record) {
    const std::array<char, catalog::kRecordSize> bytes = record->Encode();
    const std::string_view record_bytes(bytes.data(), bytes.size());
    if (rdc_rewrites) {
      rdc_for_target = transaction.Prepare(to, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
        // The record goes behind the last whole record; the fragment follows it.
        const std::uint64_t size = target_rdc.file.Size();
        const std::uint64_t whole = size - size % catalog::kRecordSize;
        platform::CopyPrefix(target_rdc.file, whole, out);
        out.Write(record_bytes);
        platform::CopyRest(target_rdc.file, out);
      });
    } else {
      rdc_for_target = transaction.Prepare(
          to, catalog::kFilesRdc, [&](platform::BufferedWriter& out) { out.Write(record_bytes); });
    }
    if (request.move) {
      rdc_for_source = transaction.Prepare(from, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
        source_rdc.file.SeekTo(0);
        catalog::WriteWithoutRecords(source_rdc.file, name, out);
      });
    }
  }
  bool entry_found = false;
  if (found.FBBSDescFound) {
    const std::string_view line_end = "\r\n";
    bbs_for_target = transaction.Prepare(to, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
      const bool open = target_bbs.exists && bbs_end.last_line_open;
      auto before_first = [&out, open, line_end] {
        if (open) out.Write(line_end);
      };
      source_bbs.file.SeekTo(0);
      if (!bbs_end.at_ctrl_z) {
        entry_found = catalog::WriteEntryLines(source_bbs.file, name, prefix, out, before_first);
        return;
      }
      // In front of a text-ending Ctrl-Z: the whole list, the lines inserted.
      platform::CopyPrefix(target_bbs.file, bbs_end.offset, out);
      entry_found = catalog::WriteEntryLines(source_bbs.file, name, prefix, out, before_first);
      target_bbs.file.SeekTo(bbs_end.offset);
      platform::CopyRest(target_bbs.file, out);
    });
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

  // The last moment at which a stop leaves nothing behind.
  platform::ThrowIfStopped(progress, "copy", target_path);

  // The steps: the target gets the file and its entries first, the source loses
  // them last.
  try {
    bool placed = false;
    if (request.move && same_volume) placed = transaction.PlaceByRename(source_path, target_path);
    if (!placed) {
      if (placed_copy.empty()) {
        platform::OpenResult again = fs.OpenForReading(source_path);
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
  result.outcome = Transfer(context, request, found);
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
    if (auto refusal = CheckLeftover(fs, dir, catalog::kFilesNewBbs, true)) {
      // As the removal always said: the list is not changed, and now nothing else is.
      result.outcome = DeleteOutcome::kFilesBbsUntouched;
      result.error_box = messages::kFilesBbsUnchanged;
      context.Note(refusal->path, refusal->error);
      return finish();
    }
  }
  if (found.RDCFound) {
    if (auto refusal = CheckList(fs, dir, catalog::kFilesRdc, true, false, rdc)) return refuse(*refusal);
    if (auto refusal = CheckLeftover(fs, dir, catalog::kFilesNewRdc, true)) return refuse(*refusal);
  }

  platform::ThrowIfStopped(request.progress, "remove", path);
  RemoveStaleOwnFiles(fs, dir);
  Transaction transaction(fs);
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

BatchResult TransferFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const BatchTransferRequest& request) {
  BatchResult result;
  for (const std::string& name : request.names) {
    TransferRequest one;
    one.name = name;
    one.source_dir = request.source_dir;
    one.target_dir = request.target_dir;
    one.move = request.move;
    one.progress = request.progress;
    TransferResult single = TransferFile(fs, settings, one);
    BatchFileResult file{name, single.ok(), {}, single.problems};
    if (!single.ok() && !single.upper.lines.empty()) file.reason = single.upper.lines.back();
    result.files.push_back(std::move(file));
  }
  result.upper.cleared = result.lower.cleared = true;
  const std::size_t done = result.succeeded();
  const std::string line = request.move ? messages::BatchMoved(done) : messages::BatchCopied(done);
  for (ListText* list : {&result.upper, &result.lower}) {
    list->lines.push_back(line);
    for (const BatchFileResult& file : result.files) {
      if (!file.done) list->lines.push_back(messages::BatchFileFailed(file.name, file.reason));
    }
  }
  return result;
}

BatchResult DeleteFiles(platform::FileSystem& fs, settings::SettingsFile& settings,
                        const BatchDeleteRequest& request) {
  BatchResult result;
  for (const std::string& name : request.names) {
    DeleteRequest one;
    one.name = name;
    one.dir = request.dir;
    one.prefix = request.prefix;
    one.progress = request.progress;
    DeleteResult single = DeleteFile(fs, settings, one);
    BatchFileResult file{name, single.ok(), {}, single.problems};
    if (!single.ok()) {
      file.reason = !single.error_box.empty() ? single.error_box
                    : single.pane.lines.empty() ? std::string() : single.pane.lines.back();
    }
    result.files.push_back(std::move(file));
  }
  result.upper.cleared = true;
  result.upper.lines.push_back(messages::BatchDeleted(result.succeeded()));
  for (const BatchFileResult& file : result.files) {
    if (!file.done) result.upper.lines.push_back(messages::BatchFileFailed(file.name, file.reason));
  }
  return result;
}

}  // namespace dorventa::transfer

#include "check/repair_journal.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/name_test.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::check {

namespace {

std::string ReadWhole(platform::FileSystem& fs, const std::string& path) {
  platform::OpenResult opened = fs.OpenForReading(path);
  if (!opened.ok()) throw platform::IoError("open", path, opened.error);
  std::string bytes;
  char block[65536];
  for (std::uint64_t at = 0;;) {
    const std::size_t n = opened.file.ReadAt(block, sizeof block, at);
    if (n == 0) break;
    bytes.append(block, n);
    at += n;
  }
  return bytes;
}

}  // namespace

RepairJournal::RepairJournal(platform::FileSystem& fs, std::string dir)
    : fs_(fs), dir_(std::move(dir)), active_(!journal::JournalPath().empty()) {
  if (active_) before_ = Look();
}

RepairJournal::State RepairJournal::Look() const {
  State state;
  for (auto [list, canonical] :
       {std::pair{&state.bbs, catalog::kFilesBbs}, std::pair{&state.rdc, catalog::kFilesRdc}}) {
    const catalog::CataloguePath found = catalog::FindCatalogue(fs_, dir_, canonical);
    list->path = found.path;
    list->found = found.found;
    if (found.found) list->content = ReadWhole(fs_, found.path);
  }
  int error = 0;
  for (const std::string& name : fs_.ListNames(dir_, &error)) {
    if (!catalog::FoldName(name).starts_with("FILES")) continue;
    const std::string path = platform::JoinPath(dir_, name);
    if (path == state.bbs.path || path == state.rdc.path) continue;
    std::optional<platform::FileStatus> status = fs_.LinkStatus(path);
    if (status && status->is_regular) state.files.emplace(path, *status);
  }
  if (error != 0) throw platform::IoError("list", dir_, error);
  return state;
}

void RepairJournal::Commit() noexcept {
  if (!active_) return;
  try {
    const State after = Look();
    journal::Record record;
    record.kind = journal::Kind::kRepair;
    for (auto [then, now] :
         {std::pair{&before_.bbs, &after.bbs}, std::pair{&before_.rdc, &after.rdc}}) {
      if (then->found == now->found && then->content == now->content) continue;
      const bool counters = now == &after.rdc;
      record.lists.push_back({now->path, then->found, counters,
                              journal::Difference(then->content, now->content, counters)});
    }
    // A backup or leftover that came: stepped aside from another name (the
    // same file), or made by the repair. One that went was an empty leftover.
    std::vector<std::string> stepped;
    for (const auto& [path, status] : after.files) {
      if (before_.files.contains(path)) continue;
      journal::FileStep step{journal::FileOp::kCopied, {}, path, {}, {},
                             journal::MarkOf(status),  {}};
      for (const auto& [old_path, old_status] : before_.files) {
        // The same file under a new name; an inode alone may be a freed one used again.
        if (after.files.contains(old_path) || journal::MarkOf(old_status) != step.mark) continue;
        step.op = journal::FileOp::kMoved;
        step.from = old_path;
        step.source = step.mark;
        stepped.push_back(old_path);
      }
      record.files.push_back(std::move(step));
    }
    for (const auto& [path, status] : before_.files) {
      if (after.files.contains(path) ||
          std::find(stepped.begin(), stepped.end(), path) != stepped.end())
        continue;
      record.files.push_back(
          {journal::FileOp::kRemoved, path, {}, {}, {}, journal::MarkOf(status), {}});
    }
    if (record.lists.empty() && record.files.empty()) return;
    record.time = static_cast<std::int64_t>(std::time(nullptr));
    journal::Journal book(fs_, journal::JournalPath());
    book.Add(std::move(record));
  } catch (...) {
    // The repair is done and stays; only its undo is lost.
  }
}

}  // namespace dorventa::check

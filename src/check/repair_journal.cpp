#include "check/repair_journal.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <optional>
#include <utility>
#include <vector>

#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/name_test.h"
#include "catalog/replace.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "platform/buffered.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::check {

namespace {

constexpr std::array<std::string_view, 2> kLists = {catalog::kFilesBbs, catalog::kFilesRdc};

platform::File OpenToRead(platform::FileSystem& fs, const std::string& path) {
  platform::OpenResult opened = fs.OpenForReading(path);
  if (!opened.ok()) throw platform::IoError("open", path, opened.error);
  return std::move(opened.file);
}

}  // namespace

RepairJournal::RepairJournal(platform::FileSystem& fs, std::string dir)
    : fs_(fs), dir_(std::move(dir)), active_(!journal::JournalPath().empty()) {
  if (active_) files_before_ = Files();
}

RepairJournal::~RepairJournal() {
  for (Before& before : lists_) {
    if (before.copy.empty()) continue;
    try {
      before.file.Close();
    } catch (...) {
    }
    fs_.TryRemove(before.copy);
  }
}

std::map<std::string, platform::FileStatus> RepairJournal::Files() const {
  std::vector<std::string> lists;
  for (std::string_view canonical : kLists)
    lists.push_back(catalog::FindCatalogue(fs_, dir_, canonical).path);
  std::map<std::string, platform::FileStatus> files;
  int error = 0;
  for (const std::string& name : fs_.ListNames(dir_, &error)) {
    if (!catalog::FoldName(name).starts_with("FILES")) continue;
    const std::string path = platform::JoinPath(dir_, name);
    if (std::find(lists.begin(), lists.end(), path) != lists.end()) continue;
    std::optional<platform::FileStatus> status = fs_.LinkStatus(path);
    if (status && status->is_regular) files.emplace(path, *status);
  }
  if (error != 0) throw platform::IoError("list", dir_, error);
  return files;
}

// The first `before.size` bytes of `before.file` go into a hidden file of
// ours, in use while the repair runs, which `before` then stands for.
void RepairJournal::Keep(Before& before, const std::string& path) {
  platform::File copy = catalog::CreateOwnTemporary(fs_, dir_, journal::LastName(path) + ".before");
  const std::string copy_path = copy.path();
  try {
    platform::BufferedWriter out(copy);
    platform::CopyPrefix(before.file, before.size, out);
    out.Flush();
    copy.ReopenForReading();
  } catch (...) {
    copy = platform::File();
    fs_.TryRemove(copy_path);
    throw;
  }
  before.file = std::move(copy);
  before.copy = copy_path;
}

void RepairJournal::Changing(std::string_view canonical, const std::string& path, bool appends) {
  if (!active_) return;
  Before& before = lists_[canonical == catalog::kFilesRdc ? 1 : 0];
  if (before.noted && (!before.found || !before.copy.empty() || appends)) return;
  if (!before.noted) {
    int error = 0;
    const std::optional<platform::FileStatus> status = fs_.Stat(path, &error);
    if (!status && error != ENOENT) throw platform::IoError("stat", path, error);
    if (status) {
      platform::File list = OpenToRead(fs_, path);
      before.size = list.Size();
      list.LimitReads(before.size);
      before.file = std::move(list);
      before.found = true;
    }
    before.noted = true;
    if (!before.found || appends) return;  // a list the repair makes holds nothing before
  }
  // A rewrite may write the list in place: its first bytes are kept apart.
  try {
    Keep(before, path);
  } catch (...) {
    before = Before();  // the list stays as it is
    throw;
  }
}

void RepairJournal::Commit() noexcept {
  if (!active_) return;
  try {
    journal::Record record;
    record.kind = journal::Kind::kRepair;
    for (std::size_t i = 0; i < kLists.size(); ++i) {
      Before& before = lists_[i];
      if (!before.noted) continue;
      const catalog::CataloguePath now = catalog::FindCatalogue(fs_, dir_, kLists[i]);
      if (!now.found) continue;
      platform::File list = OpenToRead(fs_, now.path);
      const bool counters = i == 1;
      platform::File& old_list = before.found ? before.file : list;
      std::vector<journal::Hunk> hunks =
          journal::DifferenceOfFiles(old_list, before.size, list, counters);
      if (before.found && hunks.empty()) continue;
      record.lists.push_back({now.path, before.found, counters, std::move(hunks)});
    }
    const std::map<std::string, platform::FileStatus> after = Files();
    // A backup or leftover that came: stepped aside from another name (the
    // same file), or made by the repair. One that went was an empty leftover.
    std::vector<std::string> stepped;
    for (const auto& [path, status] : after) {
      if (files_before_.contains(path)) continue;
      journal::FileStep step{journal::FileOp::kCopied, {}, path, {}, {},
                             journal::MarkOf(status),  {}};
      for (const auto& [old_path, old_status] : files_before_) {
        // The same file under a new name; an inode alone may be a freed one used again.
        if (after.contains(old_path) || journal::MarkOf(old_status) != step.mark) continue;
        step.op = journal::FileOp::kMoved;
        step.from = old_path;
        step.source = step.mark;
        stepped.push_back(old_path);
      }
      record.files.push_back(std::move(step));
    }
    for (const auto& [path, status] : files_before_) {
      if (after.contains(path) || std::find(stepped.begin(), stepped.end(), path) != stepped.end())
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

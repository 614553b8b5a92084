#include "journal/recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <utility>

#include "journal/journal.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

namespace dorventa::journal {

namespace {

std::mutex path_mutex;
std::string journal_path;
thread_local Sink* current_sink = nullptr;

bool IsRecordList(const std::string& path) {
  std::string name = LastName(path);
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return name == "FILES.RDC";
}

}  // namespace

platform::FileStatus StatusOf(platform::FileSystem& fs, const std::string& path) {
  int error = 0;
  std::optional<platform::FileStatus> status = fs.LinkStatus(path, &error);
  if (!status) throw platform::IoError("stat", path, error != 0 ? error : ENOENT);
  return *status;
}

void SetJournalPath(std::string path) {
  std::lock_guard lock(path_mutex);
  journal_path = std::move(path);
}

std::string JournalPath() {
  std::lock_guard lock(path_mutex);
  return journal_path;
}

Sink::Sink() : outer_(current_sink) {
  current_sink = this;
}
Sink::~Sink() {
  current_sink = outer_;
}

bool Active() {
  return current_sink != nullptr || !JournalPath().empty();
}

FileMark MarkOf(const platform::FileStatus& status) {
  return {status.device, status.inode, status.size, status.modify_time_ns};
}

Notes::Notes() : active_(Active()) {}

void Notes::CopySource(const std::string& prepared, const std::string& source) {
  if (active_) copy_sources_[prepared] = source;
}

void Notes::Moved(const std::string& from, const std::string& to) {
  if (active_) files_.push_back({FileOp::kMoved, from, to, {}, {}, {}, {}});
}

void Notes::Copied(const std::string& prepared, const std::string& to) {
  if (!active_) return;
  auto source = copy_sources_.find(prepared);
  files_.push_back({FileOp::kCopied,
                    source == copy_sources_.end() ? std::string() : source->second,
                    to,
                    {},
                    {},
                    {},
                    {}});
}

void Notes::Removed(platform::FileSystem& fs, const std::string& path) {
  if (!active_) return;
  FileStep step{FileOp::kRemoved, path, {}, {}, {}, {}, {}};
  if (std::optional<platform::FileStatus> status = fs.LinkStatus(path)) step.mark = MarkOf(*status);
  files_.push_back(std::move(step));
}

void Notes::Trashed(const std::string& from, const std::string& to, const std::string& info,
                    std::string info_text) {
  if (active_) files_.push_back({FileOp::kTrashed, from, to, info, std::move(info_text), {}, {}});
}

void Notes::Replaced(const std::string& list, bool existed, std::string_view old_content,
                     std::string_view new_content) {
  if (!active_) return;
  const bool counters = IsRecordList(list);
  lists_.push_back({list, existed, counters, Difference(old_content, new_content, counters)});
}

void Notes::Appended(const std::string& list, std::uint64_t offset, std::string bytes) {
  if (!active_ || bytes.empty()) return;
  lists_.push_back({list, true, IsRecordList(list), {{offset, offset, {}, std::move(bytes), {}}}});
}

Record Notes::Finish(platform::FileSystem& fs) {
  Record record;
  // A removal of a file that was placed elsewhere is the second half of its
  // move: by a copy across volumes, or a second name where there is no rename.
  for (const FileStep& removed : files_) {
    if (removed.op != FileOp::kRemoved) continue;
    auto placed = std::find_if(files_.begin(), files_.end(), [&](const FileStep& step) {
      return step.op != FileOp::kRemoved && step.from == removed.from;
    });
    if (placed == files_.end()) {
      record.files.push_back(removed);
    } else {
      placed->op = placed->op == FileOp::kCopied ? FileOp::kMoved : placed->op;
      placed->source = removed.mark;
    }
  }
  for (FileStep& step : files_) {
    if (step.op == FileOp::kRemoved) continue;
    step.mark = MarkOf(StatusOf(fs, step.to));
    // Where it stood before: a file renamed is the same file there.
    if (step.op == FileOp::kCopied) {
      if (!step.from.empty()) step.source = MarkOf(StatusOf(fs, step.from));
    } else if (step.source == FileMark{}) {
      step.source = step.mark;
    }
    record.files.push_back(step);
  }
  for (ListChange& list : lists_) {
    if (!list.hunks.empty() || !list.existed) record.lists.push_back(std::move(list));
  }
  record.kind = kind_ ? *kind_ : KindOf(record.files);
  record.time = std::chrono::duration_cast<std::chrono::seconds>(
                    std::chrono::system_clock::now().time_since_epoch())
                    .count();
  return record;
}

void Notes::Commit(platform::FileSystem& fs) {
  if (!active_) return;
  // An undo marks its command: what its own steps were is not needed.
  if (current_sink != nullptr) {
    current_sink->Committed(fs, Record());
    return;
  }
  Record record = Finish(fs);
  if (record.files.empty() && record.lists.empty()) return;
  const std::string path = JournalPath();
  if (path.empty()) return;
  Journal journal(fs, path);
  written_ = journal.Add(std::move(record));
}

void Notes::Retract(platform::FileSystem& fs) noexcept {
  if (written_ == 0) return;
  try {
    Journal journal(fs, JournalPath());
    journal.Retract(written_);
  } catch (...) {
    // The record stays: an undo of it finds its files gone and refuses.
  }
}

}  // namespace dorventa::journal

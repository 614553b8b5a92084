#include "journal/recorder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <mutex>
#include <utility>

#include "journal/journal.h"
#include "platform/buffered.h"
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

void Notes::Moved(const std::string& from, const std::string& to,
                  const platform::FileStatus* placed) {
  if (!active_) return;
  files_.push_back({FileOp::kMoved, from, to, {}, {}, {}, {}});
  // A file renamed is the same file where it stood.
  if (placed != nullptr) files_.back().mark = files_.back().source = MarkOf(*placed);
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

namespace {

constexpr std::uint64_t kChunk = 64 * 1024;

// The two stretches compared a block at a time: most of two lists is alike.
constexpr std::size_t kBlock = 4096;

std::size_t SameFromStart(const char* x, const char* y, std::size_t n) {
  std::size_t at = 0;
  while (at + kBlock <= n && std::memcmp(x + at, y + at, kBlock) == 0) at += kBlock;
  while (at < n && x[at] == y[at]) ++at;
  return at;
}

std::size_t SameFromEnd(const char* x, const char* y, std::size_t n) {
  std::size_t same = 0;
  while (same + kBlock <= n &&
         std::memcmp(x + n - same - kBlock, y + n - same - kBlock, kBlock) == 0)
    same += kBlock;
  while (same < n && x[n - 1 - same] == y[n - 1 - same]) ++same;
  return same;
}

// How many bytes the two files share from their start, up to `limit`.
std::uint64_t SharedStart(platform::File& a, platform::File& b, std::uint64_t limit) {
  const platform::IoBuffer x = platform::MakeIoBuffer(platform::kStreamBufferSize);
  const platform::IoBuffer y = platform::MakeIoBuffer(platform::kStreamBufferSize);
  std::uint64_t at = 0;
  while (at < limit) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(platform::kStreamBufferSize, limit - at));
    const std::size_t n = std::min(platform::ReadBytesInto(a, at, count, x.get()),
                                   platform::ReadBytesInto(b, at, count, y.get()));
    const std::size_t same = SameFromStart(x.get(), y.get(), n);
    at += same;
    if (same < count) break;
  }
  return at;
}

// How many bytes the two files share at their end, up to `limit`.
std::uint64_t SharedEnd(platform::File& a, std::uint64_t a_size, platform::File& b,
                        std::uint64_t b_size, std::uint64_t limit) {
  const platform::IoBuffer x = platform::MakeIoBuffer(platform::kStreamBufferSize);
  const platform::IoBuffer y = platform::MakeIoBuffer(platform::kStreamBufferSize);
  std::uint64_t shared = 0;
  while (shared < limit) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(platform::kStreamBufferSize, limit - shared));
    if (platform::ReadBytesInto(a, a_size - shared - count, count, x.get()) != count ||
        platform::ReadBytesInto(b, b_size - shared - count, count, y.get()) != count)
      break;
    const std::size_t same = SameFromEnd(x.get(), y.get(), count);
    shared += same;
    if (same < count) break;
  }
  return shared;
}

// The start of the line (or record) that holds `at`: the byte after the last
// line break before it.
std::uint64_t UnitStart(platform::File& file, std::uint64_t at, bool counters) {
  if (counters) return at / 16 * 16;
  while (at > 0) {
    const std::uint64_t from = at > kChunk ? at - kChunk : 0;
    const std::string bytes = platform::ReadBytes(file, from, at - from);
    const std::size_t brk = bytes.rfind('\n');
    if (brk != std::string::npos) return from + brk + 1;
    at = from;
  }
  return 0;
}

// Where the first line break at or after `at` ends the line, or `size`.
std::uint64_t PastBreak(platform::File& file, std::uint64_t size, std::uint64_t at) {
  while (at < size) {
    const std::string bytes = platform::ReadBytes(file, at, std::min(kChunk, size - at));
    if (bytes.empty()) return at;
    const std::size_t brk = bytes.find('\n');
    if (brk != std::string::npos) return at + brk + 1;
    at += bytes.size();
  }
  return size;
}

// How far the stretch that Difference looks at goes past `old_end`, where the
// two lists begin to share their end (at `new_end` in the new one): to a
// boundary of both, and one line or record more, which follows the last
// change.
std::uint64_t PastChange(platform::File& file, std::uint64_t size, std::uint64_t start,
                         std::uint64_t old_end, std::uint64_t new_end, bool counters) {
  std::uint64_t end = old_end;
  if (counters) {
    // Both on a record's boundary at once only where they lie whole records apart.
    end = (old_end - new_end) % 16 != 0 ? size : std::min(size, (old_end + 15) / 16 * 16);
    if (end < size) end += std::min<std::uint64_t>(16, size - end);
    return end - old_end;
  }
  if (end > start && end < size && platform::ReadBytes(file, end - 1, 1) != "\n")
    end = PastBreak(file, size, end);
  if (end < size) end = PastBreak(file, size, end);
  return end - old_end;
}

// The first place at or after `from` where `needle` stands in the first
// `size` bytes of `list`; nothing where it stands nowhere.
std::optional<std::uint64_t> FindInFile(platform::File& list, std::uint64_t size,
                                        std::string_view needle, std::uint64_t from) {
  const std::uint64_t step = std::max<std::uint64_t>(kChunk, needle.size());
  for (std::uint64_t at = from; at + needle.size() <= size; at += step) {
    // Each read overlaps the last by the needle less one byte.
    const std::string bytes =
        platform::ReadBytes(list, at, std::min(size - at, step + needle.size() - 1));
    const std::size_t found = bytes.find(needle);
    if (found != std::string::npos) return at + found;
  }
  return std::nullopt;
}

// The units of a stretch of a file, read 64 KiB at a time: only the few
// hundred a difference looks ahead are held, as places in what was read.
class UnitsInFile : public UnitSource {
 public:
  UnitsInFile(platform::File& file, std::uint64_t begin, std::uint64_t end, bool counters)
      : file_(file), next_read_(begin), end_(end), counters_(counters) {}

  std::optional<std::string_view> Ahead(std::size_t k) override {
    while (window_.size() <= k) {
      if (!Cut()) return std::nullopt;
    }
    return std::string_view(buffer_).substr(window_[k].first, window_[k].second);
  }
  void Pass(std::size_t n) override {
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  std::string_view Uncut() override {
    return window_.empty() ? std::string_view(buffer_).substr(cut_) : std::string_view();
  }
  void Skip(std::size_t n) override { cut_ += n; }

 private:
  // Cuts the next unit off what is read; false at the end of the stretch.
  bool Cut() {
    for (;;) {
      const std::string_view rest = std::string_view(buffer_).substr(cut_);
      if (const std::optional<std::size_t> length =
              UnitLength(rest, counters_, next_read_ >= end_)) {
        window_.emplace_back(cut_, *length);
        cut_ += *length;
        return true;
      }
      if (next_read_ >= end_) return false;
      Read();
    }
  }

  // Reads on, after what no unit in the window holds any longer.
  void Read() {
    const std::size_t keep = window_.empty() ? cut_ : window_.front().first;
    buffer_.erase(0, keep);
    cut_ -= keep;
    for (auto& unit : window_) unit.first -= keep;
    const std::size_t had = buffer_.size();
    const auto count = static_cast<std::size_t>(std::min(kChunk, end_ - next_read_));
    buffer_.resize(had + count);
    const std::size_t got = platform::ReadBytesInto(file_, next_read_, count, buffer_.data() + had);
    buffer_.resize(had + got);
    next_read_ += got;
    if (got < count) end_ = next_read_;  // the file ended before the stretch
  }

  platform::File& file_;
  std::uint64_t next_read_;
  std::uint64_t end_;
  bool counters_;
  std::string buffer_;
  std::size_t cut_ = 0;  // where the bytes not yet cut into units begin
  std::deque<std::pair<std::size_t, std::size_t>> window_;  // each unit's place and length
};

}  // namespace

std::optional<std::vector<std::uint64_t>> LocateInFile(platform::File& list, std::uint64_t size,
                                                       const std::vector<Hunk>& hunks,
                                                       bool backward, bool counters) {
  const LocateSource source{
      [&](std::uint64_t at, std::string_view bytes, std::string_view following) {
        if (at > size) return false;
        // What StandsAt looks at: the bytes, and what follows them (a record's name).
        const std::uint64_t look = bytes.size() + std::max<std::size_t>(following.size(), 16);
        const std::string window = platform::ReadBytes(list, at, std::min(look, size - at));
        return StandsAt(window, 0, bytes, following, counters);
      },
      [&](std::string_view needle, std::uint64_t from) {
        return FindInFile(list, size, needle, from);
      }};
  return LocateIn(source, hunks, backward);
}

std::uint64_t ApplyFromFile(platform::File& list, std::uint64_t size,
                            const std::vector<Hunk>& hunks, const std::vector<std::uint64_t>& at,
                            bool backward, platform::BufferedWriter& out) {
  std::uint64_t written = 0;
  auto copy = [&](std::uint64_t from, std::uint64_t to) {
    for (std::uint64_t pos = from; pos < to;) {
      const std::string bytes = platform::ReadBytes(list, pos, std::min(kChunk, to - pos));
      if (bytes.empty()) break;
      out.Write(bytes);
      written += bytes.size();
      pos += bytes.size();
    }
  };
  std::uint64_t cursor = 0;
  for (std::size_t k = 0; k < hunks.size(); ++k) {
    const std::string& now = backward ? hunks[k].added : hunks[k].removed;
    const std::string& then = backward ? hunks[k].removed : hunks[k].added;
    copy(cursor, at[k]);
    out.Write(then);
    written += then.size();
    cursor = at[k] + now.size();
  }
  copy(std::min(cursor, size), size);
  return written;
}

std::vector<Hunk> DifferenceOfFiles(platform::File& old_list, std::uint64_t old_size,
                                    platform::File& new_list, bool counters) {
  const std::uint64_t new_size = new_list.Size();
  const std::uint64_t shorter = std::min(old_size, new_size);
  const std::uint64_t start =
      UnitStart(old_list, SharedStart(old_list, new_list, shorter), counters);
  const std::uint64_t shared = SharedEnd(old_list, old_size, new_list, new_size, shorter - start);
  // The stretch from a line's start to past the line after the last change, in
  // both lists alike: what lies outside it is the same in both. Only the few
  // hundred lines that the difference looks ahead are held at a time.
  const std::uint64_t past =
      PastChange(old_list, old_size, start, old_size - shared, new_size - shared, counters);
  const std::uint64_t old_end = old_size - shared + past;
  const std::uint64_t new_end = new_size - shared + past;
  UnitsInFile old_units(old_list, start, old_end, counters);
  UnitsInFile new_units(new_list, start, new_end, counters);
  return DifferenceOfUnits(old_units, new_units, start, counters);
}

void Notes::Replaced(const std::string& list, platform::File& old_list, std::uint64_t old_size,
                     platform::File& new_list) {
  if (!active_) return;
  const bool counters = IsRecordList(list);
  lists_.push_back(
      {list, true, counters, DifferenceOfFiles(old_list, old_size, new_list, counters)});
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
    if (step.op != FileOp::kMoved || step.mark == FileMark{})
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

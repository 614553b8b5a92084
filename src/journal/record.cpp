/*
 * Computes the difference between two versions of a list as hunks, finds those hunks again in a
 * list that may have shifted since, applies them either way, and turns a command's record into
 * bytes and back. Content is compared in units: lines, or 16-byte records when `counters` is set.
 * Difference trims what both versions share and passes the middle to DifferenceOfUnits, which
 * walks two UnitSource objects. Locate yields one offset per hunk and Apply splices there, so both
 * need the same content, hunks and direction. Encode and Decode share one untagged field order, so
 * a change to either must be made in both.
 */
#include "journal/record.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace dorventa::journal {

namespace {

constexpr std::size_t kRecordBytes = 16;
// Where a record merely follows a hunk, StandsAt compares these first bytes only; the other four
// may have changed since.
constexpr std::size_t kKeyBytes = 12;
// How far the difference looks for the next common line before it takes the
// rest of both lists as one stretch.
constexpr std::size_t kSearchAtMost = 512;

// Eight bytes, lowest first, whatever the host's byte order: 258 becomes 02 01 and six zero bytes.
void PutNumber(std::string& out, std::uint64_t value) {
  for (unsigned i = 0; i < 8; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The length goes first, so the text may hold line ends or zero bytes without any escaping.
void PutText(std::string& out, std::string_view text) {
  PutNumber(out, text.size());
  out += text;
}

void PutMark(std::string& out, const FileMark& mark) {
  PutNumber(out, mark.device);
  PutNumber(out, mark.inode);
  PutNumber(out, mark.size);
  PutNumber(out, static_cast<std::uint64_t>(mark.modified_ns));
}

// Reads what Encode wrote; fails once on anything short.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return ok_; }
  bool done() const { return at_ == bytes_.size(); }

  // `at_` never passes the end, so the subtraction cannot wrap. A failed read gives 0, which
  // Decode refuses as a kind or a file operation.
  std::uint64_t Number() {
    if (bytes_.size() - at_ < 8) return Fail();
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      value |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    }
    at_ += 8;
    return value;
  }
  std::string Text() {
    const std::uint64_t size = Number();
    // The length is held against the bytes left before it is used, so a damaged, huge length fails
    // here rather than overflowing `at_`.
    if (!ok_ || bytes_.size() - at_ < size) {
      Fail();
      return {};
    }
    std::string text(bytes_.substr(at_, size));
    at_ += size;
    return text;
  }
  FileMark Mark() {
    FileMark mark;
    mark.device = Number();
    mark.inode = Number();
    mark.size = Number();
    mark.modified_ns = static_cast<std::int64_t>(Number());
    return mark;
  }

 private:
  // Moving to the end makes every later Number fail too, so Decode can read on and ask ok()
  // afterwards. It also makes done() true: done() alone does not prove a good read.
  std::uint64_t Fail() {
    ok_ = false;
    at_ = bytes_.size();
    return 0;
  }
  std::string_view bytes_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

// Whether `bytes` lies exactly at `at` with `following` right behind it. An empty `following`, as
// a hunk at the end of a list has, matches whatever comes next, so entries appended later do not
// get in the way.
bool StandsAt(std::string_view content, std::uint64_t at, std::string_view bytes,
              std::string_view following, bool counters) {
  // The first test keeps the subtraction from wrapping when the list is now shorter than `at`.
  if (at > content.size() || content.size() - at < bytes.size()) return false;
  if (content.substr(at, bytes.size()) != bytes) return false;
  const std::string_view rest = content.substr(at + bytes.size());
  if (counters && following.size() == kRecordBytes) {
    return rest.size() >= kRecordBytes &&
           rest.substr(0, kKeyBytes) == following.substr(0, kKeyBytes);
  }
  return rest.starts_with(following);
}

// One kind for a command of mixed steps: a delete wins at once, then move, copy and rename. A
// rename with a copy beside it counts as kCopy; no steps at all means that only lists changed,
// kDescribe.
Kind KindOf(const std::vector<FileStep>& files) {
  bool moved = false, renamed = false, copied = false;
  for (const FileStep& step : files) {
    switch (step.op) {
      case FileOp::kRemoved:
      case FileOp::kTrashed:
        return Kind::kDelete;
      case FileOp::kCopied:
        copied = true;
        break;
      // A move within one directory is a rename. The directories are compared as text, not looked
      // up on disk.
      case FileOp::kMoved:
        (DirectoryOf(step.from) == DirectoryOf(step.to) ? renamed : moved) = true;
        break;
    }
  }
  if (moved) return Kind::kMove;
  if (copied) return Kind::kCopy;
  return renamed ? Kind::kRename : Kind::kDescribe;
}

namespace {

// Joins the next `n` units and passes them.
std::string Take(UnitSource& units, std::size_t n) {
  // The units are joined before Pass drops them. At least `n` must be left, as Ahead's result is
  // not checked; the caller has already seen the unit behind them.
  std::string joined;
  for (std::size_t k = 0; k < n; ++k) joined += *units.Ahead(k);
  units.Pass(n);
  return joined;
}

// Joins every unit left.
std::string TakeRest(UnitSource& units) {
  std::string joined;
  while (std::optional<std::string_view> unit = units.Ahead(0)) {
    joined += *unit;
    units.Pass(1);
  }
  return joined;
}

// The length of the line or record at `at`.
std::size_t UnitAt(std::string_view content, std::size_t at, bool counters) {
  if (counters) return std::min(kRecordBytes, content.size() - at);
  const std::size_t end = content.find('\n', at);
  return end == std::string_view::npos ? content.size() - at : end + 1 - at;
}

}  // namespace

// The length of the first unit, or nothing when `bytes` is empty or does not yet show where the
// unit ends. "ab\r" gives nothing unless `at_end`, since an LF may still come; "ab\r\n" gives 4
// and "ab\rc" gives 3.
std::optional<std::size_t> UnitLength(std::string_view bytes, bool counters, bool at_end) {
  if (bytes.empty()) return std::nullopt;
  if (counters) {
    if (bytes.size() >= kRecordBytes || at_end) return std::min(bytes.size(), kRecordBytes);
    return std::nullopt;
  }
  const std::size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) return at_end ? std::optional(bytes.size()) : std::nullopt;
  if (bytes[end] == '\n') return end + 1;
  // A CR: with an LF after it, the line ends behind both.
  if (end + 1 < bytes.size()) return bytes[end + 1] == '\n' ? end + 2 : end + 1;
  return at_end ? std::optional(end + 1) : std::nullopt;
}

namespace {

// The units of a list in memory.
class UnitsInMemory : public UnitSource {
 public:
  UnitsInMemory(std::string_view content, bool counters) : rest_(content), counters_(counters) {}
  // Cuts units only as far as asked and keeps them in `window_` for later looks. The views point
  // into the caller's content, which must outlive this object.
  std::optional<std::string_view> Ahead(std::size_t k) override {
    while (window_.size() <= k) {
      const std::optional<std::size_t> length = UnitLength(rest_, counters_, true);
      if (!length) return std::nullopt;
      window_.push_back(rest_.substr(0, *length));
      rest_.remove_prefix(*length);
    }
    return window_[k];
  }
  void Pass(std::size_t n) override {
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  // Bytes are offered only while no cut unit waits: with one in `window_`, `rest_` would start
  // behind the next unit. Skip relies on this, as it moves `rest_` alone.
  std::string_view Uncut() override { return window_.empty() ? rest_ : std::string_view(); }
  void Skip(std::size_t n) override { rest_.remove_prefix(n); }

 private:
  std::string_view rest_;  // from the first unit not yet in `window_`
  bool counters_;
  std::deque<std::string_view> window_;
};

}  // namespace

namespace {

// How many bytes at the start of both are alike, in whole units whose ends
// both show.
std::size_t AlikeUnits(std::string_view x, std::string_view y, bool counters) {
  const std::size_t n = std::min(x.size(), y.size());
  std::size_t same = 0;
  constexpr std::size_t kBlock = 4096;
  while (same + kBlock <= n && std::memcmp(x.data() + same, y.data() + same, kBlock) == 0)
    same += kBlock;
  while (same < n && x[same] == y[same]) ++same;
  // Rounded down to whole records: 40 equal bytes give 32.
  if (counters) return same / kRecordBytes * kRecordBytes;
  // The last line end among them that both show whole: an LF, or a CR with
  // something else than an LF behind it.
  for (std::size_t end = same; end > 0; --end) {
    // For "a\r\n" and "a\rb" two bytes agree, yet the CR ends a line only in the second, so the
    // result is 0. An equal last line without a line end also gives 0 and is left to the
    // comparison by units.
    const char c = x[end - 1];
    if (c == '\n' || (c == '\r' && end < same && x[end] != '\n')) return end;
  }
  return 0;
}

}  // namespace

// Walks both lists in step, and at a mismatch looks for the nearest unit they share. "A\nB\nC\n"
// against "A\nX\nC\n" gives one hunk at offset 2: removed "B\n", added "X\n", following "C\n".
// `base` is where both sources start within their whole lists.
std::vector<Hunk> DifferenceOfUnits(UnitSource& a, UnitSource& b, std::uint64_t base,
                                    bool counters) {
  std::vector<Hunk> hunks;
  std::uint64_t old_at = base, new_at = base;
  auto add = [&](std::string removed, std::string added) {
    Hunk hunk{old_at, new_at, std::move(removed), std::move(added), {}};
    // Both stretches have been taken by now, so the next unit of `a` is the common one, or nothing
    // at the end of the old list. It is only looked at: the main loop passes it later.
    if (std::optional<std::string_view> next = a.Ahead(0)) hunk.following = std::string(*next);
    old_at += hunk.removed.size();
    new_at += hunk.added.size();
    hunks.push_back(std::move(hunk));
  };
  for (;;) {
    if (const std::size_t alike = AlikeUnits(a.Uncut(), b.Uncut(), counters); alike > 0) {
      a.Skip(alike);
      b.Skip(alike);
      old_at += alike;
      new_at += alike;
      continue;
    }
    const std::optional<std::string_view> x0 = a.Ahead(0), y0 = b.Ahead(0);
    if (!x0 || !y0) break;
    if (*x0 == *y0) {
      old_at += x0->size();
      new_at += y0->size();
      a.Pass(1);
      b.Pass(1);
      continue;
    }
    // The nearest pair of common lines: fewest lines skipped on both sides.
    bool found = false;
    // `d` is the number of units skipped on both sides together, so the first match is the
    // cheapest; on a tie the one removing fewer units wins. The limit bounds a failed search to
    // about 131,800 pairs.
    for (std::size_t d = 1; d <= kSearchAtMost && !found; ++d) {
      for (std::size_t x = 0; x <= d && !found; ++x) {
        const std::size_t y = d - x;
        const std::optional<std::string_view> u = a.Ahead(x), v = b.Ahead(y);
        // One side running out does not end the search: another split of the same `d` may still
        // fit.
        if (!u || !v || *u != *v) continue;
        std::string removed = Take(a, x);
        add(std::move(removed), Take(b, y));
        found = true;
      }
    }
    if (!found) break;
  }
  // Reached when a list has ended or no common unit was near. The rest becomes one last hunk with
  // an empty `following`; if both lists are used up, none is added.
  if (a.Ahead(0) || b.Ahead(0)) {
    std::string removed = TakeRest(a);
    add(std::move(removed), TakeRest(b));
  }
  return hunks;
}

std::vector<Hunk> Difference(std::string_view old_content, std::string_view new_content,
                             bool counters) {
  // What both lists share at their start and at their end, in whole lines or
  // records, is left out of the search: a command changes a few entries of a
  // list of thousands.
  const std::size_t shorter = std::min(old_content.size(), new_content.size());
  std::size_t start = 0;
  while (start < shorter && old_content[start] == new_content[start]) ++start;
  if (counters) {
    start = start / kRecordBytes * kRecordBytes;
  } else {
    // Back to the start of the line in which the lists part: "ab\ncd\n" and "ab\nce\n" agree for 4
    // bytes, so `start` becomes 3. At 0, `start - 1` would wrap and rfind would search the whole
    // list.
    const std::size_t line_end =
        start == 0 ? std::string_view::npos : old_content.rfind('\n', start - 1);
    start = line_end == std::string_view::npos ? 0 : line_end + 1;
  }
  std::size_t shared = 0;
  // Stopping at `shorter - start` keeps the shared end from overlapping the shared start: from
  // "a\n" to "a\na\n" the start takes both old bytes, and the end must take none.
  while (shared < shorter - start && old_content[old_content.size() - 1 - shared] ==
                                         new_content[new_content.size() - 1 - shared]) {
    ++shared;
  }
  std::size_t old_end = old_content.size() - shared;
  std::size_t new_end = new_content.size() - shared;
  // The end of the search on a boundary of both, then one shared line or
  // record more: it follows the last stretch.
  while (old_end < old_content.size() &&
         (counters ? (old_end % kRecordBytes != 0 || new_end % kRecordBytes != 0)
                   : (old_end > start && old_content[old_end - 1] != '\n'))) {
    ++old_end;
    ++new_end;
  }
  // With B changed to X in "A\nB\nC\nD\n", the search sees just "B\nC\n" and "X\nC\n": C becomes
  // the hunk's `following`, and D is never looked at. From `old_end` on both lists hold the same
  // bytes, so one length serves both.
  if (old_end < old_content.size()) {
    const std::size_t unit = UnitAt(old_content, old_end, counters);
    old_end += unit;
    new_end += unit;
  }
  UnitsInMemory a(old_content.substr(start, old_end - start), counters);
  UnitsInMemory b(new_content.substr(start, new_end - start), counters);
  return DifferenceOfUnits(a, b, start, counters);
}

// Finds where each hunk's present bytes stand: the added ones when going backward, else the
// removed ones. All hunks must be found, in order and without overlap, or there is no result.
std::optional<std::vector<std::uint64_t>> LocateIn(const LocateSource& source,
                                                   const std::vector<Hunk>& hunks, bool backward) {
  std::vector<std::uint64_t> at;
  std::int64_t shift = 0;
  std::uint64_t free_from = 0;
  for (const Hunk& hunk : hunks) {
    const std::string& bytes = backward ? hunk.added : hunk.removed;
    const std::uint64_t stood = backward ? hunk.new_offset : hunk.old_offset;
    // Later hunks are expected to have moved as far as the last one found: recorded at 100 and
    // found at 120, the next, recorded at 300, is tried at 320. Signed, as a shrunken list can
    // push this below zero.
    const std::int64_t expected = static_cast<std::int64_t>(stood) + shift;
    std::uint64_t found = 0;
    if (expected >= static_cast<std::int64_t>(free_from) &&
        source.stands_at(static_cast<std::uint64_t>(expected), bytes, hunk.following)) {
      found = static_cast<std::uint64_t>(expected);
    } else {
      const std::string needle = bytes + hunk.following;
      // An insertion with nothing behind it has no bytes to search for.
      if (needle.empty()) return std::nullopt;
      const std::optional<std::uint64_t> first = source.find(needle, free_from);
      // A second match, even one overlapping the first, makes the place ambiguous, so nothing is
      // chosen.
      if (!first || source.find(needle, *first + 1)) return std::nullopt;
      found = *first;
    }
    shift = static_cast<std::int64_t>(found) - static_cast<std::int64_t>(stood);
    free_from = found + bytes.size();
    at.push_back(found);
  }
  return at;
}

std::optional<std::vector<std::uint64_t>> Locate(std::string_view content,
                                                 const std::vector<Hunk>& hunks, bool backward,
                                                 bool counters) {
  const LocateSource source{
      [&](std::uint64_t at, std::string_view bytes, std::string_view following) {
        return StandsAt(content, at, bytes, following, counters);
      },
      [&](std::string_view needle, std::uint64_t from) -> std::optional<std::uint64_t> {
        const std::size_t found = content.find(needle, from);
        if (found == std::string_view::npos) return std::nullopt;
        return found;
      }};
  return LocateIn(source, hunks, backward);
}

// Copies the content, replacing each hunk's present bytes with its other side. `at` must hold an
// offset for every hunk, ascending and without overlap, as LocateIn returns them; otherwise `at[k]
// - cursor` would wrap.
std::string Apply(std::string_view content, const std::vector<Hunk>& hunks,
                  const std::vector<std::uint64_t>& at, bool backward) {
  std::string result;
  result.reserve(content.size());
  std::uint64_t cursor = 0;
  for (std::size_t k = 0; k < hunks.size(); ++k) {
    const std::string& now = backward ? hunks[k].added : hunks[k].removed;
    const std::string& then = backward ? hunks[k].removed : hunks[k].added;
    result += content.substr(cursor, at[k] - cursor);
    result += then;
    cursor = at[k] + now.size();
  }
  // Capped because substr throws when its start lies past the end.
  result += content.substr(std::min<std::uint64_t>(cursor, content.size()));
  return result;
}

std::string Encode(const Record& record) {
  std::string out;
  // The number must stay first: Journal::Read takes it from the first eight bytes of the payload
  // without decoding the rest. `undone` is not written; the journal sets it from the type of the
  // frame.
  PutNumber(out, record.id);
  PutNumber(out, static_cast<std::uint64_t>(record.kind));
  PutNumber(out, static_cast<std::uint64_t>(record.time));
  PutNumber(out, record.files.size());
  for (const FileStep& step : record.files) {
    PutNumber(out, static_cast<std::uint64_t>(step.op));
    PutText(out, step.from);
    PutText(out, step.to);
    PutText(out, step.info);
    PutText(out, step.info_text);
    PutMark(out, step.mark);
    PutMark(out, step.source);
  }
  PutNumber(out, record.lists.size());
  for (const ListChange& list : record.lists) {
    PutText(out, list.path);
    // Two flags in one number: an existing list of counters gives 3.
    PutNumber(out, (list.existed ? 1u : 0u) | (list.counters ? 2u : 0u));
    PutNumber(out, list.hunks.size());
    for (const Hunk& hunk : list.hunks) {
      PutNumber(out, hunk.old_offset);
      PutNumber(out, hunk.new_offset);
      PutText(out, hunk.removed);
      PutText(out, hunk.added);
      PutText(out, hunk.following);
    }
  }
  return out;
}

std::optional<Record> Decode(std::string_view bytes) {
  Reader in(bytes);
  Record record;
  record.id = in.Number();
  const std::uint64_t kind = in.Number();
  // Checked before the cast, so that no value outside the range becomes a Kind.
  if (kind < 1 || kind > 6) return std::nullopt;
  record.kind = static_cast<Kind>(kind);
  record.time = static_cast<std::int64_t>(in.Number());
  const std::uint64_t files = in.Number();
  // The count is not trusted for an allocation: with a damaged one, the loop stops after the first
  // step that runs short, and the record is refused below.
  for (std::uint64_t f = 0; f < files && in.ok(); ++f) {
    FileStep step;
    const std::uint64_t op = in.Number();
    if (op < 1 || op > 4) return std::nullopt;
    step.op = static_cast<FileOp>(op);
    step.from = in.Text();
    step.to = in.Text();
    step.info = in.Text();
    step.info_text = in.Text();
    step.mark = in.Mark();
    step.source = in.Mark();
    record.files.push_back(std::move(step));
  }
  const std::uint64_t lists = in.Number();
  for (std::uint64_t l = 0; l < lists && in.ok(); ++l) {
    ListChange list;
    list.path = in.Text();
    const std::uint64_t flags = in.Number();
    list.existed = (flags & 1) != 0;
    list.counters = (flags & 2) != 0;
    const std::uint64_t hunks = in.Number();
    for (std::uint64_t h = 0; h < hunks && in.ok(); ++h) {
      Hunk hunk;
      hunk.old_offset = in.Number();
      hunk.new_offset = in.Number();
      hunk.removed = in.Text();
      hunk.added = in.Text();
      hunk.following = in.Text();
      list.hunks.push_back(std::move(hunk));
    }
    record.lists.push_back(std::move(list));
  }
  // Both tests are needed: a failed read also leaves the reader at the end, and bytes left over
  // mean that this is not what Encode wrote.
  if (!in.ok() || !in.done()) return std::nullopt;
  return record;
}

// A path ending in a slash gives an empty name.
std::string LastName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/", and a bare name gives ".", so the result is never empty.
std::string DirectoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace dorventa::journal

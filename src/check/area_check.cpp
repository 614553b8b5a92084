#include "check/area_check.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <utility>

#include "catalog/bbs_reader.h"
#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/locks.h"
#include "catalog/name_test.h"
#include "catalog/replace.h"
#include "check/line_scanner.h"
#include "check/list_compare.h"
#include "check/text_faults.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::check {

namespace {

constexpr std::string_view kOwnLists[] = {catalog::kFilesBbs, catalog::kFilesRdc,
                                          catalog::kFilesNewBbs, catalog::kFilesNewRdc};
// IsAreaOwnName looks no further at a name that begins otherwise.
static_assert(std::all_of(std::begin(kOwnLists), std::end(kOwnLists),
                          [](std::string_view list) { return list.front() == 'F'; }));

bool EqualsFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (catalog::FoldByte(a[i]) != catalog::FoldByte(b[i])) return false;
  }
  return true;
}

bool IsAscii(std::string_view bytes) {
  for (char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

// Where the first blank or tab stands; npos when there is none.
std::size_t FirstBlank(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == ' ' || name[i] == '\t') return i;
  }
  return std::string_view::npos;
}

std::size_t KindIndex(FindingKind kind) {
  return static_cast<std::size_t>(kind);
}

// Kinds whose number grows with the size of a list rather than with the number
// of files or names: the text faults, and the records of a key seen before.
// Only the first of them are kept.
bool GrowsWithTheList(FindingKind kind) {
  switch (kind) {
    case FindingKind::kDuplicateRecord:
    case FindingKind::kDescriptionBeforeColumn14:
    case FindingKind::kLineTooLong:
    case FindingKind::kLineWithoutCrLf:
    case FindingKind::kUtf8Text:
    case FindingKind::kControlCharacters:
      return true;
    default:
      return false;
  }
}

// What the area knows of a name (folded, code page 850): whether a file has
// it, where it is entered first, whether a record names it.
struct NameInfo {
  // Line number of the first entry, counted from 1; 0 means that no entry line names it.
  std::uint64_t first_entry = 0;
  std::uint32_t file = 0;  // from 1, into the table's file names; 0: no file
  bool has_record = false;
};
static_assert(sizeof(NameInfo) == 16);

// The names of an area: a flat open-addressing table. A scan looks up a name
// for every entry line; each slot holds the name (short ones in place) and what
// is known of it, so that a lookup touches one cache line, not a node, a string
// and a record apart.
class NameTable {
 public:
  void Reserve(std::size_t names) {
    if (names * 2 > slots_.size()) Rehash(Capacity(names * 2));
    files_.reserve(names);
  }

  /// Lets go of room reserved for many more names than the table holds.
  void Fit() {
    if (slots_.size() <= 64 || count_ * 8 >= slots_.size()) return;
    Rehash(Capacity(count_ * 2));
    files_.shrink_to_fit();
  }

  static std::uint64_t Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  /// Asks the processor to fetch the slot where a lookup of `hash` starts.
  void Prefetch(std::uint64_t hash) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[Home(hash)]);
  }

  // The reference points into the slot array and holds until the next call that may add a name,
  // since a rehash moves the slots.
  NameInfo& operator[](std::string_view key) { return At(key, Hash(key)); }

  /// The name's entry, added when it is new; `hash` is Hash(key).
  NameInfo& At(std::string_view key, std::uint64_t hash) {
    // Keeps at least half of the slots empty, which also ends the probing here and in Find. The
    // table starts without slots; the first name asks for 4 and gets 16. With 8 names in 16 slots
    // the next call needs 18, so it asks for 36 and gets 64. The test comes before the search, so
    // a lookup of a known name can trigger it too.
    if ((count_ + 1) * 2 > slots_.size()) {
      Rehash(Capacity((count_ + 1) * 4));
    }
    // Linear probing: from the home slot on, wrapping round at the end by the mask, which needs a
    // power of two as the size. The first empty slot proves that the name is new. Slots are not
    // emptied again, so no gap can hide a name behind it.
    for (std::size_t at = Home(hash);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.length == kEmpty) {
        slot.tag = Tag(hash);
        if (key.size() <= kInline) {
          slot.length = static_cast<std::uint8_t>(key.size());
          std::copy(key.begin(), key.end(), slot.key);
        } else {
          slot.length = kLong;
          const auto index = static_cast<std::uint32_t>(long_keys_.size());
          // The four index bytes are copied into the character array, as it need not be aligned
          // for an integer. KeyOf reads them back the same way.
          std::memcpy(slot.key, &index, sizeof index);
          long_keys_.emplace_back(key);
        }
        ++count_;
        return slot.info;
      }
      if (Matches(slot, hash, key)) return slot.info;
    }
  }

  // Looks a name up without adding it, so a question about an unknown name leaves no trace in the
  // table.
  NameInfo* Find(std::string_view key) {
    if (slots_.empty()) return nullptr;
    const std::uint64_t hash = Hash(key);
    for (std::size_t at = Home(hash);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.length == kEmpty) return nullptr;
      if (Matches(slot, hash, key)) return &slot.info;
    }
  }

  /// Notes a file of the name; the first in byte order of names that fold alike wins.
  void SetFile(NameInfo& info, std::string_view file) {
    // `file` counts from 1, so that 0 can mean none. Example: "readme.txt" comes first and
    // "README.TXT" later; both fold to one name, and the second replaces the first, as 'R' sorts
    // before 'r'.
    if (info.file == 0) {
      files_.emplace_back(file);
      info.file = static_cast<std::uint32_t>(files_.size());
    } else if (file < files_[info.file - 1]) {
      files_[info.file - 1] = std::string(file);
    }
  }
  // Needs an `info` with a file: with 0 the index would wrap round and lie outside the vector.
  const std::string& FileOf(const NameInfo& info) const { return files_[info.file - 1]; }

  /// Calls visit(key, info) for every name.
  template <typename Visit>
  void ForEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.length != kEmpty) visit(KeyOf(slot), slot.info);
    }
  }

 private:
  // An 8.3 name fits in place; a slot is half a cache line.
  static constexpr std::size_t kInline = 12;
  // Both marks lie far above kInline, so neither can be taken for the length of a name held in
  // place.
  static constexpr std::uint8_t kLong = 0xFF;   // `key` holds the index of a long key
  static constexpr std::uint8_t kEmpty = 0xFE;  // no name in the slot

  struct Slot {
    NameInfo info;          // 16 bytes
    std::uint16_t tag = 0;  // bits of the hash that the home slot does not tell
    std::uint8_t length = kEmpty;
    char key[kInline] = {};
  };
  static_assert(sizeof(Slot) == 32);

  // The top 16 bits of the hash. Home uses the low ones, so names that meet in one slot mostly
  // still differ here, and the bytes need no comparison.
  static std::uint16_t Tag(std::uint64_t hash) { return static_cast<std::uint16_t>(hash >> 48); }

  static std::size_t Capacity(std::size_t at_least) {
    std::size_t n = 16;
    while (n < at_least) n *= 2;
    return n;
  }
  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>(hash) & (slots_.size() - 1);
  }
  std::string_view KeyOf(const Slot& slot) const {
    if (slot.length != kLong) return {slot.key, slot.length};
    std::uint32_t index;
    std::memcpy(&index, slot.key, sizeof index);
    return long_keys_[index];
  }
  bool Matches(const Slot& slot, std::uint64_t hash, std::string_view key) const {
    if (slot.tag != Tag(hash)) return false;
    if (slot.length != kLong)
      return slot.length == key.size() && std::string_view(slot.key, slot.length) == key;
    return KeyOf(slot) == key;
  }

  // Slots move as a whole, with what is known of the name. A long key keeps its index, as
  // long_keys_ is not touched. The old names are known to differ, so the first empty slot will do
  // without a comparison.
  void Rehash(std::size_t capacity) {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(capacity, Slot{});
    for (const Slot& slot : old) {
      if (slot.length == kEmpty) continue;
      std::size_t at = Home(Hash(KeyOf(slot)));
      while (slots_[at].length != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
  std::vector<std::string> long_keys_;
  std::vector<std::string> files_;
};

struct Catalogue {
  std::string path;
  std::string name;
  bool found = false;
};

// Finds a list by the catalogue rule (exact name first, else the first match in
// byte order) in a listing already read.
Catalogue FindIn(const std::string& dir, const std::vector<platform::DirectoryEntry>& entries,
                 std::string_view canonical) {
  // If only "files.bbs" and "Files.bbs" exist, the second is taken, as 'F' sorts before 'f',
  // whatever the order of the listing. When nothing matches, the path is made from the canonical
  // name and `found` stays false.
  Catalogue result;
  for (const platform::DirectoryEntry& entry : entries) {
    if (!EqualsFolded(entry.name, canonical)) continue;
    if (entry.name == canonical) {
      result.name = entry.name;
      result.found = true;
      break;
    }
    if (!result.found || entry.name < result.name) {
      result.name = entry.name;
      result.found = true;
    }
  }
  if (!result.found) result.name = std::string(canonical);
  result.path = platform::JoinPath(dir, result.name);
  return result;
}

// Opens a list to read it; nothing when it does not exist. Any other failure
// ends the check of the area.
std::optional<platform::File> OpenList(platform::FileSystem& fs, const std::string& path) {
  platform::OpenResult opened = fs.OpenForReading(path);
  if (opened.ok()) return std::move(opened.file);
  if (opened.error == ENOENT) return std::nullopt;
  throw platform::IoError("open", path, opened.error);
}

// Collects the findings of one area, keeping at most `listed` per text kind.
class Collector {
 public:
  Collector(AreaReport& report, std::size_t listed) : report_(report), listed_(listed) {}

  void Add(Finding finding) {
    const std::size_t k = KindIndex(finding.kind);
    ++report_.counts[k];
    if (GrowsWithTheList(finding.kind) && report_.counts[k] > listed_) return;
    report_.findings.push_back(std::move(finding));
  }
  // For a text fault: true when it is still to be listed (then Add it);
  // otherwise it is only counted, and nothing need be made of it.
  bool Listed(FindingKind kind) {
    if (report_.counts[KindIndex(kind)] < listed_) return true;
    ++report_.counts[KindIndex(kind)];
    return false;
  }
  // Whether no more of a text fault are listed; then Count(kind, n) counts n more.
  bool Full(FindingKind kind) const { return report_.counts[KindIndex(kind)] >= listed_; }
  void Count(FindingKind kind, std::uint64_t n) { report_.counts[KindIndex(kind)] += n; }

 private:
  AreaReport& report_;
  std::size_t listed_;
};

Finding Make(FindingKind kind, std::string list, std::string name = {}, std::uint64_t line = 0) {
  Finding f;
  f.kind = kind;
  f.list = std::move(list);
  f.name = std::move(name);
  f.line = line;
  // The kind gives the first answer. Callers set it to false where this one finding cannot be
  // mended.
  f.mendable = RepairFor(kind) != Repair::kNone;
  return f;
}

// Describes a continuation prefix in words, e.g. "31 blanks, then '|'".
std::string DescribePrefix(std::string_view prefix) {
  if (prefix.empty()) return "(none)";
  std::string words;
  std::size_t i = 0;
  while (i < prefix.size()) {
    const char c = prefix[i];
    std::size_t run = 1;
    while (i + run < prefix.size() && prefix[i + run] == c) ++run;
    if (!words.empty()) words += ", then ";
    if (c == ' ') {
      words += std::to_string(run) + (run == 1 ? " blank" : " blanks");
    } else if (c == '\t') {
      words += std::to_string(run) + (run == 1 ? " tab" : " tabs");
    } else {
      words += "'" + ShownText(prefix.substr(i, run)) + "'";
    }
    i += run;
  }
  return words;
}

// The prefix an indented line seems to carry: its blanks and tabs, and the
// character behind them when it is a mark rather than a letter or digit.
std::string_view SeemingPrefix(std::string_view line) {
  std::size_t n = 0;
  while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
  if (n < line.size()) {
    const unsigned char c = static_cast<unsigned char>(line[n]);
    const bool mark = c > 0x20 && c < 0x80 &&
                      !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
    if (mark) ++n;
  }
  return line.substr(0, n);
}

}  // namespace

// Judges by the first byte alone. ScanBbs uses it to tell entries from other lines, and
// ReportFiles to see whether a file's name could begin an entry line.
bool IsEntryStart(std::string_view head) {
  if (head.empty()) return false;
  switch (head[0]) {
    case ' ':
    case '\t':
    case ';':
    case '-':
    case '=':
    case '*':
    case '#':
    case '|':
    case catalog::kCtrlZ:
      return false;
    default:
      return true;
  }
}

// The name ends at the first blank or tab; a line with neither is a name as a whole. A file name
// that holds a blank is therefore cut to its first word, which is what spaced_starts_ is for.
std::string_view EntryName(std::string_view head) {
  std::size_t end = 0;
  while (end < head.size() && head[end] != ' ' && head[end] != '\t') ++end;
  return head.substr(0, end);
}

namespace {

// Lookups wait in a small queue, their slots fetched ahead, so that the
// memory latency of one overlaps the work on the lines before it.
template <typename Payload>
class LookupQueue {
 public:
  static constexpr std::size_t kDepth = 16;

  explicit LookupQueue(NameTable& table) : table_(table) {}

  /// Queues a lookup of the folded name; `done(info, payload)` runs for each in
  /// order when the queue is full or flushed.
  template <typename Done>
  void Push(std::string folded, Payload payload, Done&& done) {
    Item& item = items_[count_++];
    item.hash = NameTable::Hash(folded);
    item.folded = std::move(folded);
    item.payload = std::move(payload);
    table_.Prefetch(item.hash);
    if (count_ == kDepth) Flush(done);
  }
  template <typename Done>
  void Flush(Done&& done) {
    // Runs in the order of the pushes, so the earlier of two lines with one name counts as its
    // first entry. `done` may use `info` only during its call, as the next At can move the slots.
    // After the last Push the caller must flush, or up to 15 lookups are lost.
    for (std::size_t i = 0; i < count_; ++i) {
      done(table_.At(items_[i].folded, items_[i].hash), items_[i].payload);
    }
    count_ = 0;
  }

 private:
  struct Item {
    std::string folded;
    std::uint64_t hash = 0;
    Payload payload{};
  };
  NameTable& table_;
  std::array<Item, kDepth> items_;
  std::size_t count_ = 0;
};

// An entry line waiting for its name's lookup.
struct EntryLine {
  std::string token;  // the name as the line writes it
  std::uint64_t line = 0;
};

// Entry lines read before the directory's names are in: the name as each line
// writes it, the hash of its folded form and the line's number, in two flat
// arrays that hold at most about `bound` bytes.
class WaitingEntries {
 public:
  explicit WaitingEntries(std::size_t bound)
      : bound_(std::min<std::size_t>(bound, std::uint32_t{1} << 31)) {
    // Room that is only touched as it fills: no copy as the arrays grow.
    items_.reserve(bound_ / (sizeof(Item) + 12));
    tokens_.reserve(bound_ / 3);
  }

  /// Keeps an entry line's name; false, keeping nothing, when the bound is reached.
  bool Add(std::string_view token, std::uint64_t line) {
    const std::size_t cost = sizeof(Item) + token.size();
    if (used_ + cost > bound_) return false;
    used_ += cost;
    items_.push_back(Item{line, NameTable::Hash(Folded(token)),
                          static_cast<std::uint32_t>(tokens_.size()),
                          static_cast<std::uint32_t>(token.size())});
    tokens_.append(token);
    return true;
  }

  /// Looks up the names kept, in line order, calling done(info, token, line)
  /// for each; then lets their memory go.
  template <typename Done>
  void Judge(NameTable& table, Done&& done) {
    constexpr std::size_t kAhead = 8;  // slots fetched ahead of their lookup
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (i + kAhead < items_.size()) table.Prefetch(items_[i + kAhead].hash);
      const Item& item = items_[i];
      const std::string_view token(tokens_.data() + item.offset, item.size);
      done(table.At(Folded(token), item.hash), token, item.line);
    }
    items_ = {};
    tokens_ = {};
    used_ = 0;
  }

 private:
  struct Item {
    std::uint64_t line = 0;
    std::uint64_t hash = 0;
    std::uint32_t offset = 0;  // into tokens_
    std::uint32_t size = 0;
  };

  std::string_view Folded(std::string_view token) {
    folded_.assign(token);
    for (char& c : folded_) c = catalog::FoldByte(c);
    return folded_;
  }

  std::size_t bound_;
  std::size_t used_ = 0;
  std::vector<Item> items_;
  std::string tokens_;
  std::string folded_;
};

// What the directory's listing tells the check, made without a look at the
// report or at FILES.BBS, so that it can be made on another thread while the
// list is read.
struct Listing {
  std::vector<platform::DirectoryEntry> entries;
  Catalogue bbs;
  Catalogue rdc;
  std::vector<Finding> findings;  // links and stale temporaries, in the report's order
  std::uint64_t files = 0;
};

// Runs of a directory's entries, handed from the thread that reads them to
// the one that names them.
class RunQueue {
 public:
  void Push(std::vector<platform::DirectoryEntry>&& run) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      runs_.push_back(std::move(run));
    }
    ready_.notify_one();
  }
  /// The reader is done (or failed): no more runs come.
  void Close() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }
  /// Waits for the next run; nothing once every run was taken and no more come.
  std::optional<std::vector<platform::DirectoryEntry>> Pop() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !runs_.empty() || closed_; });
    if (runs_.empty()) return std::nullopt;
    std::vector<platform::DirectoryEntry> run = std::move(runs_.front());
    runs_.pop_front();
    return run;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::vector<platform::DirectoryEntry>> runs_;
  bool closed_ = false;
};

class AreaChecker {
 public:
  AreaChecker(platform::FileSystem& fs, const std::string& dir, const CheckOptions& options,
              AreaReport& report)
      : fs_(fs),
        dir_(dir),
        options_(options),
        report_(report),
        out_(report, options.listed_per_kind) {}

  void Run(NameTable* names_out) {
    if (std::optional<platform::File> bbs = OpenBesideListing()) {
      ScanBesideListing(*bbs);
    } else {
      TakeListing(ReadListing());
      if (std::optional<platform::File> file = OpenList(fs_, bbs_.path)) ScanBbs(*file);
    }
    ScanRdc();
    CheckLeftovers(entries_);
    ReportFiles();
    std::stable_sort(
        report_.findings.begin(), report_.findings.end(),
        [](const Finding& a, const Finding& b) { return KindIndex(a.kind) < KindIndex(b.kind); });
    if (names_out != nullptr) *names_out = std::move(names_);
  }

 private:
  // FILES.BBS by its exact name, which the catalogue rule takes first, where
  // the file layer may list the directory on another thread meanwhile; nothing
  // otherwise (and when it cannot be opened: the check then goes as it always
  // did, the listing first).
  std::optional<platform::File> OpenBesideListing() {
    if (!fs_.AllowsConcurrentQueries()) return std::nullopt;
    platform::OpenResult opened =
        fs_.OpenForReading(platform::JoinPath(dir_, std::string(catalog::kFilesBbs)));
    if (!opened.ok()) return std::nullopt;
    return std::move(opened.file);
  }

  // Reads FILES.BBS while another thread lists the directory. What the lines
  // tell is the same whichever is done first: the entry lines wait for the
  // names, and the findings of either kind keep their order.
  void ScanBesideListing(platform::File& file) {
    bbs_.name = std::string(catalog::kFilesBbs);
    bbs_.path = platform::JoinPath(dir_, bbs_.name);
    bbs_.found = true;
    std::future<Listing> listing;
    try {
      listing = std::async(std::launch::async, [this] { return ReadListingInRuns(); });
    } catch (const std::system_error&) {
      // No thread to be had: the listing first, as everywhere else.
      TakeListing(ReadListing());
      ScanBbs(file);
      return;
    }
    waiting_.emplace(options_.waiting_entry_bytes);
    listing_ = &listing;
    try {
      ScanBbs(file);
    } catch (...) {
      // As when the directory is read first, its failure is the one told;
      // either way the thread has ended when the check does.
      listing_ = nullptr;
      if (listing.valid()) listing.get();
      throw;
    }
  }

  // Waits for the listing on the other thread and takes it in; then the entry
  // lines that waited for it are judged.
  void TakeWaitingListing() {
    std::future<Listing>& listing = *listing_;
    listing_ = nullptr;
    TakeListing(listing.get());
    waiting_->Judge(names_, [this](NameInfo& info, std::string_view token, std::uint64_t line) {
      EntryNamed(info, token, line);
    });
    waiting_.reset();
  }

  Listing ReadListing() {
    Listing listing;
    int error = 0;
    listing.entries = fs_.ListEntries(dir_, &error);
    if (error != 0) throw platform::IoError("list", dir_, error);
    FindLists(listing);
    names_.Reserve(listing.entries.size());
    NameFiles(listing.entries, listing);
    return listing;
  }

  // On the thread beside the scan: a thread of its own reads the directory in
  // runs while this one names the files of the runs read so far.
  Listing ReadListingInRuns() {
    Listing listing;
    // A guess from the directory's size, so that the table seldom grows; not
    // more than a few MB of it, as a directory keeps the size it once had
    // when its files are gone (a larger area grows the table as it goes).
    if (std::optional<platform::FileStatus> st = fs_.Stat(dir_)) {
      const auto guess = static_cast<std::size_t>(std::min<std::uint64_t>(st->size / 32, 1 << 17));
      names_.Reserve(guess);
      listing.entries.reserve(guess);
    }
    RunQueue runs;
    std::future<int> reading;
    try {
      reading = std::async(std::launch::async, [this, &runs] { return ReadRuns(runs); });
    } catch (const std::system_error&) {
      return ReadListing();
    }
    while (std::optional<std::vector<platform::DirectoryEntry>> run = runs.Pop()) {
      NameFiles(*run, listing);
      listing.entries.insert(listing.entries.end(), std::make_move_iterator(run->begin()),
                             std::make_move_iterator(run->end()));
    }
    const int error = reading.get();
    if (error != 0) throw platform::IoError("list", dir_, error);
    names_.Fit();
    std::vector<Finding> named = std::move(listing.findings);
    FindLists(listing);
    listing.findings.insert(listing.findings.end(), std::make_move_iterator(named.begin()),
                            std::make_move_iterator(named.end()));
    return listing;
  }

  int ReadRuns(RunQueue& runs) {
    constexpr std::size_t kRun = 4096;
    int error = 0;
    try {
      error = fs_.ListEntriesInRuns(
          dir_, kRun,
          [&runs](std::vector<platform::DirectoryEntry>& run) { runs.Push(std::move(run)); });
    } catch (...) {
      runs.Close();
      throw;
    }
    runs.Close();
    return error;
  }

  // The lists by the catalogue rule, and those that are links no command
  // writes through.
  void FindLists(Listing& listing) {
    listing.bbs = FindIn(dir_, listing.entries, catalog::kFilesBbs);
    listing.rdc = FindIn(dir_, listing.entries, catalog::kFilesRdc);
    ListLinks(listing);
  }

  // Takes what the listing told into the report. The list's findings made
  // before name it as the listing does: on a file system that ignores case,
  // FILES.BBS opens files.bbs.
  void TakeListing(Listing listing) {
    if (listing.bbs.name != bbs_.name) {
      for (Finding& f : report_.findings) f.list = listing.bbs.name;
    }
    bbs_ = std::move(listing.bbs);
    rdc_ = std::move(listing.rdc);
    for (Finding& f : listing.findings) out_.Add(std::move(f));
    report_.files = listing.files;
    entries_ = std::move(listing.entries);
  }

  // A list that is a link no command writes through: out of the area, or to
  // another owner's file.
  void ListLinks(Listing& listing) {
    for (const Catalogue* list : {&listing.bbs, &listing.rdc}) {
      if (!list->found) continue;
      const auto entry =
          std::find_if(listing.entries.begin(), listing.entries.end(),
                       [list](const platform::DirectoryEntry& e) { return e.name == list->name; });
      if (entry == listing.entries.end() || !entry->is_link) continue;
      const catalog::ListLink link = catalog::CheckListLink(fs_, dir_, list->path);
      if (link != catalog::ListLink::kOutside && link != catalog::ListLink::kForeign) continue;
      Finding f = Make(FindingKind::kLink, list->name, ShownName(list->name));
      f.file = list->name;
      f.text = link == catalog::ListLink::kOutside
                   ? "a link out of the area: commands that would change it are refused"
                   : "a link to a file of another owner: commands that would change it are refused";
      listing.findings.push_back(std::move(f));
    }
  }

  // The files of the listing into the table of names.
  void NameFiles(const std::vector<platform::DirectoryEntry>& entries, Listing& listing) {
    LookupQueue<const std::string*> files(names_);
    auto set_file = [this](NameInfo& info, const std::string* name) {
      names_.SetFile(info, *name);
    };
    for (const platform::DirectoryEntry& entry : entries) {
      if (IsOwnTemporary(entry.name)) {
        // One that a running command holds is in use, not stale.
        if (!entry.is_directory && !fs_.InUse(platform::JoinPath(dir_, entry.name))) {
          Finding f = Make(FindingKind::kStaleTemporary, {}, ShownName(entry.name));
          f.file = entry.name;
          listing.findings.push_back(std::move(f));
        }
        continue;
      }
      if (entry.is_directory || IsAreaOwnName(entry.name)) continue;
      if (entry.is_link) {
        Finding f = Make(FindingKind::kLink, {}, ShownName(entry.name));
        f.file = entry.name;
        listing.findings.push_back(std::move(f));
      }
      ++listing.files;
      // The name as a line writes it: in code page 850, which an ASCII name is already.
      std::optional<std::string> converted;
      std::string_view cp850 = entry.name;
      if (!IsAscii(cp850)) {
        converted = platform::CatalogueName(entry.name);
        if (!converted) {
          // A character that code page 850 lacks: no line can name it.
          no_catalogue_name_.push_back(entry.name);
          continue;
        }
        cp850 = *converted;
      }
      if (cp850.size() > catalog::kKeySize) too_long_for_record_.push_back(entry.name);
      const std::size_t blank = FirstBlank(cp850);
      if (blank != std::string_view::npos && blank > 0)
        spaced_starts_.insert(catalog::FoldName(cp850.substr(0, blank)));
      files.Push(catalog::FoldName(cp850), &entry.name, set_file);
    }
    files.Flush(set_file);
  }

  void ScanBbs(platform::File& file) {
    report_.has_bbs = true;
    LineScanner scanner(file);
    const std::string& prefix = options_.prefix;
    bool in_entry = false;  // behind an entry or one of its continuation lines
    std::uint64_t number = 0;
    std::uint64_t unprefixed = 0;  // continuation lines without the configured prefix
    std::uint64_t first_unprefixed = 0;
    std::map<std::string, std::uint64_t, std::less<>> seeming;  // prefix -> lines
    while (scanner.NextLine()) {
      ++number;
      const std::string_view head = scanner.head();
      const std::string_view shown = head.substr(0, catalog::kShownColumns);
      if (in_entry && catalog::IsContinuationLine(head, prefix)) {
        if (!catalog::HasContinuationPrefix(head, prefix)) {
          ++unprefixed;
          if (first_unprefixed == 0) first_unprefixed = number;
          if (seeming.size() < 64 || seeming.count(SeemingPrefix(head)) != 0) {
            ++seeming[std::string(SeemingPrefix(head))];
          }
        }
      } else if (IsEntryStart(head)) {
        Entry(shown, number);
        in_entry = true;
      } else {
        in_entry = false;
      }
      TextFaults(scanner, shown, number);
    }
    if (listing_ != nullptr) TakeWaitingListing();
    entry_lines_.Flush(entry_done_);
    report_.lines = number;
    if (scanner.ended_at_ctrl_z() && scanner.bytes_after_ctrl_z() > 0) {
      Finding f = Make(FindingKind::kBytesAfterCtrlZ, bbs_.name, {}, number + 1);
      f.count = scanner.bytes_after_ctrl_z();
      f.text = std::to_string(f.count) + " bytes behind the Ctrl-Z at offset " +
               std::to_string(scanner.ctrl_z_offset()) + " are never read";
      out_.Add(std::move(f));
    }
    if (unprefixed > 0) {
      auto best =
          std::max_element(seeming.begin(), seeming.end(),
                           [](const auto& a, const auto& b) { return a.second < b.second; });
      Finding f = Make(FindingKind::kPrefixMismatch, bbs_.name, {}, first_unprefixed);
      f.count = unprefixed;
      f.text = "the area seems to use " + DescribePrefix(best->first) + " (" +
               std::to_string(best->second) + " lines); the configured prefix is " +
               DescribePrefix(prefix) + ": " + std::to_string(unprefixed) +
               " indented lines without it still belong to their entries, new ones get the "
               "configured prefix";
      out_.Add(std::move(f));
    }
    file.Close();
  }

  void Entry(std::string_view shown, std::uint64_t number) {
    ++report_.entries;
    const std::string_view token = EntryName(shown);
    const std::size_t end = token.size();
    if (listing_ != nullptr && !waiting_->Add(token, number)) TakeWaitingListing();
    if (listing_ == nullptr) {
      entry_lines_.Push(catalog::FoldName(token), EntryLine{std::string(token), number},
                        entry_done_);
    }
    if (end < 13) {
      std::size_t text = end;
      while (text < shown.size() && (shown[text] == ' ' || shown[text] == '\t')) ++text;
      if (text < shown.size() && text < 13 &&
          out_.Listed(FindingKind::kDescriptionBeforeColumn14)) {
        Finding f =
            Make(FindingKind::kDescriptionBeforeColumn14, bbs_.name, ShownText(token), number);
        f.count = text + 1;
        f.text = ShownText(shown);
        out_.Add(std::move(f));
      }
    }
  }

  // What an entry line's name tells once it is looked up.
  void EntryNamed(NameInfo& info, std::string_view token, std::uint64_t line) {
    if (info.first_entry != 0) {
      Finding f = Make(FindingKind::kDuplicateEntry, bbs_.name, ShownText(token), line);
      f.first_line = info.first_entry;
      out_.Add(std::move(f));
    } else {
      info.first_entry = line;
      if (info.file == 0) {
        Finding f = Make(FindingKind::kEntryWithoutFile, bbs_.name, ShownText(token), line);
        if (spaced_starts_.count(catalog::FoldName(token)) != 0) {
          f.mendable = false;
          f.text = "may be the entry of a file whose name holds a blank; kept";
        }
        out_.Add(std::move(f));
      }
    }
  }

  void TextFaults(const LineScanner& scanner, std::string_view shown, std::uint64_t number) {
    if (scanner.length() > catalog::kShownColumns && out_.Listed(FindingKind::kLineTooLong)) {
      Finding f = Make(FindingKind::kLineTooLong, bbs_.name, {}, number);
      f.count = scanner.length();
      f.text = ShownText(shown);
      out_.Add(std::move(f));
    }
    const bool empty_file = number == 1 && scanner.next() == 0;
    if (scanner.end() != LineEnd::kCrLf && !empty_file &&
        out_.Listed(FindingKind::kLineWithoutCrLf)) {
      Finding f = Make(FindingKind::kLineWithoutCrLf, bbs_.name, {}, number);
      switch (scanner.end()) {
        case LineEnd::kLf:
          f.text = "ends in LF";
          break;
        case LineEnd::kCr:
          f.text = "ends in CR";
          break;
        case LineEnd::kCtrlZ:
          f.text = "ends at the Ctrl-Z";
          break;
        default:
          f.text = "ends without a line end";
          break;
      }
      out_.Add(std::move(f));
    }
    if (!MayHoldOddBytes(shown)) return;
    TextOddities odd = FindOddities(shown);
    if (odd.utf8_sequences > 0 && out_.Listed(FindingKind::kUtf8Text)) {
      Finding f = Make(FindingKind::kUtf8Text, bbs_.name, {}, number);
      f.count = odd.utf8_sequences;
      f.text = ShownText(shown);
      out_.Add(std::move(f));
    }
    if (odd.control_characters > 0 && out_.Listed(FindingKind::kControlCharacters)) {
      Finding f = Make(FindingKind::kControlCharacters, bbs_.name, {}, number);
      f.count = odd.control_characters;
      f.text = ShownText(shown);
      out_.Add(std::move(f));
    }
  }

  void ScanRdc() {
    std::optional<platform::File> file = OpenList(fs_, rdc_.path);
    if (!file) return;
    report_.has_rdc = true;
    platform::BufferedReader reader(*file);
    char partial[catalog::kRecordSize];
    std::size_t have = 0;
    while (reader.Fill()) {
      const char* data = reader.data();
      std::size_t size = reader.available();
      if (have > 0) {
        // A record split between two reads.
        const std::size_t take = std::min(size, catalog::kRecordSize - have);
        std::copy_n(data, take, partial + have);
        have += take;
        data += take;
        size -= take;
        if (have == catalog::kRecordSize) {
          Record(partial);
          have = 0;
        }
      }
      const std::size_t whole = size / catalog::kRecordSize * catalog::kRecordSize;
      for (std::size_t at = 0; at < whole;) {
        if (records_ > 0 && out_.Full(FindingKind::kDuplicateRecord)) {
          // Records of the key before, no more of them listed: only counted.
          std::size_t run = 0;
          while (at < whole && std::memcmp(data + at, last_key_, catalog::kKeySize) == 0) {
            ++run;
            at += catalog::kRecordSize;
          }
          records_ += run;
          out_.Count(FindingKind::kDuplicateRecord, run);
          if (at == whole) break;
        }
        Record(data + at);
        at += catalog::kRecordSize;
      }
      std::copy_n(data + whole, size - whole, partial + have);
      have += size - whole;
      reader.Consume(reader.available());
    }
    report_.records = records_;
    if (have > 0) {
      Finding f = Make(FindingKind::kRecordFragment, rdc_.name, {}, records_ + 1);
      f.count = have;
      f.text = std::to_string(have) + " bytes behind record " + std::to_string(records_);
      out_.Add(std::move(f));
    }
    file->Close();
    for (const std::string& name : too_long_for_record_) {
      out_.Add(Make(FindingKind::kNameTooLongForRecord, {}, ShownName(name)));
    }
  }

  // One record of FILES.RDC. The keys seen are kept once each, so that a list
  // of many records of few names costs no more memory than the names; a record
  // of the key before it (a list of one name, say) needs no lookup at all.
  void Record(const char* record) {
    const std::uint64_t number = ++records_;
    const std::string_view key(record, catalog::kKeySize);
    std::uint64_t first = 0;
    if (records_ > 1 && key == std::string_view(last_key_, catalog::kKeySize)) {
      first = last_first_;
    } else {
      auto [it, inserted] = keys_.try_emplace(std::string(key), number);
      std::copy_n(record, catalog::kKeySize, last_key_);
      last_first_ = it->second;
      if (inserted) {
        if (!RecordHasFile(it->first)) {
          out_.Add(Make(FindingKind::kRecordWithoutFile, rdc_.name, ShownKey(key), number));
        }
        return;
      }
      first = it->second;
    }
    if (!out_.Listed(FindingKind::kDuplicateRecord)) return;
    Finding f = Make(FindingKind::kDuplicateRecord, rdc_.name, ShownKey(key), number);
    f.first_line = first;
    out_.Add(std::move(f));
  }

  static std::string ShownKey(std::string_view key) {
    return ShownText(key.substr(0, key.find('\0')));
  }

  // Whether a record key names a file of the area; notes the record for it.
  bool RecordHasFile(const std::string& key) {
    // Keys hold folded names: a to z never occur in a key a file would have.
    std::string name = key.substr(0, key.find('\0'));
    // The name must fill the key from its start, with nothing but zero bytes behind it. "A.ZIP", a
    // zero byte and then "X" names no file, even if A.ZIP exists.
    if (name.empty() || key.find_first_not_of('\0', name.size()) != std::string::npos) return false;
    if (catalog::FoldName(name) != name) return false;
    NameInfo* info = names_.Find(name);
    // The table also holds names that came from entry lines alone. Those have no file, so being
    // found is not enough.
    if (info == nullptr || info->file == 0) return false;
    info->has_record = true;
    return true;
  }

  void CheckLeftovers(const std::vector<platform::DirectoryEntry>& entries) {
    for (const platform::DirectoryEntry& entry : entries) {
      if (entry.is_directory) continue;
      const bool bbs = EqualsFolded(entry.name, catalog::kFilesNewBbs);
      const bool rdc = EqualsFolded(entry.name, catalog::kFilesNewRdc);
      if (!bbs && !rdc) continue;
      const Catalogue& catalogue = bbs ? bbs_ : rdc_;
      const std::string path = platform::JoinPath(dir_, entry.name);
      LeftoverComparison cmp =
          CompareLeftover(fs_, path, catalogue.path, bbs ? ListUnit::kLines : ListUnit::kRecords);
      Finding f = Make(FindingKind::kLeftoverList, entry.name, ShownName(entry.name));
      f.file = entry.name;
      f.count = cmp.only_in_leftover;
      for (const std::string& sample : cmp.samples)
        f.samples.push_back(bbs ? ShownText(sample) : sample);
      f.mendable = !entry.is_link && (cmp.leftover_units == 0 || cmp.Recoverable());
      const std::string unit = bbs ? " lines" : " records";
      if (entry.is_link) {
        f.text = "a link, no leftover of a rewrite; compare it by hand";
      } else if (cmp.leftover_units == 0) {
        f.text = "empty; nothing is lost by removing it";
      } else if (cmp.Recoverable()) {
        f.text = "holds every" + unit.substr(0, unit.size() - 1) + " of " + catalogue.name +
                 " and " + std::to_string(cmp.only_in_leftover) +
                 " more: the list was cut while it was rewritten";
      } else {
        f.text = std::to_string(cmp.only_in_leftover) + unit + " only in the leftover, " +
                 std::to_string(cmp.only_in_catalogue) + unit + " only in " + catalogue.name;
      }
      out_.Add(std::move(f));
    }
  }

  void ReportFiles() {
    std::vector<std::string> without_entry;
    names_.ForEach([&](std::string_view, const NameInfo& info) {
      if (info.file != 0 && info.first_entry == 0) without_entry.push_back(names_.FileOf(info));
    });
    for (const std::string& name : no_catalogue_name_) without_entry.push_back(name);
    std::sort(without_entry.begin(), without_entry.end());
    for (const std::string& name : without_entry) {
      Finding f = Make(FindingKind::kFileWithoutEntry, bbs_.name, ShownName(name));
      f.file = name;
      std::optional<std::string> cp850 = platform::CatalogueName(name);
      f.mendable =
          cp850 && cp850->find_first_of(" \t") == std::string::npos && IsEntryStart(*cp850);
      if (!f.mendable) f.text = "its name cannot stand in an entry line";
      out_.Add(std::move(f));
    }
  }

  platform::FileSystem& fs_;
  const std::string& dir_;
  const CheckOptions& options_;
  AreaReport& report_;
  Collector out_;
  Catalogue bbs_;
  Catalogue rdc_;
  NameTable names_;
  LookupQueue<EntryLine> entry_lines_{names_};
  std::function<void(NameInfo&, const EntryLine&)> entry_done_ =
      [this](NameInfo& info, const EntryLine& entry) { EntryNamed(info, entry.token, entry.line); };
  // While the directory is listed beside the scan of FILES.BBS: its result,
  // and the entry lines that wait for it.
  std::future<Listing>* listing_ = nullptr;
  std::optional<WaitingEntries> waiting_;
  std::vector<platform::DirectoryEntry> entries_;
  std::vector<std::string> no_catalogue_name_;
  std::vector<std::string> too_long_for_record_;
  std::unordered_set<std::string> spaced_starts_;        // first words of names with a blank
  std::unordered_map<std::string, std::uint64_t> keys_;  // record key -> its first record
  std::uint64_t records_ = 0;
  char last_key_[catalog::kKeySize] = {};
  std::uint64_t last_first_ = 0;  // the first record of last_key_
};

}  // namespace

const char* FindingKey(FindingKind kind) {
  switch (kind) {
    case FindingKind::kFileWithoutEntry:
      return "file-without-entry";
    case FindingKind::kEntryWithoutFile:
      return "entry-without-file";
    case FindingKind::kDuplicateEntry:
      return "duplicate-entry";
    case FindingKind::kRecordWithoutFile:
      return "record-without-file";
    case FindingKind::kDuplicateRecord:
      return "duplicate-record";
    case FindingKind::kRecordFragment:
      return "record-fragment";
    case FindingKind::kNameTooLongForRecord:
      return "name-too-long-for-record";
    case FindingKind::kStaleTemporary:
      return "stale-temporary";
    case FindingKind::kLeftoverList:
      return "leftover-list";
    case FindingKind::kPrefixMismatch:
      return "prefix-mismatch";
    case FindingKind::kDescriptionBeforeColumn14:
      return "description-before-column-14";
    case FindingKind::kLineTooLong:
      return "line-too-long";
    case FindingKind::kLineWithoutCrLf:
      return "line-without-crlf";
    case FindingKind::kBytesAfterCtrlZ:
      return "bytes-after-ctrl-z";
    case FindingKind::kUtf8Text:
      return "utf8-text";
    case FindingKind::kControlCharacters:
      return "control-characters";
    case FindingKind::kSameFileInAreas:
      return "same-file-in-areas";
    case FindingKind::kBrokenArchive:
      return "broken-archive";
    case FindingKind::kNoArchiveReader:
      return "no-archive-reader";
    case FindingKind::kLink:
      return "link";
  }
  return "?";
}

const char* FindingTitle(FindingKind kind) {
  switch (kind) {
    case FindingKind::kFileWithoutEntry:
      return "Files without an entry in FILES.BBS";
    case FindingKind::kEntryWithoutFile:
      return "Entries without a file";
    case FindingKind::kDuplicateEntry:
      return "Names entered twice";
    case FindingKind::kRecordWithoutFile:
      return "Records without a file";
    case FindingKind::kDuplicateRecord:
      return "Record keys found twice";
    case FindingKind::kRecordFragment:
      return "Fragment behind the last record";
    case FindingKind::kNameTooLongForRecord:
      return "Names that cannot have a record (13 characters or more)";
    case FindingKind::kStaleTemporary:
      return "Stale temporary files of Dorventa (safe to remove)";
    case FindingKind::kLeftoverList:
      return "Leftover temporary lists";
    case FindingKind::kPrefixMismatch:
      return "Continuation lines that miss the configured prefix";
    case FindingKind::kDescriptionBeforeColumn14:
      return "Descriptions that start before column 14 (shown cut)";
    case FindingKind::kLineTooLong:
      return "Lines longer than 255 bytes";
    case FindingKind::kLineWithoutCrLf:
      return "Lines without CR LF";
    case FindingKind::kBytesAfterCtrlZ:
      return "Bytes behind the text-ending Ctrl-Z";
    case FindingKind::kUtf8Text:
      return "Text that looks like UTF-8";
    case FindingKind::kControlCharacters:
      return "Control characters other than tab";
    case FindingKind::kSameFileInAreas:
      return "The same file in more than one area";
    case FindingKind::kBrokenArchive:
      return "Archives that could not be read";
    case FindingKind::kNoArchiveReader:
      return "Archives without a reader";
    case FindingKind::kLink:
      return "Links: downloads copy and move refuse, lists no command writes through";
  }
  return "?";
}

Repair RepairFor(FindingKind kind) {
  switch (kind) {
    case FindingKind::kFileWithoutEntry:
      return Repair::kAddMissing;
    case FindingKind::kEntryWithoutFile:
    case FindingKind::kRecordWithoutFile:
      return Repair::kRemoveOrphans;
    case FindingKind::kStaleTemporary:
    case FindingKind::kLeftoverList:
      return Repair::kRecoverTemp;
    default:
      return Repair::kNone;
  }
}

const char* RepairOption(Repair repair) {
  switch (repair) {
    case Repair::kAddMissing:
      return "--add-missing";
    case Repair::kRemoveOrphans:
      return "--remove-orphans";
    case Repair::kRecoverTemp:
      return "--recover-temp";
    case Repair::kNone:
      break;
  }
  return "";
}

std::uint64_t AreaReport::total() const {
  std::uint64_t sum = 0;
  for (std::uint64_t c : counts) sum += c;
  return sum;
}

std::uint64_t AreaReport::Mendable(Repair repair) const {
  // Counts the kept findings, which is exact: none of the kinds with a repair is a text fault, so
  // the Collector drops none of them.
  std::uint64_t n = 0;
  for (const Finding& f : findings) {
    if (f.mendable && RepairFor(f.kind) == repair) ++n;
  }
  return n;
}

std::uint64_t CheckReport::total() const {
  std::uint64_t sum = across.size();
  for (const AreaReport& area : areas) sum += area.total();
  return sum;
}

bool IsOwnList(std::string_view name) {
  for (std::string_view list : kOwnLists) {
    if (EqualsFolded(name, list)) return true;
  }
  return false;
}

bool IsOwnTemporary(std::string_view name) {
  return catalog::IsOwnHiddenName(name);
}

bool IsListBackup(std::string_view name) {
  for (std::string_view list : kOwnLists) {
    // At least one character must follow the dot: "FILES.BBS.1" and "files.bbs.bak" are backups,
    // while "FILES.BBS." is not.
    if (name.size() > list.size() + 1 && EqualsFolded(name.substr(0, list.size()), list) &&
        name[list.size()] == '.') {
      return true;
    }
  }
  return false;
}

bool IsAreaOwnName(std::string_view name) {
  if (name.empty()) return false;
  if (name[0] == '.') return true;
  // The names of the own lists, and so of their backups, all begin with an F.
  return catalog::FoldByte(name[0]) == 'F' && (IsOwnList(name) || IsListBackup(name));
}

AreaReport CheckArea(platform::FileSystem& fs, const std::string& dir,
                     const CheckOptions& options) {
  AreaReport report;
  report.dir = dir;
  AreaChecker(fs, dir, options, report).Run(nullptr);
  return report;
}

CheckReport CheckAreas(platform::FileSystem& fs, const std::vector<std::string>& dirs,
                       const CheckOptions& options) {
  CheckReport report;
  std::vector<NameTable> names(dirs.size());
  for (std::size_t i = 0; i < dirs.size(); ++i) {
    AreaReport& area = report.areas.emplace_back();
    area.dir = dirs[i];
    // Read under a board's shared locks: never half of its update. A list
    // that stays locked is read all the same, as a check changes nothing.
    const catalog::AreaLocks locks = catalog::LockAreaCatalogues(fs, dirs[i], false);
    AreaChecker(fs, dirs[i], options, area).Run(&names[i]);
  }
  if (dirs.size() < 2) return report;
  // Names that stand in more than one area, in name order.
  std::map<std::string, std::vector<std::size_t>> shared;
  for (std::size_t i = 0; i < names.size(); ++i) {
    names[i].ForEach([&](std::string_view folded, const NameInfo& info) {
      // Names known only from an entry line do not count as present, neither here nor in the other
      // areas.
      if (info.file == 0) return;
      bool elsewhere = false;
      for (std::size_t j = 0; j < names.size() && !elsewhere; ++j) {
        if (j == i) continue;
        const NameInfo* there = names[j].Find(folded);
        elsewhere = there != nullptr && there->file != 0;
      }
      // Each area adds its own index when its turn comes, so `where` holds the areas in rising
      // order, each once.
      if (elsewhere) shared[std::string(folded)].push_back(i);
    });
  }
  for (const auto& [folded, where] : shared) {
    // Grouped by size: the same name with another size is another file.
    std::map<std::uint64_t, std::vector<Presence>> by_size;
    for (std::size_t i : where) {
      // Find cannot give null here: an index is in `where` because its table holds this name with
      // a file.
      const NameInfo& info = *names[i].Find(folded);
      const std::string& file = names[i].FileOf(info);
      const std::string path = platform::JoinPath(dirs[i], file);
      int error = 0;
      std::optional<platform::FileStatus> st = fs.Stat(path, &error);
      if (!st) {
        if (error == ENOENT) continue;  // gone since the listing
        throw platform::IoError("stat", path, error);
      }
      by_size[st->size].push_back(
          Presence{dirs[i], ShownName(file), st->size, info.first_entry != 0, info.has_record});
    }
    for (auto& [size, presences] : by_size) {
      // With sizes 100, 100 and 250 in three areas, one finding lists the two of 100 and the third
      // is left out.
      if (presences.size() < 2) continue;
      Finding f;
      f.kind = FindingKind::kSameFileInAreas;
      f.name = presences.front().name;
      f.file = names[where.front()].FileOf(*names[where.front()].Find(folded));
      f.count = size;
      f.areas = std::move(presences);
      report.across.push_back(std::move(f));
    }
  }
  return report;
}

std::unordered_set<std::string> FoldedFileNames(platform::FileSystem& fs, const std::string& dir) {
  int error = 0;
  std::vector<platform::DirectoryEntry> entries = fs.ListEntries(dir, &error);
  if (error != 0) throw platform::IoError("list", dir, error);
  std::unordered_set<std::string> names;
  for (const platform::DirectoryEntry& entry : entries) {
    // Chooses files by the same rules as TakeListing, so both agree on what counts as a file of
    // the area. A name that code page 850 cannot hold is left out.
    if (entry.is_directory || IsOwnTemporary(entry.name) || IsAreaOwnName(entry.name)) continue;
    if (std::optional<std::string> cp850 = platform::CatalogueName(entry.name)) {
      names.insert(catalog::FoldName(*cp850));
    }
  }
  return names;
}

std::unordered_set<std::string> SpacedNameStarts(
    const std::unordered_set<std::string>& folded_names) {
  std::unordered_set<std::string> starts;
  for (const std::string& name : folded_names) {
    const std::size_t blank = name.find_first_of(" \t");
    if (blank != std::string::npos && blank > 0) starts.insert(name.substr(0, blank));
  }
  return starts;
}

std::string ShownText(std::string_view cp850) {
  return VisibleControls(platform::Cp850ToUtf8(cp850));
}

std::string ShownName(std::string_view file_name) {
  // A name that is valid UTF-8 is shown as it is; any other is read as code page 850. In both
  // cases control characters are made visible, so that a name cannot upset the output.
  if (platform::IsValidUtf8(file_name)) return VisibleControls(std::string(file_name));
  return ShownText(file_name);
}

}  // namespace dorventa::check

#include "check/repair.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <limits>
#include <optional>

#include "catalog/bbs_reader.h"
#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/locks.h"
#include "catalog/name_test.h"
#include "catalog/replace.h"
#include "check/line_scanner.h"
#include "check/list_compare.h"
#include "check/repair_journal.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "platform/progress.h"

namespace dorventa::check {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// A run of bytes of a list, [begin, end).
struct Range {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

void AddRange(std::vector<Range>& ranges, std::uint64_t begin, std::uint64_t end) {
  if (!ranges.empty() && ranges.back().end == begin) {
    ranges.back().end = end;
  } else {
    ranges.push_back({begin, end});
  }
}

// Streams the file from its start to `out`: the bytes inside the ranges when
// `inside` is true, else the bytes outside them.
void StreamRanges(platform::File& source, const std::vector<Range>& ranges, bool inside,
                  platform::BufferedWriter& out) {
  source.SeekTo(0);
  platform::BufferedReader reader(source);
  std::uint64_t pos = 0;
  std::size_t next = 0;
  while (reader.Fill()) {
    const char* data = reader.data();
    const std::size_t n = reader.available();
    std::size_t i = 0;
    while (i < n) {
      const std::uint64_t at = pos + i;
      while (next < ranges.size() && ranges[next].end <= at) ++next;
      const bool in = next < ranges.size() && ranges[next].begin <= at;
      const std::uint64_t boundary = next < ranges.size()
                                         ? (in ? ranges[next].end : ranges[next].begin)
                                         : std::numeric_limits<std::uint64_t>::max();
      const std::size_t len =
          static_cast<std::size_t>(std::min<std::uint64_t>(n - i, boundary - at));
      if (in == inside) out.Write({data + i, len});
      i += len;
    }
    pos += n;
    reader.Consume(n);
  }
}

// Why a list of `dir` cannot be changed, or nothing when it can (a missing
// list is created).
std::optional<std::string> Unchangeable(platform::FileSystem& fs, const std::string& dir,
                                        const std::string& path) {
  int error = 0;
  std::optional<platform::FileStatus> st = fs.Stat(path, &error);
  if (!st) {
    if (error == ENOENT) return std::nullopt;
    return platform::ErrorText(error);
  }
  if (st->is_directory) return std::string("it is a directory");
  if (!st->is_regular) return std::string("it is not a regular file");
  if (st->read_only) return std::string("it is read-only");
  switch (catalog::CheckListLink(fs, dir, path)) {
    case catalog::ListLink::kOutside:
      return std::string("it is a link out of the area");
    case catalog::ListLink::kForeign:
      return std::string("it is a link to a file of another owner");
    case catalog::ListLink::kNone:
    case catalog::ListLink::kInArea:
      break;
  }
  return std::nullopt;
}

std::string Count(std::uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Creates "<list>.<tag>-<stamp>" beside the list, exclusively; a second one of
// the same second gets "-2" and so on.
platform::File CreateBackup(platform::FileSystem& fs, const std::string& dir,
                            const std::string& list, std::string_view tag,
                            const std::string& stamp) {
  const std::string base = list + "." + std::string(tag) + "-" + stamp;
  std::string path = platform::JoinPath(dir, base);
  for (int n = 2;; ++n) {
    platform::OpenResult created = fs.CreateExclusive(path);
    if (created.ok()) return std::move(created.file);
    if (created.error != EEXIST || n > 99)
      throw platform::IoError(platform::ErrorKind::kCreate, "create", path, created.error);
    path = platform::JoinPath(dir, base + "-" + std::to_string(n));
  }
}

// Removes `ranges` from a list atomically; the removed bytes go to a dated
// backup first. Returns the backup's name.
std::string RemoveRanges(platform::FileSystem& fs, const std::string& dir,
                         const std::string& list_path, std::string_view in_place_temporary,
                         const std::vector<Range>& ranges, const std::string& stamp) {
  platform::OpenResult opened = fs.OpenForReading(list_path);
  if (!opened.ok()) throw platform::IoError("open", list_path, opened.error);
  platform::File source = std::move(opened.file);
  // The change is made to the list as it is now; what a board appends
  // meanwhile is carried over behind it.
  const std::uint64_t basis = source.Size();
  source.LimitReads(basis);
  platform::File backup = CreateBackup(fs, dir, BaseName(list_path), "removed", stamp);
  const std::string backup_path = backup.path();
  bool replaced = false;
  try {
    platform::BufferedWriter kept(backup);
    StreamRanges(source, ranges, true, kept);
    kept.Flush();
    backup.Sync();
    backup.Close();
    fs.SyncDirectory(dir);
    catalog::ReplaceCatalogue(
        fs, dir, list_path, in_place_temporary,
        [&](platform::BufferedWriter& out) {
          StreamRanges(source, ranges, false, out);
          return true;
        },
        &replaced, basis);
  } catch (...) {
    // The list is as it was: the backup would only be a second copy.
    if (!replaced) fs.TryRemove(backup_path);
    throw;
  }
  source.Close();
  return BaseName(backup_path);
}

struct ListPaths {
  catalog::CataloguePath bbs;
  catalog::CataloguePath rdc;
};

class AreaRepair {
 public:
  AreaRepair(platform::FileSystem& fs, const std::string& dir, const RepairRequest& request,
             RepairOutcome& outcome, RepairJournal& journal)
      : fs_(fs), dir_(dir), request_(request), outcome_(outcome), journal_(journal) {}

  void Run() {
    if (request_.recover_temp) RecoverTemp();
    if (request_.remove_orphans) RemoveOrphans();
    if (request_.add_missing) AddMissing();
  }

 private:
  catalog::CataloguePath Find(std::string_view canonical) {
    catalog::CataloguePath path = catalog::FindCatalogue(fs_, dir_, canonical);
    if (path.search_error != 0) throw platform::IoError("list", dir_, path.search_error);
    return path;
  }

  // A leftover temporary list with content beside a list may be the only
  // whole copy of it, as for every other command: no repair changes the list
  // then. Run first in the same call, the recovery takes the leftover's place
  // where it can. Why the list stays as it is, or nothing.
  std::optional<std::string> LeftoverBeside(std::string_view canonical) {
    const std::string_view temporary =
        canonical == catalog::kFilesBbs ? catalog::kFilesNewBbs : catalog::kFilesNewRdc;
    const catalog::CataloguePath leftover = Find(temporary);
    if (!leftover.found) return std::nullopt;
    std::optional<platform::FileStatus> status = fs_.LinkStatus(leftover.path);
    if (!status || (status->is_regular && !status->is_link && status->size == 0))
      return std::nullopt;
    std::string why = BaseName(leftover.path) + " lies beside " + std::string(canonical) +
                      " and may be its only whole copy";
    why += request_.recover_temp ? " (not recovered, see above); compare the two by hand"
                                 : "; run --recover-temp first (in the same call, or alone)";
    return why;
  }

  AreaReport Analyse() {
    CheckOptions options;
    options.prefix = request_.prefix;
    options.listed_per_kind = 0;
    return CheckArea(fs_, dir_, options);
  }

  void RecoverTemp() {
    AreaReport report = Analyse();
    for (const Finding& f : report.findings) {
      if (f.kind == FindingKind::kStaleTemporary) {
        const std::string path = platform::JoinPath(dir_, f.file);
        // A command may have taken it up since the check: then it is in use.
        if (fs_.InUse(path)) continue;
        outcome_.done.push_back("removed the stale temporary file " + f.name + "; it is kept as " +
                                KeepRemoved(path, f.file));
      } else if (f.kind == FindingKind::kLeftoverList) {
        RecoverLeftover(f);
      }
    }
    fs_.SyncDirectory(dir_);
  }

  // Takes a stale file of ours out of the way into a dated backup beside the
  // lists, as the other repairs keep what they remove: renamed, so that even a
  // large copy costs nothing. The backup's name begins with the list's name,
  // so it is no download. Returns the backup's name.
  std::string KeepRemoved(const std::string& path, const std::string& name) {
    const std::string list(name.find(catalog::kFilesRdc) != std::string::npos ? catalog::kFilesRdc
                                                                              : catalog::kFilesBbs);
    return BaseName(StepAside(path, list, "removed", request_.stamp + "." + name.substr(1)));
  }

  void RecoverLeftover(const Finding& f) {
    const bool bbs = catalog::FoldName(f.file) == catalog::kFilesNewBbs;
    const std::string leftover = platform::JoinPath(dir_, f.file);
    const catalog::CataloguePath catalogue = Find(bbs ? catalog::kFilesBbs : catalog::kFilesRdc);
    const std::string catalogue_name = BaseName(catalogue.path);
    // A link is no leftover of a rewrite: whoever writes the area may have made
    // it to bring another file's content into the list.
    std::optional<platform::FileStatus> entry = fs_.LinkStatus(leftover);
    if (entry && entry->is_link) {
      outcome_.refused.push_back(f.name + " not recovered: it is a link; compare it with " +
                                 catalogue_name + " by hand");
      return;
    }
    LeftoverComparison cmp = CompareLeftover(fs_, leftover, catalogue.path,
                                             bbs ? ListUnit::kLines : ListUnit::kRecords, 0);
    if (cmp.leftover_units == 0) {
      fs_.Remove(leftover);
      outcome_.done.push_back("removed the empty leftover " + f.name);
      return;
    }
    if (!cmp.Recoverable()) {
      outcome_.refused.push_back(
          f.name + " not recovered: it lacks " +
          Count(cmp.only_in_catalogue, bbs ? "line" : "record", bbs ? "lines" : "records") +
          " of " + catalogue_name + "; compare the two by hand");
      return;
    }
    if (std::optional<std::string> why = Unchangeable(fs_, dir_, catalogue.path)) {
      outcome_.refused.push_back(f.name + " not recovered: " + catalogue_name +
                                 " cannot be replaced: " + *why);
      return;
    }
    journal_.Changing(bbs ? catalog::kFilesBbs : catalog::kFilesRdc, catalogue.path);
    // The leftover steps aside under a backup name first, so that it is never
    // in the way of the rewrite and stays whole whatever happens.
    const std::string kept_path = StepAside(leftover, f.file, "kept", request_.stamp);
    bool replaced = false;
    try {
      platform::OpenResult opened = fs_.OpenForReadingNoFollow(kept_path);
      if (!opened.ok()) throw platform::IoError("open", kept_path, opened.error);
      platform::File source = std::move(opened.file);
      catalog::ReplaceCatalogue(
          fs_, dir_, catalogue.path, bbs ? catalog::kFilesNewBbs : catalog::kFilesNewRdc,
          [&](platform::BufferedWriter& out) {
            platform::CopyRest(source, out);
            return true;
          },
          &replaced);
    } catch (...) {
      if (!replaced) fs_.Rename(kept_path, leftover);
      throw;
    }
    outcome_.done.push_back(
        "recovered " + catalogue_name + " from " + f.name + " (" +
        Count(cmp.only_in_leftover, bbs ? "line" : "record", bbs ? "lines" : "records") +
        " more); the leftover is kept as " + BaseName(kept_path));
  }

  void RemoveOrphans() {
    const std::unordered_set<std::string> files = FoldedFileNames(fs_, dir_);
    RemoveOrphanEntries(files);
    RemoveOrphanRecords(files);
  }

  // A line or record that names no file of the directory as it was listed.
  struct Orphan {
    std::string folded;  // the name it names, folded
    Range range;
    bool starts_entry;        // an entry's first line (or a record)
    bool nameless;            // names no file at all: no listing can find one
    std::uint64_t lines = 1;  // of FILES.BBS: the entry's line and its continuation lines
  };

  // The orphans whose file is still missing now that the list has been read:
  // an upload puts the file in place before it appends its entry, so a file
  // that came after the directory was first listed is found by a second look.
  std::vector<Orphan> StillWithoutFile(std::vector<Orphan> orphans, bool spaced) {
    if (orphans.empty()) return orphans;
    const std::unordered_set<std::string> now = FoldedFileNames(fs_, dir_);
    const std::unordered_set<std::string> spaced_now =
        spaced ? SpacedNameStarts(now) : std::unordered_set<std::string>{};
    std::erase_if(orphans, [&](const Orphan& orphan) {
      return !orphan.nameless &&
             (now.count(orphan.folded) != 0 || spaced_now.count(orphan.folded) != 0);
    });
    return orphans;
  }

  void RemoveOrphanEntries(const std::unordered_set<std::string>& files) {
    const catalog::CataloguePath bbs = Find(catalog::kFilesBbs);
    if (!bbs.found) return;
    const std::unordered_set<std::string> spaced_starts = SpacedNameStarts(files);
    std::vector<Orphan> orphans;
    {
      platform::OpenResult opened = fs_.OpenForReading(bbs.path);
      if (!opened.ok()) throw platform::IoError("open", bbs.path, opened.error);
      LineScanner scanner(opened.file);
      bool in_entry = false;
      bool removing = false;
      std::string folded;
      while (scanner.NextLine()) {
        const std::string_view head = scanner.head();
        bool starts = false;
        if (in_entry && catalog::IsContinuationLine(head, request_.prefix)) {
          // belongs to the entry before it
        } else if (IsEntryStart(head)) {
          in_entry = true;
          starts = true;
          folded = catalog::FoldName(EntryName(head.substr(0, catalog::kShownColumns)));
          removing = files.count(folded) == 0 && spaced_starts.count(folded) == 0;
        } else {
          in_entry = false;
          removing = false;
        }
        if (!removing) continue;
        // An entry is one orphan with its continuation lines: a long entry
        // takes no more memory than its name.
        if (!starts && !orphans.empty() && orphans.back().range.end == scanner.start()) {
          orphans.back().range.end = scanner.next();
          ++orphans.back().lines;
        } else {
          orphans.push_back({folded, {scanner.start(), scanner.next()}, starts, false, 1});
        }
      }
      opened.file.Close();
    }
    std::uint64_t entries = 0;
    std::uint64_t lines = 0;
    std::vector<Range> ranges;
    for (const Orphan& orphan : StillWithoutFile(std::move(orphans), true)) {
      if (orphan.starts_entry) ++entries;
      lines += orphan.lines;
      AddRange(ranges, orphan.range.begin, orphan.range.end);
    }
    if (ranges.empty()) return;
    const std::string name = BaseName(bbs.path);
    if (std::optional<std::string> why = Unchangeable(fs_, dir_, bbs.path)) {
      outcome_.refused.push_back("entries without a file not removed: " + name +
                                 " cannot be changed: " + *why);
      return;
    }
    if (std::optional<std::string> why = LeftoverBeside(catalog::kFilesBbs)) {
      outcome_.refused.push_back("entries without a file not removed: " + *why);
      return;
    }
    journal_.Changing(catalog::kFilesBbs, bbs.path);
    std::string backup =
        RemoveRanges(fs_, dir_, bbs.path, catalog::kFilesNewBbs, ranges, request_.stamp);
    outcome_.done.push_back("removed " + Count(entries, "entry", "entries") + " without a file (" +
                            Count(lines, "line", "lines") + ") from " + name +
                            "; the removed lines are in " + backup);
  }

  void RemoveOrphanRecords(const std::unordered_set<std::string>& files) {
    const catalog::CataloguePath rdc = Find(catalog::kFilesRdc);
    if (!rdc.found) return;
    std::vector<Range> ranges;
    std::uint64_t records = 0;
    std::vector<Orphan> orphans;
    {
      platform::OpenResult opened = fs_.OpenForReading(rdc.path);
      if (!opened.ok()) throw platform::IoError("open", rdc.path, opened.error);
      platform::BufferedReader reader(opened.file);
      char record[catalog::kRecordSize];
      std::size_t have = 0;
      std::uint64_t offset = 0;
      while (reader.Fill()) {
        const std::size_t take = std::min(reader.available(), catalog::kRecordSize - have);
        std::copy_n(reader.data(), take, record + have);
        reader.Consume(take);
        have += take;
        if (have < catalog::kRecordSize) continue;
        have = 0;
        std::string_view key(record, catalog::kKeySize);
        std::string_view name = key.substr(0, key.find('\0'));
        const bool padded = key.find_first_not_of('\0', name.size()) == std::string_view::npos;
        const bool has_file = !name.empty() && padded && catalog::FoldName(name) == name &&
                              files.count(std::string(name)) != 0;
        if (!has_file) {
          const bool named = !name.empty() && padded && catalog::FoldName(name) == name;
          // A run of records of one name is one orphan: a list of many records
          // of few names takes no more memory than the names.
          if (!orphans.empty() && orphans.back().range.end == offset &&
              orphans.back().folded == name && orphans.back().nameless == !named) {
            orphans.back().range.end += catalog::kRecordSize;
          } else {
            orphans.push_back(
                {std::string(name), {offset, offset + catalog::kRecordSize}, true, !named, 1});
          }
        }
        offset += catalog::kRecordSize;
      }
      opened.file.Close();
    }
    for (const Orphan& orphan : StillWithoutFile(std::move(orphans), false)) {
      records += (orphan.range.end - orphan.range.begin) / catalog::kRecordSize;
      AddRange(ranges, orphan.range.begin, orphan.range.end);
    }
    if (ranges.empty()) return;
    const std::string name = BaseName(rdc.path);
    if (std::optional<std::string> why = Unchangeable(fs_, dir_, rdc.path)) {
      outcome_.refused.push_back("records without a file not removed: " + name +
                                 " cannot be changed: " + *why);
      return;
    }
    if (std::optional<std::string> why = LeftoverBeside(catalog::kFilesRdc)) {
      outcome_.refused.push_back("records without a file not removed: " + *why);
      return;
    }
    journal_.Changing(catalog::kFilesRdc, rdc.path);
    std::string backup =
        RemoveRanges(fs_, dir_, rdc.path, catalog::kFilesNewRdc, ranges, request_.stamp);
    outcome_.done.push_back("removed " + Count(records, "record", "records") +
                            " without a file from " + name + "; the removed records are in " +
                            backup);
  }

  // The lines of a new entry for a file: the entry line and its continuation
  // lines, each with CR LF.
  std::string NewEntry(const std::string& file, const std::string& cp850_name) {
    FileDescription description;
    if (request_.describe) description = request_.describe(platform::JoinPath(dir_, file));
    std::vector<std::string> lines;
    switch (description.status) {
      case FileDescription::Status::kFound:
        lines = description.lines;
        break;
      case FileDescription::Status::kBroken:
      case FileDescription::Status::kNoReader: {
        Finding f;
        f.kind = description.status == FileDescription::Status::kBroken
                     ? FindingKind::kBrokenArchive
                     : FindingKind::kNoArchiveReader;
        f.name = ShownName(file);
        f.file = file;
        f.text = description.detail;
        outcome_.findings.push_back(std::move(f));
        break;
      }
      case FileDescription::Status::kNone:
        break;
    }
    if (lines.empty()) lines.push_back(request_.placeholder);
    std::string text = EntryLine(cp850_name, lines.front());
    if (text.size() > catalog::kShownColumns) text.resize(catalog::kShownColumns);
    text += kLineEnd;
    if (!request_.prefix.empty()) {
      for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string line = request_.prefix + lines[i];
        if (line.size() > catalog::kShownColumns) line.resize(catalog::kShownColumns);
        text += line;
        text += kLineEnd;
      }
    }
    return text;
  }

  void AddMissing() {
    AreaReport report = Analyse();
    std::vector<const Finding*> missing;
    for (const Finding& f : report.findings) {
      if (f.kind == FindingKind::kFileWithoutEntry && f.mendable) missing.push_back(&f);
    }
    if (missing.empty()) return;
    const catalog::CataloguePath bbs = Find(catalog::kFilesBbs);
    const std::string name = BaseName(bbs.path);
    if (std::optional<std::string> why = Unchangeable(fs_, dir_, bbs.path)) {
      outcome_.refused.push_back("no entries added: " + name + " cannot be changed: " + *why);
      return;
    }
    if (std::optional<std::string> why = LeftoverBeside(catalog::kFilesBbs)) {
      outcome_.refused.push_back("no entries added: " + *why);
      return;
    }
    std::string added;
    std::vector<std::string> names;
    for (const Finding* f : missing) {
      std::optional<std::string> cp850 = platform::CatalogueName(f->file);
      if (!cp850) continue;
      added += NewEntry(f->file, *cp850);
      names.push_back(f->name);
    }
    AppendEntries(bbs, added);
    for (const std::string& n : names)
      outcome_.done.push_back("added an entry for " + n + " to " + name);
  }

  // Adds the lines at the end of the list's text: behind its last line (given a
  // line end when it has none), in front of a text-ending Ctrl-Z.
  void AppendEntries(const catalog::CataloguePath& bbs, const std::string& added) {
    bool ends_open = false;
    std::optional<std::uint64_t> ctrl_z;
    if (bbs.found) {
      platform::OpenResult opened = fs_.OpenForReading(bbs.path);
      if (!opened.ok()) throw platform::IoError("open", bbs.path, opened.error);
      LineScanner scanner(opened.file);
      LineEnd last = LineEnd::kCrLf;
      std::uint64_t last_length = 0;
      bool any = false;
      while (scanner.NextLine()) {
        last = scanner.end();
        last_length = scanner.length();
        any = scanner.next() > 0;
      }
      if (scanner.ended_at_ctrl_z()) ctrl_z = scanner.ctrl_z_offset();
      ends_open = any && (last == LineEnd::kNone || (last == LineEnd::kCtrlZ && last_length > 0));
      opened.file.Close();
    }
    const std::string text = (ends_open ? std::string(kLineEnd) : std::string()) + added;
    const bool appends = bbs.found && !ctrl_z;
    journal_.Changing(catalog::kFilesBbs, bbs.path, appends);
    if (appends && AppendInPlace(bbs.path, text)) return;
    // What the list held is kept apart before it is written anew.
    if (appends) journal_.Changing(catalog::kFilesBbs, bbs.path);
    // A new list, lines that go in front of the Ctrl-Z, or a file system that
    // will not make the list longer: a whole new list.
    platform::File source;
    if (bbs.found) {
      platform::OpenResult opened = fs_.OpenForReading(bbs.path);
      if (!opened.ok()) throw platform::IoError("open", bbs.path, opened.error);
      source = std::move(opened.file);
    }
    const std::uint64_t text_end = ctrl_z.value_or(std::numeric_limits<std::uint64_t>::max());
    catalog::ReplaceCatalogue(
        fs_, dir_, bbs.path, catalog::kFilesNewBbs, [&](platform::BufferedWriter& out) {
          if (bbs.found) StreamRanges(source, {{0, text_end}}, true, out);
          out.Write(text);
          if (ctrl_z)
            StreamRanges(source, {{*ctrl_z, std::numeric_limits<std::uint64_t>::max()}}, true, out);
          return true;
        });
  }

  // Renames the file at `path` to a new dated backup name beside `list`
  // (CreateBackup's); returns the backup's path.
  std::string StepAside(const std::string& path, const std::string& list, const char* what,
                        const std::string& stamp) {
    platform::File kept = CreateBackup(fs_, dir_, list, what, stamp);
    const std::string kept_path = kept.path();
    try {
      kept.Close();
      fs_.Rename(path, kept_path);
    } catch (...) {
      fs_.TryRemove(kept_path);  // the name was only taken, nothing is in it
      throw;
    }
    return kept_path;
  }

  // Appends the text to the list in place, in append mode, so that a board's
  // lines written meanwhile stay whole; false, with nothing changed, where the
  // file system will not make the list longer (FAT through FUSE answers EPERM
  // at the first write). A failure takes back only the bytes written here.
  bool AppendInPlace(const std::string& path, const std::string& text) {
    platform::File list = fs_.OpenExistingOrThrow(path);
    catalog::RequireOwnList(fs_, dir_, path, list);
    list.AppendOnly();
    const std::uint64_t size = list.Size();
    // Where the text lands: behind the end as it is when it is written.
    std::uint64_t begin = size;
    std::uint64_t end = size;
    try {
      list.Write(text.data(), text.size());
      end = list.Position();
      begin = std::max(size, end - std::min<std::uint64_t>(end, text.size()));
      list.Sync();
      list.Close();
      return true;
    } catch (const platform::IoError& error) {
      if (list.RefusedToGrow(error, size)) return false;
      TakeBack(list, begin, end);
      throw;
    } catch (...) {
      TakeBack(list, begin, end);
      throw;
    }
  }

  // Back to the list as it was: the bytes appended here are cut out again;
  // what another program appended behind them stays. Where a write failed
  // midway, everything behind the old end is taken for ours.
  static void TakeBack(platform::File& list, std::uint64_t begin, std::uint64_t end) noexcept {
    if (!list.is_open()) return;
    try {
      if (end == begin) end = std::max(begin, list.Position());
      catalog::RemoveBytes(list, begin, end);
      list.Sync();
    } catch (...) {
    }
  }

  platform::FileSystem& fs_;
  const std::string& dir_;
  const RepairRequest& request_;
  RepairOutcome& outcome_;
  RepairJournal& journal_;
};

}  // namespace

std::string EntryLine(std::string_view name, std::string_view description) {
  std::string line(name);
  if (line.size() < 12) line.append(12 - line.size(), ' ');
  line += ' ';
  line += description;
  return line;
}

void AddRepairFindings(CheckReport& report, const std::vector<RepairOutcome>& outcomes) {
  for (const RepairOutcome& outcome : outcomes) {
    for (AreaReport& area : report.areas) {
      if (area.dir != outcome.dir) continue;
      for (const Finding& f : outcome.findings) {
        ++area.counts[static_cast<std::size_t>(f.kind)];
        area.findings.push_back(f);
      }
    }
  }
}

std::string CurrentStamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
  return text;
}

RepairOutcome RepairArea(platform::FileSystem& fs, const std::string& dir,
                         const RepairRequest& request) {
  RepairOutcome outcome;
  outcome.dir = dir;
  // A repair rewrites the lists: under a board's write locks, or not at all.
  const catalog::AreaLocks locks = catalog::LockAreaCatalogues(fs, dir, true);
  if (locks.error == ECANCELED) throw platform::Stopped("lock", locks.path);
  if (locks.error != 0) throw platform::IoError("lock", locks.path, locks.error);
  check::RepairJournal journaled(fs, dir);
  try {
    AreaRepair(fs, dir, request, outcome, journaled).Run();
  } catch (...) {
    // What was mended before the failure stays: it can be taken back.
    journaled.Commit();
    throw;
  }
  journaled.Commit();
  return outcome;
}

}  // namespace dorventa::check

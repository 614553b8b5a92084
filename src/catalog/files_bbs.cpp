#include "catalog/files_bbs.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "catalog/bbs_reader.h"
#include "catalog/catalogue_names.h"
#include "catalog/messages.h"
#include "catalog/name_test.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"

namespace dorventa::catalog {

namespace {

using platform::BufferedWriter;
using platform::File;

constexpr std::string_view kLineEnd = "\r\n";

// The folded form in which a file name meets the list; empty when the name can
// match no line (the empty name, or a character code page 850 lacks).
std::string FoldedCatalogueName(std::string_view name) {
  std::optional<std::string> converted = platform::CatalogueName(name);
  return converted ? FoldName(*converted) : std::string();
}

std::string_view ShownPart(std::string_view head, std::size_t from) {
  if (head.size() <= from) return {};
  return head.substr(from, kShownColumns - from);
}

}  // namespace

TextEnd FindTextEnd(File& list) {
  TextEnd end;
  platform::BufferedReader reader(list);
  char last = '\n';
  while (reader.Fill()) {
    const char* data = reader.data();
    std::size_t n = reader.available();
    if (const void* z = std::memchr(data, kCtrlZ, n)) {
      std::size_t k = static_cast<std::size_t>(static_cast<const char*>(z) - data);
      if (k > 0) last = data[k - 1];
      end.offset = reader.position() + k;
      end.at_ctrl_z = true;
      end.last_line_open = last != '\n' && last != '\r';
      return end;
    }
    last = data[n - 1];
    reader.Consume(n);
  }
  end.offset = reader.position();
  end.last_line_open = last != '\n' && last != '\r';
  return end;
}

namespace {

// The folded names of several files; a name that can match no line is left out.
std::vector<std::string> FoldedCatalogueNames(const std::vector<std::string>& names) {
  std::vector<std::string> folded;
  for (const std::string& name : names) {
    std::string one = FoldedCatalogueName(name);
    if (!one.empty()) folded.push_back(std::move(one));
  }
  return folded;
}

// Streams the lines of the files' entries from `reader` to `out`, entry lines
// with the name part in capitals: an entry line starts an entry, continuation
// lines directly behind it belong to it. `before_first` runs once, before the
// first line. Returns whether a line was copied.
bool CopyEntryLines(BbsReader& reader, const EntryNames& names, std::string_view prefix,
                    BufferedWriter& out, const std::function<void()>& before_first) {
  bool copied = false;
  bool in_entry = false;
  while (reader.NextLine()) {
    std::string_view head = reader.head();
    const std::string_view entry = names.Match(head);
    if (entry.empty()) {
      in_entry = in_entry && IsContinuationLine(head, prefix);
      if (!in_entry) continue;
    } else {
      in_entry = true;
    }
    if (!copied) {
      before_first();
      copied = true;
    }
    if (!entry.empty()) {
      out.Write(entry);
      out.Write(head.substr(entry.size()));
    } else {
      out.Write(head);
    }
    reader.CopyRestOfLine(out);
    out.Write(kLineEnd);
  }
  return copied;
}

}  // namespace

LookupStatus LookupFBBSDesc(platform::FileSystem& fs, std::string_view dir, std::string_view name,
                            std::string_view prefix, const LineSink& sink) {
  const std::string folded = FoldedCatalogueName(name);
  CataloguePath list_path = FindCatalogue(fs, dir, kFilesBbs);
  // A directory whose names cannot be read may hold the list in another case.
  if (!list_path.found && list_path.search_error != 0)
    throw platform::IoError("list", std::string(dir), list_path.search_error);
  platform::OpenResult opened = fs.OpenForReading(list_path.path);
  if (!opened.ok()) {
    // A list that is there but cannot be read is not "no list": a command
    // would go on without the entry it holds.
    if (!platform::IsNothingToRead(opened.error))
      throw platform::IoError("open", list_path.path, opened.error);
    return LookupStatus::kNoList;
  }

  BbsReader reader(opened.file);
  EntryTracker tracker(folded, prefix);
  bool found = false;
  while (reader.NextLine()) {
    std::string_view head = reader.head();
    switch (tracker.Classify(head)) {
      case EntryTracker::Kind::kEntry:
        found = true;
        sink(ShownPart(head, 13));
        break;
      case EntryTracker::Kind::kContinuation:
        sink(ShownPart(head, ContinuationTextStart(head, prefix)));
        break;
      case EntryTracker::Kind::kOther:
        break;
    }
  }
  opened.file.Close();
  return found ? LookupStatus::kFound : LookupStatus::kNotFound;
}

bool CopyFBBSDesc(File& source, File& target, const TextEnd& target_end,
                  const std::vector<std::string>& names, std::string_view prefix,
                  BufferedWriter& out) {
  const std::vector<std::string> folded = FoldedCatalogueNames(names);
  auto copy_lines = [&] {
    if (folded.empty()) return false;
    BbsReader reader(source);
    return CopyEntryLines(reader, EntryNames(folded), prefix, out,
                          [&out, open = target_end.last_line_open] {
                            if (open) out.Write(kLineEnd);
                          });
  };
  if (!target_end.at_ctrl_z) return copy_lines();
  // The text ends at a Ctrl-Z: the lines go in front of it, and the Ctrl-Z
  // with everything behind it follows unchanged.
  platform::CopyPrefix(target, target_end.offset, out);
  const bool found = copy_lines();
  target.SeekTo(target_end.offset);
  platform::CopyRest(target, out);
  return found;
}

std::vector<std::vector<std::uint64_t>> FindEntryLines(File& list,
                                                       const std::vector<std::string>& names) {
  std::vector<std::vector<std::uint64_t>> lines(names.size());
  std::vector<std::string> folded(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) folded[i] = FoldedCatalogueName(names[i]);
  const EntryNames entries(FoldedCatalogueNames(names));
  std::map<std::string, std::vector<std::uint64_t>, std::less<>> seen;
  BbsReader reader(list);
  std::uint64_t number = 0;
  while (reader.NextLine()) {
    ++number;
    const std::string_view entry = entries.Match(reader.head());
    if (!entry.empty()) {
      auto it = seen.find(entry);
      if (it == seen.end())
        it = seen.emplace(std::string(entry), std::vector<std::uint64_t>()).first;
      it->second.push_back(number);
    }
  }
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto it = seen.find(folded[i]);
    if (!folded[i].empty() && it != seen.end()) lines[i] = it->second;
  }
  return lines;
}

void DelFBBSDesc(File& list, const std::vector<std::string>& names, std::string_view prefix,
                 BufferedWriter& out) {
  const EntryNames entries(FoldedCatalogueNames(names));
  BbsReader reader(list);
  std::string_view dropping;  // the name whose entry is being left out
  while (reader.NextLine()) {
    std::string_view head = reader.head();
    if (dropping.empty()) {
      dropping = entries.Match(head);
      if (!dropping.empty()) continue;
    } else {
      // Only the continuation test decides while an entry is left out.
      if (IsContinuationLine(head, prefix)) continue;
      // The line that ends it is kept when it is another entry of the same
      // file, as a single removal keeps it; another file's entry starts its own.
      const std::string_view next = entries.Match(head);
      const bool other_file = !next.empty() && next != dropping;
      dropping = other_file ? next : std::string_view();
      if (other_file) continue;
    }
    out.Write(head);
    reader.CopyRestOfLine(out);
    out.Write(kLineEnd);
  }
  reader.CopyTail(out);
  // Reading back an empty list yields one empty line, so a list that loses its
  // last entry keeps one line end.
  if (out.written() == 0) out.Write(kLineEnd);
}

}  // namespace dorventa::catalog

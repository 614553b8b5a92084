// The passes over a list for several files at once, as the commands use them,
// against the rules written out the plain way: the removal of a set's entries
// (DelFBBSDesc), the lines
// copied for a set (the entries of any of the names, in the order of the list),
// and for FILES.RDC the removal of the set's records (as one removal after the
// other) and the first record of each name.
//
// Input: 3 header bytes, then the fields list, names (one per line, at most
// eight; two names that fold alike keep only the first), counter list.
//   byte 0: LongDescChar; bytes 1-2: SpaceCount

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "fuzz_support.h"
#include "platform/buffered.h"

namespace dorventa::fuzz {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::vector<std::string> NamesOf(std::string_view field) {
  std::vector<std::string> names;
  std::set<std::string> folded;
  while (!field.empty() && names.size() < 8) {
    const std::size_t end = std::min(field.find('\n'), field.size());
    std::string name(field.substr(0, end));
    field.remove_prefix(std::min(end + 1, field.size()));
    // A name that folds like an earlier one is the same file to the lists.
    if (!folded.insert(Fold(name)).second) continue;
    names.push_back(std::move(name));
  }
  return names;
}

// Runs `write` on the list's bytes through the file layer and returns its output.
template <typename Write>
std::string Through(std::string_view bytes, const Write& write) {
  const std::string& dir = Scratch::Get().Reset();
  const std::string in = dir + "/IN";
  const std::string out = dir + "/OUT";
  WriteFile(in, bytes);
  platform::FileSystem& fs = FileLayer();
  platform::File source = fs.OpenExistingOrThrow(in);
  platform::File target = fs.CreateOrTruncate(out);
  {
    platform::BufferedWriter writer(target);
    write(source, writer);
    writer.Flush();
  }
  target.Close();
  source.Close();
  return ReadFile(out);
}

// The longest of the folded names whose entry line `line` is, or nullptr.
const std::string* EntryOf(std::string_view line, const std::vector<std::string>& folded) {
  const std::string* entry = nullptr;
  for (const std::string& f : folded) {
    if (IsEntry(line, f) && (entry == nullptr || f.size() > entry->size())) entry = &f;
  }
  return entry;
}

// The folded names that can stand on an entry line: a name must end within
// the 255 columns a reader looks at.
std::vector<std::string> Folded(const std::vector<std::string>& names) {
  std::vector<std::string> folded;
  for (const std::string& name : names) {
    std::string f = FoldedListName(name);
    if (!f.empty() && f.size() < 256) folded.push_back(std::move(f));
  }
  return folded;
}

// The list without the set's entries: an entry line of any name goes with the
// continuation lines behind it; the line that ends them stays when it is an
// entry line of the same name, and goes (with its own) when of another.
std::string Removed(std::string_view list, const ListText& text,
                    const std::vector<std::string>& names, const std::string& prefix) {
  const std::vector<std::string> folded = Folded(names);
  std::string result;
  const std::string* dropping = nullptr;
  for (const std::string& line : text.lines) {
    const std::string* entry = EntryOf(line, folded);
    if (dropping == nullptr) {
      if (entry != nullptr) {
        dropping = entry;
        continue;
      }
    } else {
      if (IsContinuation(line, prefix)) continue;
      const bool other = entry != nullptr && *entry != *dropping;
      dropping = other ? entry : nullptr;
      if (other) continue;
    }
    result += line;
    result += kCrLf;
  }
  result += list.substr(text.end);
  if (result.empty()) result = kCrLf;
  return result;
}

// The lines a copy for the set carries: every entry line of any of the names,
// the name part in capitals, and the continuation lines behind it.
std::string CopiedLines(const ListText& text, const std::vector<std::string>& names,
                        const std::string& prefix) {
  const std::vector<std::string> folded = Folded(names);
  std::string copied;
  bool in_entry = false;
  for (const std::string& line : text.lines) {
    if (const std::string* entry = EntryOf(line, folded)) {
      in_entry = true;
      copied += *entry + line.substr(entry->size());
    } else if (in_entry && IsContinuation(line, prefix)) {
      copied += line;
    } else {
      in_entry = false;
      continue;
    }
    copied += kCrLf;
  }
  return copied;
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace dorventa;
  using namespace dorventa::fuzz;
  const Input input(data, size, 3);
  const std::string prefix =
      PrefixFromRecord(input.Byte(0), static_cast<std::int16_t>(input.Word(1)));
  const std::string list(input.Field(0));
  const std::vector<std::string> names = NamesOf(input.Field(1));
  const std::string counters(input.Field(2));

  // Removing the set's entries.
  const ListText text = ReadListText(list);
  const std::string at_once = Through(list, [&](platform::File& in, platform::BufferedWriter& out) {
    catalog::DelFBBSDesc(in, names, prefix, out);
  });
  CheckBytes(Removed(list, text, names, prefix), at_once, "the list without the set's entries");

  // Copying the set's entries (to a target without a list): those of any
  // name, in the order of the list.
  bool written = false;
  platform::File no_target;
  const std::string copied = Through(list, [&](platform::File& in, platform::BufferedWriter& out) {
    written = catalog::CopyFBBSDesc(in, no_target, {}, names, prefix, out);
  });
  CheckBytes(CopiedLines(text, names, prefix), copied, "the set's entry lines");
  Check(written == !copied.empty(), "whether entry lines were written");

  // The records: removing the set's as one removal after the other, and the
  // first record of each name as a lookup of that name finds it.
  std::string records_one_by_one = counters;
  for (const std::string& name : names) {
    records_one_by_one =
        Through(records_one_by_one, [&](platform::File& in, platform::BufferedWriter& out) {
          catalog::DelRDC(in, {name}, out);
        });
  }
  const std::string records_at_once = Through(
      counters,
      [&](platform::File& in, platform::BufferedWriter& out) { catalog::DelRDC(in, names, out); });
  CheckBytes(records_one_by_one, records_at_once, "the counter list without the set's records");

  const std::string& dir = Scratch::Get().Reset();
  WriteFile(dir + "/RDC", counters);
  platform::File rdc = FileLayer().OpenExistingOrThrow(dir + "/RDC");
  const std::vector<std::optional<catalog::RDCRecord>> firsts =
      catalog::FindFirstRecords(rdc, names);
  Check(firsts.size() == names.size(), "one lookup per name");
  for (std::size_t i = 0; i < names.size(); ++i) {
    rdc.SeekTo(0);
    const std::optional<catalog::RDCRecord> one =
        catalog::FindFirstRecords(rdc, {names[i]}).front();
    Check(one.has_value() == firsts[i].has_value(), "a record found for the set as for the name");
    if (one) {
      Check(one->FileName == firsts[i]->FileName && one->ReqDLCnt == firsts[i]->ReqDLCnt,
            "the first record of the name");
    }
  }
  rdc.Close();
  return 0;
}

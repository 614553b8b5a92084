// The copy of a description entry (CopyFBBSDesc) and the removal
// (DelFBBSDesc, with the settings' prefix and with any bytes as the prefix), as
// the commands write a list's new content, against the rules written out the
// plain way. Beyond the exact bytes, each run checks that no
// byte is lost: the target of a copy keeps all its old bytes, a removal keeps
// every line that is neither an entry line of the name nor one that starts with
// the prefix, and the bytes from a text-ending Ctrl-Z on stay as they were.
//
// Input: 7 header bytes, then the fields name, source list, target list,
// removal prefix (for the second removal), content of a stale temporary list.
//   byte 0: bits 0-1 the spelling of FILES.BBS and FILESNEW.BBS (3: with a decoy
//           FILES.BBS in small letters beside the source list); bit 2 no source
//           list; bit 3 no target list; bits 4-5 and 6-7 a stale FILESNEW.BBS in
//           the source and in the target directory (1 empty, 2 with content)
//   byte 1: LongDescChar; bytes 2-3: SpaceCount
//   byte 4: bit 0 filler in front of the source list, bit 1 of the target list,
//           bit 2 the filler is one line
//   bytes 5-6: the lists start this many bytes (up to 4095) before the end of
//              the first stream buffer when there is filler

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/files_bbs.h"
#include "fuzz_support.h"

namespace dorventa::fuzz {
namespace {

constexpr std::string_view kCrLf = "\r\n";

enum class Stale { kNone, kEmpty, kContent };

Stale StaleKind(unsigned bits) {
  switch (bits & 3) {
    case 1:
      return Stale::kEmpty;
    case 2:
      return Stale::kContent;
    default:
      return Stale::kNone;
  }
}

// The lines a copy appends: every entry line of the name, the name part in
// capitals, and the continuation lines behind it, each whole and ending in CR LF.
std::string CopiedLines(const ListText& source, const std::string& folded_name,
                        const std::string& prefix) {
  std::string copied;
  bool in_entry = false;
  for (const std::string& line : source.lines) {
    if (IsEntry(line, folded_name)) {
      in_entry = true;
      copied += folded_name + line.substr(folded_name.size());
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

// The target after lines were appended: in front of a text-ending Ctrl-Z, on a
// line of their own.
std::string Appended(std::string_view target, const ListText& text, const std::string& copied) {
  if (copied.empty()) return std::string(target);
  std::string_view front = target.substr(0, text.end);
  bool open = !front.empty() && front.back() != '\r' && front.back() != '\n';
  std::string result(front);
  if (open) result += kCrLf;
  result += copied;
  result += target.substr(text.end);
  return result;
}

// The list after a removal: the first entry line of the name goes with the
// continuation lines behind it; only the prefix counts while lines are dropped.
// Every other line is written as read with CR LF; a text-ending Ctrl-Z and what
// follows it stay; a list left without anything holds one empty line.
std::string Removed(std::string_view list, const ListText& text, const std::string& folded_name,
                    const std::string& prefix) {
  std::string result;
  bool keeping = true;
  for (const std::string& line : text.lines) {
    if (keeping) {
      if (IsEntry(line, folded_name)) {
        keeping = false;
        continue;
      }
    } else {
      if (IsContinuation(line, prefix)) continue;
      keeping = true;
    }
    result += line;
    result += kCrLf;
  }
  result += list.substr(text.end);
  if (result.empty()) result = kCrLf;
  return result;
}

// No line lost: every line that is neither an entry line of the name nor one
// that starts with the prefix is still there, in order, and the bytes from the
// text-ending Ctrl-Z on follow the text unchanged.
void CheckNothingLost(std::string_view before, const ListText& old_text, std::string_view after,
                      const std::string& folded_name, const std::string& prefix) {
  ListText new_text = ReadListText(after);
  std::size_t at = 0;
  for (const std::string& line : old_text.lines) {
    if (IsEntry(line, folded_name) || IsContinuation(line, prefix)) continue;
    while (at < new_text.lines.size() && new_text.lines[at] != line) ++at;
    Check(at < new_text.lines.size(), "a line that is no part of the entry was lost");
    ++at;
  }
  CheckBytes(before.substr(old_text.end), after.substr(new_text.end), "bytes from the Ctrl-Z on");
  // Every line written ends in CR LF.
  std::string_view text = after.substr(0, new_text.end);
  Check(text.empty() || text.substr(text.size() - 2) == kCrLf, "the rewritten text ends in CR LF");
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') Check(i > 0 && text[i - 1] == '\r', "a bare LF in the rewritten text");
    if (text[i] == '\r')
      Check(i + 1 < text.size() && text[i + 1] == '\n', "a bare CR in the rewritten text");
  }
}

struct Side {
  std::string dir;
  std::string list_path;  // where the list lies or will be created
  std::string temp_path;  // where the stale temporary list lies, if any
  bool has_list = false;
  Stale stale = Stale::kNone;
  std::string list;
  ListText text;  // the list as its readers see it
  std::string stale_content;
  std::string decoy;  // a second list in small letters, when not empty

  void Build() const {
    if (has_list) WriteFile(list_path, list);
    if (stale != Stale::kNone) WriteFile(temp_path, stale_content);
    if (!decoy.empty()) WriteFile(dir + "/files.bbs", decoy);
  }
  std::set<std::string> NamesBefore() const {
    std::set<std::string> names;
    if (has_list) names.insert(list_path.substr(dir.size() + 1));
    if (stale != Stale::kNone) names.insert(temp_path.substr(dir.size() + 1));
    if (!decoy.empty()) names.insert("files.bbs");
    return names;
  }
  void CheckDecoy(std::string_view what) const {
    if (!decoy.empty())
      CheckBytes(decoy, ReadFile(dir + "/files.bbs"), std::string(what) + ": the decoy list");
  }
};

// The copy's new content of the target list from the source list as built
// (a copy without a source list is refused before anything is written): the
// lines alone, appended, or in front of a text-ending Ctrl-Z the whole list.
void CheckCopy(Area& area, const Side& source, const Side& target, const std::string& name,
               const std::string& folded_name, const std::string& prefix) {
  if (!source.has_list) return;
  platform::File from = area.fs.OpenExistingOrThrow(source.list_path);
  platform::File to;
  catalog::TextEnd end;
  if (target.has_list) {
    to = area.fs.OpenExistingOrThrow(target.list_path);
    end = catalog::FindTextEnd(to);
  }
  bool went = false;
  const std::string written = WrittenBy(target.dir + ".new", [&](platform::BufferedWriter& out) {
    went = catalog::CopyFBBSDesc(from, to, end, {name}, prefix, out);
  });
  const std::string actual_target = !went           ? target.list
                                    : end.at_ctrl_z ? written
                                                    : target.list + written;
  const std::string expected_target =
      folded_name.empty()
          ? target.list
          : Appended(target.list, target.text, CopiedLines(source.text, folded_name, prefix));
  CheckBytes(expected_target, actual_target, "target list after the copy");
  // Whatever was appended, the target keeps all its old bytes: its text in
  // front, the Ctrl-Z and what follows it at the end.
  const std::string_view old_target = target.list;
  const std::size_t old_end = target.text.end;
  Check(actual_target.size() >= old_target.size() &&
            std::string_view(actual_target).starts_with(old_target.substr(0, old_end)) &&
            std::string_view(actual_target).ends_with(old_target.substr(old_end)),
        "the target lost some of its old bytes");
  CheckBytes(source.list, ReadFile(source.list_path), "source list after the copy");
  source.CheckDecoy("copy");
}

// The removal's new content of the source list as built.
void CheckRemoval(Area& area, const Side& source, const std::string& name,
                  const std::string& folded_name, const std::string& prefix,
                  std::string_view what) {
  if (!source.has_list) return;
  platform::File list = area.fs.OpenExistingOrThrow(source.list_path);
  const std::string after = WrittenBy(source.dir + ".new", [&](platform::BufferedWriter& out) {
    catalog::DelFBBSDesc(list, {name}, prefix, out);
  });
  CheckBytes(Removed(source.list, source.text, folded_name, prefix), after,
             std::string(what) + ": list after the removal");
  CheckNothingLost(source.list, source.text, after, folded_name, prefix);
  CheckBytes(source.list, ReadFile(source.list_path), std::string(what) + ": the list itself");
  source.CheckDecoy(what);
}

void Run(const Input& input) {
  const std::string name(input.Field(0).substr(0, 255));
  const unsigned spelling = input.Byte(0) & 3;
  const auto long_desc_char = static_cast<unsigned char>(input.Byte(1));
  const auto space_count = static_cast<std::int16_t>(input.Word(2));
  const std::string removal_prefix(input.Field(3).substr(0, 255));
  const std::size_t filler_size = FillerSize(input.Word(5));
  const bool one_line = (input.Byte(4) & 4) != 0;

  Scratch& scratch = Scratch::Get();
  const std::string root = scratch.Reset();
  std::string settings = std::string("\x02", 1) + static_cast<char>(long_desc_char) +
                         static_cast<char>(input.Byte(2)) + static_cast<char>(input.Byte(3));
  settings.resize(518, '\0');
  WriteFile(root + "/KALDURIN.INI", settings);

  auto make_side = [&](std::string_view dir_name, bool has_list, unsigned stale_bits, bool filler,
                       std::string_view list) {
    Side side;
    side.dir = scratch.Dir(dir_name);
    side.list_path = side.dir + "/" + CatalogueSpelling("FILES.BBS", spelling);
    side.temp_path = side.dir + "/" + CatalogueSpelling("FILESNEW.BBS", spelling);
    side.has_list = has_list;
    side.stale = StaleKind(stale_bits);
    if (filler) side.list = Filler(filler_size, one_line);
    side.list += list;
    if (!has_list) side.list.clear();
    side.text = ReadListText(side.list);
    if (side.stale == Stale::kContent) side.stale_content = std::string(input.Field(4));
    // An empty stale list is taken over; content decides only when there is some.
    if (side.stale == Stale::kContent && side.stale_content.empty()) side.stale_content = "x";
    return side;
  };
  Side source = make_side("source", (input.Byte(0) & 4) == 0, input.Byte(0) >> 4,
                          (input.Byte(4) & 1) != 0, input.Field(1));
  if (source.has_list && spelling == kSpellingWithDecoy) {
    // The whole decoy is one entry of the name: a removal from it would change it.
    source.decoy = name + "       DECOY LIST\r\n   +   DECOY\r\n";
  }
  Side target = make_side("target", (input.Byte(0) & 8) == 0, input.Byte(0) >> 6,
                          (input.Byte(4) & 2) != 0, input.Field(2));
  source.Build();
  target.Build();

  const std::string folded_name = FoldedListName(name);
  const std::string prefix = PrefixFromRecord(long_desc_char, space_count);

  Area area(root + "/KALDURIN.INI");
  CheckCopy(area, source, target, name, folded_name, prefix);
  // The move's removal, with the prefix from the settings file, and the
  // delete's, whose prefix the front end read: any bytes.
  CheckRemoval(area, source, name, folded_name, prefix, "removal");
  CheckRemoval(area, source, name, folded_name, removal_prefix, "removal with any prefix");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 7));
  return 0;
}

// The description-list reader and the lookup, against the reading rules
// written out the plain way.
//
// Input: 3 header bytes, then the fields name, prefix, list.
//   byte 0: bits 0-1 the spelling of FILES.BBS (3: with a decoy beside it);
//           bit 2 no list at all;
//           bit 3 filler in front of the list; bit 4 the filler is one line
//   bytes 1-2: the list starts this many bytes (up to 4095) before the end of
//              the first stream buffer when there is filler

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalog/files_bbs.h"
#include "fuzz_support.h"

namespace dorventa::fuzz {
namespace {

constexpr std::size_t kShown = 255;
constexpr std::size_t kNameField = 13;

// What the lookup shows of a line from column `from` on: at most the first 255
// columns of the line.
std::string Shown(const std::string& line, std::size_t from) {
  std::string head = line.substr(0, kShown);
  return head.size() <= from ? std::string() : head.substr(from);
}

struct Expected {
  catalog::LookupStatus status = catalog::LookupStatus::kNotFound;
  std::vector<std::string> lines;
};

Expected Reference(const ListText& text, const std::string& folded_name,
                   const std::string& prefix) {
  Expected expected;
  bool in_entry = false;
  for (const std::string& line : text.lines) {
    if (IsEntry(line, folded_name)) {
      in_entry = true;
      expected.status = catalog::LookupStatus::kFound;
      expected.lines.push_back(Shown(line, kNameField));
    } else if (in_entry && IsContinuation(line, prefix)) {
      expected.lines.push_back(Shown(line, ContinuationStart(line, prefix)));
    } else {
      in_entry = false;
    }
  }
  return expected;
}

void Run(const Input& input) {
  const std::string name(input.Field(0).substr(0, 255));
  const std::string prefix(input.Field(1).substr(0, 255));
  std::string list;
  if ((input.Byte(0) & 8) != 0) list = Filler(FillerSize(input.Word(1)), (input.Byte(0) & 16) != 0);
  list += input.Field(2);
  const bool has_list = (input.Byte(0) & 4) == 0;

  Scratch& scratch = Scratch::Get();
  const std::string root = scratch.Reset();
  const std::string dir = scratch.Dir("area");
  const std::string list_name = CatalogueSpelling("FILES.BBS", input.Byte(0) & 3);
  if (has_list) WriteFile(dir + "/" + list_name, list);
  // Every line of the decoy would show as a description line of the name.
  const bool decoy = has_list && (input.Byte(0) & 3) == kSpellingWithDecoy;
  const std::string decoy_list = name + "       DECOY LIST\r\n" + name + "\r\n";
  if (decoy) WriteFile(dir + "/files.bbs", decoy_list);

  platform::FileSystem& fs = FileLayer();
  std::vector<std::string> shown;
  catalog::LookupStatus status = catalog::LookupFBBSDesc(
      fs, dir, name, prefix, [&](std::string_view line) { shown.emplace_back(line); });

  Expected expected;
  if (has_list) {
    expected = Reference(ReadListText(list), FoldedListName(name), prefix);
  } else {
    expected.status = catalog::LookupStatus::kNoList;
  }
  Check(status == expected.status, "lookup status");
  Check(shown.size() == expected.lines.size(), "number of description lines");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    CheckBytes(expected.lines[i], shown[i], "description line " + std::to_string(i));
  }

  // The lookup only reads.
  if (has_list) {
    CheckBytes(list, ReadFile(dir + "/" + list_name), "list after the lookup");
    std::set<std::string> names{list_name};
    if (decoy) {
      names.insert("files.bbs");
      CheckBytes(decoy_list, ReadFile(dir + "/files.bbs"), "the decoy list");
    }
    Check(Names(dir) == names, "the directory holds only the lists");
  } else {
    Check(Names(dir).empty(), "the lookup created nothing");
  }
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 3));
  return 0;
}

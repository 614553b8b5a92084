// Renaming a file with its entry, against the one rule the list needs: a name
// that rename takes is read back as that name. After a rename that went, the
// entry line starts an entry for the area check's reader and names the new
// name there, the lookup of the new name finds the description and its
// continuation line, the check finds neither an entry without a file nor a
// file without an entry, and the file stands under the new name. After a
// refusal the area is as it was.
//
// Input: 1 header byte, then the fields new name, old name.
//   byte 0: bit 0 the old name is the second field (else FILE.ZIP); bit 1 the
//           entry line in small letters; bit 2 the description starts in column
//           10 (else 14)

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/files_bbs.h"
#include "check/area_check.h"
#include "fuzz_support.h"
#include "platform/codepage.h"
#include "transfer/edit.h"

namespace dorventa::fuzz {
namespace {

constexpr std::string_view kPrefix = "   +";

void Run(const Input& input) {
  const std::string new_name(input.Field(0).substr(0, 64));
  std::string old_name = "FILE.ZIP";
  if ((input.Byte(0) & 1) != 0 && !input.Field(1).empty())
    old_name = std::string(input.Field(1).substr(0, 12));
  // The old name must be one the list can hold, as the fixture writes it.
  if (!platform::CatalogueName(old_name) ||
      old_name.find_first_of(std::string_view(" \t\r\n\x1A/\0", 7)) != std::string::npos ||
      old_name == "." || old_name == ".." || !check::IsEntryStart(old_name) ||
      check::IsAreaOwnName(old_name)) {
    old_name = "FILE.ZIP";
  }

  Scratch& scratch = Scratch::Get();
  const std::string root = scratch.Reset();
  std::string settings = std::string("\x02+\x03\x00", 4);
  settings.resize(518, '\0');
  WriteFile(root + "/KALDURIN.INI", settings);
  const std::string dir = scratch.Dir("area");
  const std::string old_cp850 = *platform::CatalogueName(old_name);
  std::string field = (input.Byte(0) & 2) != 0 ? old_cp850 : Fold(old_cp850);
  const std::size_t column = (input.Byte(0) & 4) != 0 ? 9 : 13;
  field.append(field.size() < column ? column - field.size() : 1, ' ');
  const std::string list = field + "the description\r\n" + std::string(kPrefix) + "more of it\r\n";
  WriteFile(dir + "/FILES.BBS", list);
  WriteFile(dir + "/" + old_name, "the file\n");

  Area area(root + "/KALDURIN.INI");
  const transfer::EditResult result =
      transfer::RenameFile(area.fs, area.settings, {dir, old_name, new_name});
  if (!result.ok()) {
    CheckBytes(list, ReadFile(dir + "/FILES.BBS"), "the list after a refusal");
    Check(Exists(dir + "/" + old_name), "the file stays after a refusal");
    Check(!result.line.empty(), "a refusal says why");
    return;
  }

  // The file under its new name.
  Check(Exists(dir + "/" + new_name), "the file under its new name");
  const std::optional<std::string> cp850 = platform::CatalogueName(new_name);
  Check(cp850.has_value(), "a name taken is one code page 850 can write");

  // The entry line as the check reads it: an entry, and of the new name.
  const ListText text = ReadListText(ReadFile(dir + "/FILES.BBS"));
  Check(!text.lines.empty(), "the list keeps its lines");
  const std::string& line = text.lines.front();
  Check(check::IsEntryStart(line), "the renamed line starts an entry");
  Check(Fold(check::EntryName(line)) == Fold(*cp850), "the entry names the new name");

  // The lookup of the new name finds the description and its continuation line.
  std::vector<std::string> shown;
  const catalog::LookupStatus status = catalog::LookupFBBSDesc(
      area.fs, dir, new_name, kPrefix, [&](std::string_view l) { shown.emplace_back(l); });
  Check(status == catalog::LookupStatus::kFound, "the lookup finds the new name");
  Check(!shown.empty() && shown.back() == "more of it",
        "the continuation line stays with the entry");

  // The check sees the file and its entry as one.
  check::CheckOptions options;
  options.prefix = std::string(kPrefix);
  const check::AreaReport report = check::CheckArea(area.fs, dir, options);
  const auto count = [&report](check::FindingKind kind) {
    return report.counts[static_cast<std::size_t>(kind)];
  };
  Check(count(check::FindingKind::kEntryWithoutFile) == 0,
        "no entry without a file after the rename");
  Check(count(check::FindingKind::kFileWithoutEntry) == 0,
        "no file without an entry after the rename");
  Check(count(check::FindingKind::kStaleTemporary) == 0, "no hidden file of ours left");
}

}  // namespace
}  // namespace dorventa::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dorventa::fuzz::Run(dorventa::fuzz::Input(data, size, 1));
  return 0;
}

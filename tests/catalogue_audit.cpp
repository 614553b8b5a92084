/*
 * Splits a catalogue and its temporary list into units, text lines or records, and counts the
 * copies on disk, so that a test can tell what a command lost. ReadBbsLists or ReadRdcLists
 * supplies the bytes, the Available functions turn them into counted units, and TakeOut draws the
 * required units from that count and reports those it cannot find. KeepsEverything judges the
 * bytes as beginnings of the old and new list instead, and Snapshot with Differences compares
 * whole directories. PlainWindow drives the main form: ShowAndClick has to select a file before
 * Press fires a command's handler.
 */
#include "catalogue_audit.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/name_test.h"
#include "support/list_text.h"
#include "test_area.h"

namespace dorventa::testing {

namespace {

constexpr char kCtrlZ = '\x1A';

std::optional<std::string> ReadIfPresent(platform::FileSystem& fs, const std::string& dir,
                                         std::string_view name) {
  catalog::CataloguePath path = catalog::FindCatalogue(fs, dir, name);
  if (!path.found) return std::nullopt;
  return ReadBytes(path.path);
}

void AddUnits(Units& units, const std::vector<std::string>& list) {
  // A unit seen for the first time starts at 0, so two equal lines end up as a count of 2 and both
  // can be asked for.
  for (const std::string& unit : list) ++units[unit];
}

}  // namespace

ListFiles ReadLists(const std::string& dir, std::string_view name,
                    std::string_view temporary_name) {
  platform::RealFileSystem fs;  // without the fault hook of the command under test
  return {ReadIfPresent(fs, dir, name), ReadIfPresent(fs, dir, temporary_name)};
}

ListFiles ReadBbsLists(const std::string& dir) {
  return ReadLists(dir, catalog::kFilesBbs, catalog::kFilesNewBbs);
}

ListFiles ReadRdcLists(const std::string& dir) {
  return ReadLists(dir, catalog::kFilesRdc, catalog::kFilesNewRdc);
}

std::vector<std::string> BbsUnits(std::string_view bytes) {
  if (bytes.empty()) return {};  // nothing to keep, not one empty line
  ListText text = ReadListText(bytes);
  std::vector<std::string> units = std::move(text.lines);
  // The tail is cut from the original bytes, Ctrl-Z included, which is how TakeOut tells it from a
  // line. Two lines A and B followed by Ctrl-Z and "xy" give three units.
  if (text.ends_at_ctrl_z) units.emplace_back(bytes.substr(text.end));
  return units;
}

std::vector<std::string> RdcUnits(std::string_view bytes) {
  std::vector<std::string> units;
  std::size_t pos = 0;
  // With records of 16 bytes, a list of 40 bytes gives units at 0 and 16, and the 8 bytes left
  // over become the fragment below.
  for (; pos + catalog::kRecordSize <= bytes.size(); pos += catalog::kRecordSize) {
    units.emplace_back(bytes.substr(pos, catalog::kRecordSize));
  }
  if (pos < bytes.size()) units.emplace_back(bytes.substr(pos));
  return units;
}

// A line that stands in both lists is available twice, so each copy can meet one requirement.
Units AvailableBbsUnits(const ListFiles& lists) {
  Units units;
  if (lists.catalogue) AddUnits(units, BbsUnits(*lists.catalogue));
  if (lists.temporary) AddUnits(units, BbsUnits(*lists.temporary));
  return units;
}

// A record is compared with all its bytes, so one whose counter has changed does not stand in for
// the old one.
Units AvailableRdcUnits(const ListFiles& lists) {
  Units units;
  if (lists.catalogue) AddUnits(units, RdcUnits(*lists.catalogue));
  if (lists.temporary) AddUnits(units, RdcUnits(*lists.temporary));
  return units;
}

void Loss::Add(const Loss& other) {
  bytes += other.bytes;
  missing.insert(missing.end(), other.missing.begin(), other.missing.end());
}

Loss TakeOut(Units& available, const std::vector<std::string>& required, bool bbs) {
  Loss loss;
  for (const std::string& unit : required) {
    auto it = available.find(unit);
    // A unit that has been used up stays in the map with count 0, so finding it is not enough. If
    // a line is required twice and there once, the second is lost.
    if (it != available.end() && it->second > 0) {
      --it->second;
      continue;
    }
    // A text line was stored with its line end; the tail behind a Ctrl-Z as it is.
    const bool line = bbs && (unit.empty() || unit[0] != kCtrlZ);
    // A lost line of 9 characters counts 11 bytes, an empty one 2, a record its plain 16.
    loss.bytes += unit.size() + (line ? 2 : 0);
    loss.missing.push_back(Printable(unit));
  }
  return loss;
}

// Take `before` as "ab" and `after` as "abcd". A catalogue of "abc" passes as partly appended, "a"
// passes only if the temporary list is exactly "abcd", and "abx" fails because `after` does not
// start with it.
bool KeepsEverything(std::string_view before, std::string_view after, const ListFiles& now) {
  const std::string_view catalogue = now.catalogue ? std::string_view(*now.catalogue) : "";
  if (catalogue == before || catalogue == after) return true;
  if (!after.starts_with(catalogue)) return false;
  if (catalogue.starts_with(before)) return true;  // appended to in part
  return now.temporary && *now.temporary == after;
}

DirSnapshot Snapshot(const std::string& dir) {
  DirSnapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    struct stat st {};
    // lstat describes a symbolic link itself, so a link whose target is missing is still recorded.
    if (::lstat(path.c_str(), &st) != 0) continue;  // gone meanwhile
    // The mode is printed in decimal, so permissions of 0644 read "mode 420".
    std::string what =
        "mode " + std::to_string(st.st_mode & 07777) + " links " + std::to_string(st.st_nlink);
    if (S_ISDIR(st.st_mode)) {
      what = "directory " + what;
    } else if (S_ISLNK(st.st_mode)) {
      what = "link to " + std::filesystem::read_symlink(path).string();
    } else if (S_ISREG(st.st_mode)) {
      what += ": " + ReadBytes(path).value_or("<unreadable>");
    } else {
      what = "special " + what;
    }
    snapshot.entries[entry.path().filename().string()] = what;
  }
  return snapshot;
}

std::string Differences(const DirSnapshot& expected, const DirSnapshot& actual) {
  std::string text;
  auto describe = [](const DirSnapshot& s, const std::string& name) {
    auto it = s.entries.find(name);
    return it == s.entries.end() ? std::string("<absent>") : it->second;
  };
  // Serves as a sorted set of the names from both sides, so an entry that exists on one side only
  // is reported too, and none twice.
  std::map<std::string, bool> names;
  for (const auto& [name, what] : expected.entries) names[name] = true;
  for (const auto& [name, what] : actual.entries) names[name] = true;
  for (const auto& [name, unused] : names) {
    const std::string was = describe(expected, name);
    const std::string is = describe(actual, name);
    // The full texts are compared, before Printable shapes them for the message.
    if (was == is) continue;
    text += "\n  " + name + ": expected " + Printable(was, 400) + "\n  " +
            std::string(name.size(), ' ') + "  found    " + Printable(is, 400);
  }
  return text;
}

bool IsWorkFile(std::string_view name) {
  // This prefix must match in its exact case, while the list names below are folded first.
  if (name.starts_with(".dorventa-")) return true;
  const std::string folded = catalog::FoldName(name);
  return folded == catalog::kFilesNewBbs || folded == catalog::kFilesNewRdc;
}

std::vector<std::string> WorkFiles(const DirSnapshot& snapshot) {
  std::vector<std::string> found;
  for (const auto& [name, what] : snapshot.entries) {
    if (IsWorkFile(name)) found.push_back(name);
  }
  return found;
}

std::unique_ptr<ui::SettingsDialog> ScriptedBoxes::CreateSettingsDialog() {
  throw std::logic_error("these tests open no settings dialog");
}

void PlainPane::Show(const std::string& dir) {
  drive.SelectVolumeOf(dir);
  directories.SetDirectory(dir);
  // The file list takes the directory from the directory list, so that one has to be set before
  // it.
  files.SetDirectory(directories.Directory());
}

// `form` is declared last in the class, so the controls and boxes it is given are built before it
// and destroyed after it.
PlainWindow::PlainWindow(platform::FileSystem& fs, settings::SettingsFile& settings)
    : form(fs, settings,
           {upper.controls(), lower.controls(), up_move, down_move, up_copy, down_copy}, boxes) {}

bool PlainWindow::ShowAndClick(const std::string& upper_dir, const std::string& lower_dir,
                               const std::string& name) {
  upper.Show(upper_dir);
  lower.Show(lower_dir);
  // Without a selection no click is sent, so a caller that gets false should not go on to Press.
  if (!upper.files.Select(name)) return false;
  form.FileListBox1OnLMouseClick();
  return true;
}

const char* CommandName(Command command) {
  switch (command) {
    case Command::kMove:
      return "move";
    case Command::kCopy:
      return "copy";
    case Command::kDelete:
      return "delete";
  }
  return "?";
}

void Press(PlainWindow& window, Command command) {
  switch (command) {
    case Command::kMove:
      window.form.DownMoveOnLMouseClick();
      break;
    case Command::kCopy:
      window.form.DownCopyOnLMouseClick();
      break;
    case Command::kDelete:
      window.form.DelButtonOnLMouseClick();
      break;
  }
}

}  // namespace dorventa::testing

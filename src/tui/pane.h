#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "ui/components.h"
#include "ui/inline_controls.h"
#include "ui/name_order.h"
#include "ui/tform1.h"

namespace dorventa::tui {

/// One line of a pane's listing: its name (the file system's bytes; ".." for
/// the parent) and whether it is a directory.
using PaneEntry = platform::DirectoryEntry;

/// A name of a listing, its sort key (ui::AppendNameKey) and its place there,
/// for sorting the listing.
using SortKey = ui::NameKey;

/// The mounted volumes a pane may be put on, as the window's drive box lists them.
using VolumeList = std::function<std::vector<std::string>()>;

/// One pane of the terminal program: its directory, the listing (".." first,
/// then the subdirectories, then the files, each group in the order people
/// read names, ui::NameOrder), the
/// cursor, the marks, and what its description list and counter show. It
/// offers the main window's handlers (ui::TForm1) the controls of a pane.
///
/// The listing is read from the directory once, in one pass that takes each
/// entry's type from the directory itself (FileSystem::ListEntries), and only
/// when it is first looked at after the directory was set: the handlers may set
/// it several times in a row for one reading.
///
/// What the handlers take for the pane's selection: the marked files, or, when
/// none is marked, the file under the cursor. Re-reading the same directory
/// keeps the cursor on its name (or its place) and drops the marks.
class PaneModel {
 public:
  PaneModel(platform::FileSystem& fs, VolumeList volumes);
  PaneModel(const PaneModel&) = delete;
  PaneModel& operator=(const PaneModel&) = delete;

  /// The controls the handlers work on.
  ui::PaneControls controls();

  /// The directory the pane shows (the directory list's).
  const std::string& directory() const { return dir_; }
  /// Sets the directory list's directory, as opening a line of it does; the
  /// handler then gives the file list the same.
  void SetDirectory(const std::string& dir);
  /// The volume the pane is on (the drive box's).
  const std::string& volume() const { return volume_; }
  /// Chooses a volume, as picking it in the drive box does.
  void ChooseVolume(const std::string& mount_point) { volume_ = mount_point; }

  /// The lines of the listing.
  std::size_t size();
  const PaneEntry& entry(std::size_t index);
  /// Whether the directory could be read.
  bool readable();
  std::size_t cursor();
  /// The entry under the cursor; nothing in an empty listing.
  const PaneEntry* CursorEntry();
  /// Moves the cursor to `index`, kept within the listing.
  void MoveTo(std::size_t index);
  void MoveBy(long delta);
  /// Puts the cursor on the entry of that name; false when there is none.
  bool Focus(std::string_view name);
  /// The first line shown; kept so that the cursor shows in `rows` lines.
  std::size_t TopFor(std::size_t rows);

  bool marked(std::size_t index);
  std::size_t marked_count();
  /// Marks or unmarks the file under the cursor (a directory takes no mark).
  void ToggleMark();
  /// Marks every file that is not marked and unmarks the others.
  void InvertMarks();

  /// Moves the cursor to the first entry whose name begins with `prefix` (the
  /// letters a to z in either case); false, the cursor staying, when none does.
  bool FindPrefix(std::string_view prefix);

  /// What the description list and the counter field show.
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& counter() const { return counter_; }

  /// While it lives, the pane's selection is the file under the cursor alone,
  /// marks or not: for showing that file, renaming it, editing its description.
  class CursorScope {
   public:
    explicit CursorScope(PaneModel& pane) : pane_(pane) { pane_.cursor_only_ = true; }
    ~CursorScope() { pane_.cursor_only_ = false; }
    CursorScope(const CursorScope&) = delete;
    CursorScope& operator=(const CursorScope&) = delete;

   private:
    PaneModel& pane_;
  };

  /// How often the description list was emptied: a command that shows its
  /// outcome empties it first.
  int clears() const { return clears_; }
  /// How often the pane read a directory.
  int reads() const { return reads_; }

 private:
  class Files : public ui::FileList {
   public:
    explicit Files(PaneModel& pane) : pane_(pane) {}
    std::optional<std::string> SelectedName() const override;
    std::vector<std::string> SelectedNames() const override;
    void SetDirectory(const std::string& dir) override;

   private:
    PaneModel& pane_;
  };
  class Directories : public ui::DirectoryList {
   public:
    explicit Directories(PaneModel& pane) : pane_(pane) {}
    std::string Directory() const override { return pane_.dir_; }
    void SetDirectory(const std::string& dir) override { pane_.SetDirectory(dir); }

   private:
    PaneModel& pane_;
  };
  class Drive : public ui::DriveSelector {
   public:
    explicit Drive(PaneModel& pane) : pane_(pane) {}
    std::string Volume() const override { return pane_.volume_; }
    void SelectVolumeOf(const std::string& path) override;

   private:
    PaneModel& pane_;
  };
  class Descriptions : public catalog::DescriptionList {
   public:
    explicit Descriptions(PaneModel& pane) : pane_(pane) {}
    void Clear() override {
      pane_.lines_.clear();
      ++pane_.clears_;
    }
    void Append(std::string_view line) override { pane_.lines_.emplace_back(line); }

   private:
    PaneModel& pane_;
  };
  class Counter : public ui::CounterField {
   public:
    explicit Counter(PaneModel& pane) : pane_(pane) {}
    void SetText(std::string_view text) override { pane_.counter_ = text; }

   private:
    PaneModel& pane_;
  };

  /// Reads the listing when the directory changed since it was read.
  void Read();
  std::size_t Size() const;
  const PaneEntry& At(std::size_t index) const;
  const PaneEntry* FileAt(std::size_t index) const;

  platform::FileSystem& fs_;
  VolumeList volumes_;
  Files files_{*this};
  Directories directories_{*this};
  Drive drive_{*this};
  Descriptions descriptions_{*this};
  Counter counter_field_{*this};
  ui::StateButton del_;

  std::string dir_ = "/";
  std::string volume_ = "/";
  std::optional<std::string> to_read_;  // set by the file list, read when looked at
  std::string listed_dir_;              // the directory the listing is of
  /// The listing as the directory gave it, and its order: ".." first where
  /// `parent_`, then listed_[order_[0]], listed_[order_[1]], ...
  std::vector<platform::DirectoryEntry> listed_;
  std::vector<SortKey> order_;  // the names view listed_, the keys sort_keys_
  std::string sort_keys_;
  bool parent_ = false;
  bool readable_ = true;
  std::vector<char> marks_;
  std::size_t marked_ = 0;
  std::size_t cursor_ = 0;
  std::size_t top_ = 0;
  bool cursor_only_ = false;
  std::vector<std::string> lines_;
  std::string counter_{ui::kCounterStartText};
  int reads_ = 0;
  int clears_ = 0;
};

/// The directory above `dir`; the root for the root.
std::string ParentOf(const std::string& dir);

}  // namespace dorventa::tui

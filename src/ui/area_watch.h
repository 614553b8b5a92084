#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/name_list.h"

// How a pane follows its area while other programs change it (a board that
// takes an upload, a sysop's shell, a tosser): what to watch, when to read the
// directory again, and how to bring a list of a hundred thousand names up to
// date without starting it anew.
namespace dorventa::ui {

/// One step that brings a sorted list up to date in place: `count` rows taken
/// out at `row`, or `count` names put in at `row`, the names
/// new_names[from, from + count). `row` counts in the list as the steps before
/// left it, so the steps apply in order.
struct ListEdit {
  enum class Kind { kRemove, kInsert };
  Kind kind = Kind::kRemove;
  std::size_t row = 0;
  std::size_t count = 0;
  std::size_t from = 0;
  bool operator==(const ListEdit&) const = default;
};

/// The fewest runs of removals and insertions that turn `old_names` into
/// `new_names`, both in the panes' order (ui::NameOrder) and each name once (a
/// directory's listing):
/// a name in both stays where it is, so whatever a view keeps on it (selection,
/// current item) stays with it. One pass over both lists.
std::vector<ListEdit> SortedListEdits(const NameList& old_names, const NameList& new_names);

/// The catalogues among a directory's files (`names`, as a listing gives them):
/// every FILES.BBS and FILES.RDC, in any case, as paths in `dir`. A watch on the
/// directory sees files come and go but not a catalogue that grows, so these
/// are watched as files too; a replaced one is a new file and is watched anew.
std::vector<std::string> WatchedCatalogues(const std::string& dir, const NameList& names);

/// When a pane reads its directory again after changes: once they have settled
/// for a moment, so that a burst of them (a board rewriting a catalogue, a
/// batch of uploads) costs one reading; but no later than a little while after
/// the first, so that a directory that never rests is still followed.
class ChangeSettler {
 public:
  using Clock = std::chrono::steady_clock;
  /// How long the changes must rest.
  static constexpr std::chrono::milliseconds kSettle{200};
  /// How long after the first change of a burst the reading comes at the latest.
  static constexpr std::chrono::milliseconds kLatest{800};

  /// A change at `now`: how long from now to read (the timer's new interval).
  std::chrono::milliseconds Changed(Clock::time_point now);
  /// The reading begins: the next change starts a new burst.
  void Reading() { first_.reset(); }

 private:
  std::optional<Clock::time_point> first_;
};

}  // namespace dorventa::ui

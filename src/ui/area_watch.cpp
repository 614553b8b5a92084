/*
 * Works out how a shown file list follows its directory: the edits from the old names to the new,
 * the catalogue files to watch, and the wait before the next reading. SortedListEdits hands single
 * rows to Add, which joins them into runs. The wait depends on first_, which Changed sets and
 * Reading clears.
 */
#include "ui/area_watch.h"

#include <algorithm>
#include <string_view>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "platform/paths.h"
#include "ui/name_order.h"

namespace dorventa::ui {

namespace {

// Adds one removal or insertion, joined to the step before when it continues it.
void Add(std::vector<ListEdit>& edits, ListEdit::Kind kind, std::size_t row, std::size_t from) {
  if (!edits.empty()) {
    ListEdit& last = edits.back();
    // A removal moves the later rows up, so the next one has the same row: three in turn at row 5
    // become one step with count 3. Insertions advance in both `row` and `from`.
    if (last.kind == kind && kind == ListEdit::Kind::kRemove && last.row == row) {
      ++last.count;
      return;
    }
    if (last.kind == kind && kind == ListEdit::Kind::kInsert && last.row + last.count == row &&
        last.from + last.count == from) {
      ++last.count;
      return;
    }
  }
  edits.push_back({kind, row, 1, from});
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return upper(x) == upper(y);
  });
}

}  // namespace

std::vector<ListEdit> SortedListEdits(const NameList& old_names, const NameList& new_names) {
  std::vector<ListEdit> edits;
  std::size_t i = 0;    // in old_names
  std::size_t j = 0;    // in new_names
  std::size_t row = 0;  // in the list as the steps so far leave it
  while (i < old_names.size() || j < new_names.size()) {
    // Needs both lists sorted by NameBefore; names of which neither comes before the other are the
    // same. From A, B, C to B, C, D: remove row 0, pass B and C, insert at row 2 from index 2.
    if (j == new_names.size() || (i < old_names.size() && NameBefore(old_names[i], new_names[j]))) {
      Add(edits, ListEdit::Kind::kRemove, row, 0);
      ++i;
    } else if (i == old_names.size() || NameBefore(new_names[j], old_names[i])) {
      Add(edits, ListEdit::Kind::kInsert, row, j);
      ++j;
      ++row;
    } else {
      ++i;
      ++j;
      ++row;
    }
  }
  return edits;
}

std::vector<std::string> WatchedCatalogues(const std::string& dir, const NameList& names) {
  std::vector<std::string> paths;
  for (const std::string_view name : names) {
    if (SameIgnoringCase(name, catalog::kFilesBbs) || SameIgnoringCase(name, catalog::kFilesRdc)) {
      paths.push_back(platform::JoinPath(dir, name));
    }
  }
  return paths;
}

std::chrono::milliseconds ChangeSettler::Changed(Clock::time_point now) {
  if (!first_) first_ = now;
  // With the first change at 0 ms, one at 300 waits the full 200, one at 700 only 100, and one at
  // 900 gives 0 instead of a negative wait.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*first_ + kLatest - now);
  return std::clamp(left, std::chrono::milliseconds(0), kSettle);
}

}  // namespace dorventa::ui

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace dorventa::catalog {

/// Folds the 26 letters a to z to A to Z; every other byte stays.
inline char FoldByte(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string FoldName(std::string_view name);

/// The entry-line test: the line's first N bytes, folded, equal the folded name
/// of N bytes, and the byte behind them is a blank, a tab or the end of the line.
/// The empty name matches no line. `line_head` is the line's start (at least N + 1
/// bytes of it when the line is that long).
bool IsEntryLine(std::string_view line_head, std::string_view folded_name);

/// Whether the line starts with the configured prefix, compared as read. The
/// empty prefix starts no line.
bool HasContinuationPrefix(std::string_view line_head, std::string_view prefix);

/// The continuation test of a line behind an entry: it starts with the
/// configured prefix, or with a blank or a tab whatever the prefix. No entry
/// line starts with a blank, and areas from other tools indent their
/// continuation lines their own way; the prefix decides only how new lines are
/// written.
bool IsContinuationLine(std::string_view line_head, std::string_view prefix);

/// Where a continuation line's text starts: behind the prefix where the line
/// has it, else behind its leading blanks and tabs.
std::size_t ContinuationTextStart(std::string_view line_head, std::string_view prefix);

/// Why a file name cannot stand in a description list as the boards list
/// their files: a character that ends the name or the line early (a blank, a
/// control character), one of `" * + , / : ; < = > ? [ \ ] |` that a board
/// cannot list, or a first character that makes the line no entry line ('.',
/// '-', '#'). `at_start` tells the last kind from the others.
struct NameFault {
  char character = 0;
  bool at_start = false;
};
std::optional<NameFault> UnlistableName(std::string_view name);

/// A name's character as a message names it: 'c' for a printable one, 0x09
/// for any other.
std::string ShownCharacter(char c);

/// Several folded names at once, for the commands that act on many files: the
/// entry-line test against all of them with one lookup per line.
class EntryNames {
 public:
  explicit EntryNames(const std::vector<std::string>& folded_names);
  /// The folded name whose entry line `line_head` is, or empty when it is none of
  /// theirs; of two that match (one is the other with more words), the longer.
  std::string_view Match(std::string_view line_head) const;

 private:
  std::unordered_set<std::string> plain_;  ///< names without a blank or tab
  std::size_t shortest_plain_ = SIZE_MAX;  ///< the lengths of plain_'s names
  std::size_t longest_plain_ = 0;
  std::vector<std::string> spaced_;  ///< the others, tested one by one
};

/// Tells the lines of one file's entries from the rest, as the lookup and the
/// copy read them: an entry line starts an entry, continuation lines directly
/// behind it belong to it, any other line ends it.
class EntryTracker {
 public:
  enum class Kind { kEntry, kContinuation, kOther };

  EntryTracker(std::string_view folded_name, std::string_view prefix)
      : name_(folded_name), prefix_(prefix) {}

  Kind Classify(std::string_view line_head) {
    if (IsEntryLine(line_head, name_)) {
      in_entry_ = true;
      return Kind::kEntry;
    }
    if (in_entry_ && IsContinuationLine(line_head, prefix_)) return Kind::kContinuation;
    in_entry_ = false;
    return Kind::kOther;
  }

 private:
  std::string_view name_;
  std::string_view prefix_;
  bool in_entry_ = false;
};

}  // namespace dorventa::catalog

/*
 * Reads the start of a list line as bytes and decides whether it opens the entry of a given file
 * name, continues one, or does neither. Comparisons expect a name that FoldName has already folded
 * and fold just the line's side. IsEntryLine tests one name; EntryNames sorts many names by
 * whether they hold a blank, so that Match can look up a line's first word in a set and try the
 * rest in turn. UnlistableName works the other way round and finds what keeps a name out of a
 * list.
 */
#include "catalog/name_test.h"

#include <algorithm>
#include <cstdio>

#include "catalog/bbs_reader.h"

namespace dorventa::catalog {

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldByte(c);
  return folded;
}

std::optional<NameFault> UnlistableName(std::string_view name) {
  constexpr std::string_view kNotListed = " \"*+,/:;<=>?[\\]|";
  for (char c : name) {
    // Where char is signed, a byte from 0x80 up is negative and would pass for a control
    // character; as unsigned it is accepted.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || kNotListed.find(c) != std::string_view::npos)
      return NameFault{c, false};
  }
  // Reached once no character is bad anywhere, so "-a b" is reported for its blank and not for the
  // dash. An empty name has no fault here.
  if (!name.empty() && (name[0] == '.' || name[0] == '-' || name[0] == '#'))
    return NameFault{name[0], true};
  return std::nullopt;
}

std::string ShownCharacter(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7F) return std::string("'") + c + "'";
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(u));
  return text;
}

bool IsEntryLine(std::string_view line_head, std::string_view folded_name) {
  const std::size_t n = folded_name.size();
  // With n below kHeadSize, the byte behind the name still lies within a head of kHeadSize bytes.
  if (n == 0 || n >= kHeadSize || line_head.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldByte(line_head[i]) != folded_name[i]) return false;
  }
  // The size is compared first, so that line_head[n] is not read past the end. "READ" does not
  // match "READ.ME 12", whose next byte is a dot.
  return line_head.size() == n || line_head[n] == ' ' || line_head[n] == '\t';
}

bool HasContinuationPrefix(std::string_view line_head, std::string_view prefix) {
  return !prefix.empty() && line_head.substr(0, prefix.size()) == prefix;
}

bool IsContinuationLine(std::string_view line_head, std::string_view prefix) {
  if (!line_head.empty() && (line_head[0] == ' ' || line_head[0] == '\t')) return true;
  return HasContinuationPrefix(line_head, prefix);
}

std::size_t ContinuationTextStart(std::string_view line_head, std::string_view prefix) {
  // The prefix goes first: with the prefix "  |", the line "  |text" starts its text at 3, while
  // skipping blanks alone would stop at 2 and leave the mark in the text.
  if (HasContinuationPrefix(line_head, prefix)) return prefix.size();
  std::size_t start = 0;
  while (start < line_head.size() && (line_head[start] == ' ' || line_head[start] == '\t')) ++start;
  return start;
}

EntryNames::EntryNames(const std::vector<std::string>& folded_names) {
  for (const std::string& name : folded_names) {
    if (name.empty() || name.size() >= kHeadSize) continue;  // matches no line
    if (name.find_first_of(" \t") == std::string::npos) {
      plain_.insert(name);
      shortest_plain_ = std::min(shortest_plain_, name.size());
      longest_plain_ = std::max(longest_plain_, name.size());
    } else {
      spaced_.push_back(name);
    }
  }
}

// The view returned points into this object's own strings and must not outlive it. With "READ" and
// "READ ME" kept, the line "read me first" gives "READ ME".
std::string_view EntryNames::Match(std::string_view line_head) const {
  // Where two names match, the longer one is the line's: a name with a blank
  // matches past the first word, which is all a plain name can match.
  std::string_view longest;
  for (const std::string& name : spaced_) {
    if (name.size() > longest.size() && IsEntryLine(line_head, name)) longest = name;
  }
  if (!longest.empty()) return longest;
  // A name without blanks is the line's first word, as IsEntryLine compares it.
  if (plain_.empty()) return {};
  // A line that starts with a blank gives a word of 0 bytes, shorter than any name kept, and so
  // falls out at the length test.
  std::size_t end = 0;
  while (end < line_head.size() && line_head[end] != ' ' && line_head[end] != '\t') ++end;
  // Most lines are other files' entries: a word of another length is none of these.
  if (end < shortest_plain_ || end > longest_plain_) return {};
  const std::string word = FoldName(line_head.substr(0, end));
  auto found = plain_.find(word);
  return found == plain_.end() ? std::string_view() : std::string_view(*found);
}

}  // namespace dorventa::catalog

#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace dorventa::cli {

/// The NAME operands of a command, with "-" standing for names read from
/// standard input: one per line, for scripts; empty lines are skipped and a CR
/// at a line's end is dropped. Raises UsageError for a second "-", for a name
/// given twice and when no name is given at all; a standard input without a
/// name gives no names, and the command has nothing to do.
std::vector<std::string> ExpandNames(const std::vector<std::string>& operands, std::istream& in);

/// Whether NAME operands go as one command over several files: more than one,
/// or names read from standard input. A single NAME keeps the single command.
bool IsBatch(const std::vector<std::string>& operands);

}  // namespace dorventa::cli

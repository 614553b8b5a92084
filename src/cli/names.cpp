#include "cli/names.h"

#include <istream>
#include <set>

#include "cli/command_support.h"

namespace dorventa::cli {

std::vector<std::string> ExpandNames(const std::vector<std::string>& operands, std::istream& in) {
  std::vector<std::string> names;
  bool read_input = false;
  auto add = [&names, seen = std::set<std::string>()](std::string name) mutable {
    if (!seen.insert(name).second) throw UsageError("name given twice: " + name);
    names.push_back(std::move(name));
  };
  for (const std::string& operand : operands) {
    if (operand != "-") {
      add(operand);
      continue;
    }
    if (read_input) throw UsageError("'-' may stand once for the names on standard input");
    read_input = true;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) add(line);
    }
  }
  // Standard input without a name is a day with nothing to do, as for
  // `xargs -r`; no name at all on the command line is a mistake.
  if (names.empty() && !read_input) throw UsageError("no file names given");
  return names;
}

bool IsBatch(const std::vector<std::string>& operands) {
  return operands.size() > 1 || (operands.size() == 1 && operands[0] == "-");
}

}  // namespace dorventa::cli

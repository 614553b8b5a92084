#include "catalog/name_test.h"

#include "catalog/bbs_reader.h"

namespace dorventa::catalog {

std::string FoldName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = FoldByte(c);
  return folded;
}

bool IsEntryLine(std::string_view line_head, std::string_view folded_name) {
  const std::size_t n = folded_name.size();
  if (n == 0 || n >= kHeadSize || line_head.size() < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (FoldByte(line_head[i]) != folded_name[i]) return false;
  }
  return line_head.size() == n || line_head[n] == ' ' || line_head[n] == '\t';
}

bool HasContinuationPrefix(std::string_view line_head, std::string_view prefix) {
  return !prefix.empty() && line_head.substr(0, prefix.size()) == prefix;
}

}  // namespace dorventa::catalog

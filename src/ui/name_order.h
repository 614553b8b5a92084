#pragma once

#include <string_view>

// The order the panes show names in: as people read them. Letters compare
// without regard to case, a run of digits by its number ("FILE2" before
// "FILE10"); names that differ only there keep an order (by their bytes), so
// that no two names are ever the same place.
namespace dorventa::ui {

/// True when `a` stands before `b`.
bool NameBefore(std::string_view a, std::string_view b);

/// NameBefore as a function object, for std::sort and the like.
struct NameOrder {
  bool operator()(std::string_view a, std::string_view b) const { return NameBefore(a, b); }
};

}  // namespace dorventa::ui

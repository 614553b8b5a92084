#pragma once

#include <string_view>

namespace dorventa {

/// The program's title and version, as the window's caption shows it.
inline constexpr std::string_view kCaption = "Dorventa v1.3 (7.11.96)";

}  // namespace dorventa

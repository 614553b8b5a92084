#pragma once

// Bytes in a form fit for a failure message.

#include <cstddef>
#include <string>
#include <string_view>

namespace dorventa::testing {

/// Printable ASCII as it is, every other byte and the backslash as \xNN; at most
/// `limit` bytes, then "... (N bytes)" with the whole size.
std::string Printable(std::string_view bytes, std::size_t limit = 80);

}  // namespace dorventa::testing

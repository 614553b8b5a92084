#pragma once

// The bytes of the catalogues as the tests write and expect them: description
// list lines with their CR LF, and FILES.RDC records.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace dorventa::testing {

/// The lines, each followed by CR LF.
std::string CrLf(std::initializer_list<std::string_view> lines);

/// A FILES.RDC record: the name as given, padded with `pad` to 12 bytes (cut at
/// 12), then the counter in little-endian order.
std::string RdcRecord(std::string_view name, std::int32_t count, char pad = '\0');

}  // namespace dorventa::testing

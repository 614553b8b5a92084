/*
 * Builds catalogue bytes by plain appending, so no line end or terminator is added beyond what the
 * loops write.
 */
#include "support/catalogue_bytes.h"

namespace dorventa::testing {

std::string CrLf(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string RdcRecord(std::string_view name, std::int32_t count, char pad) {
  std::string record(name.substr(0, 12));
  record.resize(12, pad);
  // Unsigned, so the shifts are well defined for negative counts too: 42 gives 2A 00 00 00, -1
  // gives FF FF FF FF.
  const auto value = static_cast<std::uint32_t>(count);
  for (int i = 0; i < 4; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
  return record;
}

}  // namespace dorventa::testing

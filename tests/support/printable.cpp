/*
 * Escapes bytes one by one; the limit counts input bytes, not output characters, so two control
 * bytes under a limit of 2 become eight characters.
 */
#include "support/printable.h"

#include <cstdio>

namespace dorventa::testing {

std::string Printable(std::string_view bytes, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < limit; ++i) {
    // Unsigned, so that bytes from 0x80 up print as two hex digits instead of a sign-extended
    // value.
    auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      text += escaped;
    }
  }
  if (bytes.size() > limit) text += "... (" + std::to_string(bytes.size()) + " bytes)";
  return text;
}

}  // namespace dorventa::testing

/*
 * Rebuilds a byte string as terminal text, one UTF-8 sequence at a time. Printable runs the loop:
 * DecodeUtf8 either yields a code point and moves the position, or refuses and leaves it, and
 * Printable then steps a single byte itself. Code points that pass go back through EncodeUtf8. No
 * state outlives a call.
 */
#include "l10n/printable.h"

namespace dorventa::l10n {

// `at` must lie inside `text`, as the first byte is read unchecked; on false, `code` may hold a
// partial value.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t extra = 0;
  if (lead < 0x80) {
    code = lead;
    ++at;
    return true;
  }
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    code = lead & 0x1Fu;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    code = lead & 0x0Fu;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    code = lead & 0x07u;
  } else {
    return false;
  }
  if (at + extra >= text.size()) return false;
  for (std::size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return false;
    code = (code << 6) | (next & 0x3Fu);
  }
  // Smallest code point for each count of continuation bytes. C0 AF decodes to 0x2F with one such
  // byte, below 0x80, so this overlong form is refused.
  static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
  if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return false;
  }
  at += extra + 1;
  return true;
}

std::string EncodeUtf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string Printable(std::string_view bytes, bool keep_tabs) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t code = 0;
    if (!DecodeUtf8(bytes, at, code)) {
      out += "\uFFFD";
      // One byte only, so that a valid character right behind a broken lead survives: C3 41 gives
      // U+FFFD and then A.
      ++at;
      continue;
    }
    if (code == '\t') {
      out += keep_tabs ? '\t' : ' ';
    } else if (code < 0x20) {
      // ESC, 0x1B, becomes U+241B.
      out += EncodeUtf8(0x2400 + code);
    } else if (code == 0x7F) {
      out += "\u2421";
    } else if (code >= 0x80 && code < 0xA0) {
      out += "\uFFFD";  // C1 controls: some terminals take 0x9B for ESC [
    } else if (code == 0x2028 || code == 0x2029 || (code >= 0x202A && code <= 0x202E) ||
               (code >= 0x2066 && code <= 0x2069)) {
      out += "\uFFFD";  // line breaks and the direction overrides that reorder a line
    } else {
      out += EncodeUtf8(code);
    }
  }
  return out;
}

}  // namespace dorventa::l10n

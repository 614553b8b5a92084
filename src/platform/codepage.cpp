/*
 * Converts text between UTF-8 and code page 850 through iconv. ASCII bytes are the same in both,
 * so each conversion first tries that shortcut and returns a plain copy. Text bound for the code
 * page passes IsValidUtf8 before Convert, which keeps malformed input apart from characters the
 * code page lacks. Each Convert opens its own descriptor, so calls share no conversion state.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "platform/unique_handles.h"

namespace dorventa::platform {

namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Runs iconv over the whole input; nothing when a character cannot be converted.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
  const UniqueIconv cd(::iconv_open(to, from));
  if (!cd) throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
  // A code page 850 byte becomes at most 3 bytes of UTF-8, and the other direction never grows, so
  // a single iconv call has room enough.
  std::string output(input.size() * 4 + 4, '\0');
  char* in = const_cast<char*>(input.data());
  std::size_t in_left = input.size();
  char* out = output.data();
  std::size_t out_left = output.size();
  const std::size_t rc = ::iconv(cd.get(), &in, &in_left, &out, &out_left);
  if (rc == static_cast<std::size_t>(-1) || rc != 0) return std::nullopt;  // rc > 0: inexact
  output.resize(output.size() - out_left);
  return output;
}

}  // namespace

std::optional<std::string> Utf8ToCp850(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  if (!IsValidUtf8(utf8)) return std::nullopt;
  return Convert("CP850", "UTF-8", utf8);
}

std::string Cp850ToUtf8(std::string_view cp850) {
  if (IsAscii(cp850)) return std::string(cp850);
  std::optional<std::string> converted = Convert("UTF-8", "CP850", cp850);
  if (!converted) throw std::runtime_error("iconv failed on code page 850 text");
  return *converted;
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t extra;
    char32_t code;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1;
      code = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2;
      code = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3;
      code = c & 0x07;
    } else {
      return false;
    }
    // i + extra is the index of the sequence's last byte: a sequence cut off by the end of the
    // input is refused before the loop could read past it.
    if (i + extra >= bytes.size()) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      auto cc = static_cast<unsigned char>(bytes[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      code = (code << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
    static constexpr char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // C3 A9 decodes to 0xE9 and passes; C0 80 decodes to 0, below the 0x80 that a two-byte form
    // must reach, and is refused.
    if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return false;
    }
    i += extra + 1;
  }
  return true;
}

std::optional<std::string> CatalogueName(std::string_view file_name) {
  if (IsAscii(file_name)) return std::string(file_name);
  if (!IsValidUtf8(file_name)) return std::string(file_name);
  return Convert("CP850", "UTF-8", file_name);
}

}  // namespace dorventa::platform

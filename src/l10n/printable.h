#pragma once

#include <string>
#include <string_view>

// Text that reaches a terminal: names and descriptions come from uploaders,
// and a control character in them must never reach the terminal as a command.
namespace dorventa::l10n {

/// Decodes one UTF-8 sequence at `at` into `code` and moves `at` past it;
/// false (and `at` unmoved) for a byte that starts none.
bool DecodeUtf8(std::string_view text, std::size_t& at, char32_t& code);

/// The UTF-8 bytes of `code`.
std::string EncodeUtf8(char32_t code);

/// Text fit for a terminal (UTF-8): a byte that is no part of valid UTF-8
/// becomes U+FFFD, each control character (C0, DEL and C1) the symbol that
/// stands for it or U+FFFD, and so do the characters that break or reorder a
/// line; a tab becomes a blank unless `keep_tabs`.
std::string Printable(std::string_view bytes, bool keep_tabs = false);

}  // namespace dorventa::l10n

#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "l10n/localize.h"

// Text for the terminal: what a cell shows, how wide a text is, and the
// program's own words in the operator's language.
namespace dorventa::tui {

/// The language of the terminal program's own texts; German unless set.
void SetLanguage(l10n::Language language);
l10n::Language CurrentLanguage();

/// The text in the current language: `german` (UTF-8) is one of the program's
/// texts, and comes back in English when the language is English. A text
/// without a translation comes back as it is.
std::string Tr(std::string_view german);

/// Every text Tr knows, German and English, for the test that reads them in
/// both languages.
std::span<const std::pair<std::string_view, std::string_view>> Texts();

/// `pattern` with %1, %2, ... replaced by the arguments, in one pass (an
/// argument that holds "%2" stays as it is).
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

/// Text fit for a cell of the terminal (UTF-8): a byte that is no part of valid
/// UTF-8 becomes U+FFFD, each control character (C0, DEL and C1) the symbol that
/// stands for it or U+FFFD, so that nothing written by an uploader (a file name,
/// a description) ever reaches the terminal as a command; a tab becomes a blank.
std::string Printable(std::string_view bytes);

/// A line of a description list (code page 850), as the window shows it: a
/// message in the operator's language, converted to UTF-8 and made printable.
std::string DescriptionLine(std::string_view cp850);

/// The columns a printable UTF-8 text takes: combining marks none, wide (East
/// Asian) characters two, every other character one.
std::size_t Width(std::string_view utf8);

/// The longest beginning of `utf8` that takes at most `columns` columns.
std::string_view FitStart(std::string_view utf8, std::size_t columns);

/// The text cut to `columns`: when it is wider, its beginning and a "~"
/// (`keep_end`: a "~" and its end, as for a path whose end matters most).
std::string Clip(std::string_view utf8, std::size_t columns, bool keep_end = false);

/// The text padded with blanks to exactly `columns` (clipped when wider).
std::string Pad(std::string_view utf8, std::size_t columns);

/// The UTF-8 bytes of one code point.
std::string EncodeUtf8(char32_t code);

/// A byte count for people: "512 Bytes", "1,5 MiB" (the decimal separator of
/// the language).
std::string ByteText(std::uint64_t bytes);

}  // namespace dorventa::tui

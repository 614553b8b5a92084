#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The language of what the programs show. German is the source and the default:
// every message is written, stored and compared in German (code page 850), and
// an English text is only looked up at the moment a line is shown. Nothing that
// goes into a file ever passes through here, so catalogues and the settings file
// are the same bytes whatever the language.
namespace dorventa::l10n {

enum class Language { kGerman, kEnglish };

/// The language a locale name asks for: English for "en" and "en_...",
/// "en.…" or "en@…" names, German for every other name ("de_DE.UTF-8", "C",
/// "POSIX", an empty one).
Language LanguageOfLocale(std::string_view locale_name);

/// The language of the message category as setlocale() resolves it: the first
/// of LC_ALL, LC_MESSAGES and LANG that is set and not empty. Null arguments
/// count as unset.
Language LanguageFromEnvironment(const char* lc_all, const char* lc_messages, const char* lang);

/// LanguageFromEnvironment() on this process's environment, read anew on every
/// call.
Language CurrentLanguage();

/// The text of a message line in `language`, in code page 850. A line that is
/// not one of the program's messages (a description line from FILES.BBS, a
/// location code that no operation reports) comes back unchanged, and so does
/// every line in German.
std::string Localize(std::string_view cp850_text, Language language);

/// `text` said by the pattern `to` when it is said by the pattern `from`: %1 to
/// %9 in `from` stand for whatever the text holds there (the shortest stretch
/// up to the next literal part, the last one up to the pattern's end) and are
/// put where `to` has them. Nothing when the text is not `from`'s.
/// `each`, when given, says each value anew before it is put in.
std::optional<std::string> Rephrase(
    std::string_view text, std::string_view from, std::string_view to,
    const std::function<std::string(std::string_view)>& each = nullptr);

/// Localize() in CurrentLanguage().
std::string Localize(std::string_view cp850_text);

}  // namespace dorventa::l10n

#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dorventa::platform {

/// Converts UTF-8 text to code page 850; nothing when the text is not valid
/// UTF-8 or holds a character that the code page lacks.
std::optional<std::string> Utf8ToCp850(std::string_view utf8);

/// Converts code page 850 text to UTF-8. Every byte has a character, so this
/// never fails.
std::string Cp850ToUtf8(std::string_view cp850);

/// True when the bytes are valid UTF-8.
bool IsValidUtf8(std::string_view bytes);

/// The form in which a file name meets catalogue text (the name test and the
/// record key): a UTF-8 name converted to code page 850, a name that is not
/// valid UTF-8 taken as its bytes. Nothing when the name holds a character
/// that code page 850 lacks: such a name matches no line and no record.
std::optional<std::string> CatalogueName(std::string_view file_name);

}  // namespace dorventa::platform

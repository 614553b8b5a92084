#pragma once

#include <string>
#include <string_view>

namespace dorventa::platform {

/// Joins a directory and a name with one '/': never doubled, also for the root "/".
std::string JoinPath(std::string_view dir, std::string_view name);

/// The full path of the running program, empty when it cannot be told.
std::string ExecutablePath();

/// The user's configuration directory ($XDG_CONFIG_HOME, else ~/.config), empty
/// when neither is set.
std::string UserConfigDirectory();

}  // namespace dorventa::platform

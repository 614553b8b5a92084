/*
 * Builds paths and finds the program's own file and the user's configuration directory, with an
 * empty string as the answer when either lookup fails.
 */
#include "platform/paths.h"

#include <unistd.h>

#include <cstdlib>

namespace dorventa::platform {

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  // A root "/" still ends in its slash here, so "/" and "etc" give "/etc". An empty dir also gives
  // "/etc".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink cuts a long target without an error, so a completely filled buffer counts as failure.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  buffer.resize(static_cast<std::size_t>(n));
  return buffer;
}

std::string UserConfigDirectory() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/') {
    return xdg;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return JoinPath(home, ".config");
  }
  return {};
}

}  // namespace dorventa::platform

#include "platform/paths.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/file_system.h"

namespace dorventa::platform {

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

}  // namespace

std::string JoinPath(std::string_view dir, std::string_view name) {
  std::string path(dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (!name.empty() && name.front() == '/') name.remove_prefix(1);
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

CataloguePath FindCatalogue(FileSystem& fs, std::string_view dir, std::string_view canonical_name) {
  std::string exact = JoinPath(dir, canonical_name);
  if (fs.Exists(exact)) return {exact, true};
  int search_error = 0;
  std::vector<std::string> names = fs.ListNames(std::string(dir), &search_error);
  const std::string* best = nullptr;
  for (const std::string& name : names) {
    if (!EqualIgnoringAsciiCase(name, canonical_name)) continue;
    if (best == nullptr || name < *best) best = &name;
  }
  if (best != nullptr) return {JoinPath(dir, *best), true};
  return {exact, false, search_error};
}

std::string ExecutablePath() {
  std::string buffer(4096, '\0');
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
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

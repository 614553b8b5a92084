#include "catalog/catalogue_names.h"

#include <algorithm>
#include <future>
#include <map>
#include <set>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace dorventa::catalog {

using platform::FileSystem;
using platform::JoinPath;

namespace {

char FoldAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return FoldAscii(x) == FoldAscii(y);
         });
}

// The names of one directory that could be a catalogue in some case, and why
// the directory could not be read (0 when it was).
struct DirectoryScan {
  std::vector<std::string> names;
  std::vector<std::string> own_hidden;  ///< ".dorventa-..." names
  int error = 0;
};

// Catalogue names are 9 (FILES.BBS) and 12 (FILESNEW.BBS) bytes long; only
// names of such a length are kept, so a scope holds little even in a directory
// of 100,000 files.
constexpr std::size_t kLongestCatalogueName = 12;

struct ScopeState {
  int depth = 0;
  std::map<std::string, DirectoryScan, std::less<>> scans;
  std::map<std::string, std::future<DirectoryScan>, std::less<>> pending;
  /// Directories whose names the command will read, read ahead or not: the
  /// same on every file layer, so that a command does the same on each.
  std::set<std::string, std::less<>> announced;
};

ScopeState& Scope() {
  thread_local ScopeState state;
  return state;
}

bool MayBeCatalogueOrOwn(std::string_view name) {
  return name.size() <= kLongestCatalogueName || name.starts_with(kOwnHiddenPrefix);
}

DirectoryScan ScanDirectory(FileSystem& fs, std::string_view dir) {
  DirectoryScan scan;
  for (std::string& name : fs.ListNamesWhere(std::string(dir), MayBeCatalogueOrOwn, &scan.error)) {
    if (name.size() <= kLongestCatalogueName) {
      scan.names.push_back(std::move(name));
    } else if (name.starts_with(kOwnHiddenPrefix)) {
      scan.own_hidden.push_back(std::move(name));
    }
  }
  return scan;
}

// The scope's scan of a directory: the one read ahead, else one read now.
const DirectoryScan& ScopedScan(ScopeState& state, FileSystem& fs, std::string_view dir) {
  auto it = state.scans.find(dir);
  if (it != state.scans.end()) return it->second;
  DirectoryScan scan;
  if (auto ahead = state.pending.find(dir); ahead != state.pending.end()) {
    scan = ahead->second.get();
    state.pending.erase(ahead);
  } else {
    scan = ScanDirectory(fs, dir);
  }
  return state.scans.emplace(std::string(dir), std::move(scan)).first->second;
}

}  // namespace

CatalogueScope::CatalogueScope() {
  ++Scope().depth;
}

CatalogueScope::~CatalogueScope() {
  ScopeState& state = Scope();
  if (--state.depth > 0) return;
  state.pending.clear();  // waits for reads still under way
  state.scans.clear();
  state.announced.clear();
}

void PrefetchNames(FileSystem& fs, std::string_view dir) {
  ScopeState& state = Scope();
  if (state.depth == 0) return;
  state.announced.emplace(dir);
  if (!fs.AllowsConcurrentQueries()) return;
  if (state.scans.contains(dir) || state.pending.contains(dir)) return;
  state.pending.emplace(std::string(dir),
                        std::async(std::launch::async, [&fs, path = std::string(dir)] {
                          return ScanDirectory(fs, path);
                        }));
}

std::vector<std::string> OwnHiddenNamesAlreadyRead(FileSystem& fs, std::string_view dir) {
  ScopeState& state = Scope();
  if (state.depth == 0) return {};
  if (!state.scans.contains(dir) && !state.announced.contains(dir)) return {};
  return ScopedScan(state, fs, dir).own_hidden;
}

bool IsOwnHiddenName(std::string_view name) {
  return name.starts_with(kOwnHiddenPrefix);
}

CataloguePath FindCatalogue(FileSystem& fs, std::string_view dir, std::string_view canonical_name) {
  std::string exact = JoinPath(dir, canonical_name);
  if (fs.Exists(exact)) return {exact, true};
  DirectoryScan unscoped;
  const DirectoryScan* scan = &unscoped;
  ScopeState& state = Scope();
  if (state.depth > 0) {
    scan = &ScopedScan(state, fs, dir);
  } else {
    unscoped = ScanDirectory(fs, dir);
  }
  const int search_error = scan->error;
  const std::string* best = nullptr;
  for (const std::string& name : scan->names) {
    if (!EqualIgnoringAsciiCase(name, canonical_name)) continue;
    if (best == nullptr || name < *best) best = &name;
  }
  if (best != nullptr) return {JoinPath(dir, *best), true};
  return {exact, false, search_error};
}

CataloguePath FindCatalogueByStat(FileSystem& fs, std::string_view dir,
                                  std::string_view canonical_name) {
  std::string upper = JoinPath(dir, canonical_name);
  if (fs.Exists(upper)) return {upper, true};
  std::string lower(canonical_name);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  });
  std::string lower_path = JoinPath(dir, lower);
  if (lower != canonical_name && fs.Exists(lower_path)) return {lower_path, true};
  return {upper, false};
}
}  // namespace dorventa::catalog

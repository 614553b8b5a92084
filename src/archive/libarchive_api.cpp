/*
 * Opens libarchive at run time and fills a table of function pointers, so that a program without
 * the library still starts. Library() is the way in for callers: on its first call it runs
 * LoadLibArchive under LibraryName() and keeps either the table or the error text for the rest of
 * the run. LoadLibArchive hands out a complete table or throws.
 */
#include "archive/libarchive_api.h"

#include <dlfcn.h>

#include <mutex>

namespace dorventa::archive {

namespace {

// Records only the first name that is missing and goes on, leaving that pointer null; the caller
// must test missing before using the table.
template <typename Function>
void Resolve(void* handle, const char* name, Function& function, std::string& missing) {
  // dlsym's object pointer to a function pointer: as POSIX guarantees.
  void* symbol = ::dlsym(handle, name);
  if (symbol == nullptr && missing.empty()) missing = name;
  function = reinterpret_cast<Function>(symbol);
}

}  // namespace

LibArchive LoadLibArchive(const std::string& name) {
  // RTLD_NOW makes unresolved symbols fail here and not in the middle of an archive; RTLD_LOCAL
  // keeps the library's names out of later symbol lookups.
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // dlerror clears its message when read, so it is called once and the result kept.
    const char* why = ::dlerror();
    throw ArchiveLibraryMissing(name +
                                " cannot be loaded, so no description is read from an archive: " +
                                (why != nullptr ? why : "not found"));
  }
  // Kept loaded for the rest of the run.
  LibArchive lib{};
  std::string missing;
  // Each member of LibArchive needs its line here: one left out would stay null without being
  // reported as missing.
  Resolve(handle, "archive_read_new", lib.read_new, missing);
  Resolve(handle, "archive_read_free", lib.read_free, missing);
  Resolve(handle, "archive_read_support_format_zip", lib.support_format_zip, missing);
  Resolve(handle, "archive_read_support_format_lha", lib.support_format_lha, missing);
  Resolve(handle, "archive_read_support_format_rar", lib.support_format_rar, missing);
  Resolve(handle, "archive_read_support_format_rar5", lib.support_format_rar5, missing);
  Resolve(handle, "archive_read_support_format_7zip", lib.support_format_7zip, missing);
  Resolve(handle, "archive_read_support_format_cab", lib.support_format_cab, missing);
  Resolve(handle, "archive_read_support_format_tar", lib.support_format_tar, missing);
  Resolve(handle, "archive_read_support_filter_gzip", lib.support_filter_gzip, missing);
  Resolve(handle, "archive_read_support_filter_bzip2", lib.support_filter_bzip2, missing);
  Resolve(handle, "archive_read_support_filter_xz", lib.support_filter_xz, missing);
  Resolve(handle, "archive_set_error", lib.set_error, missing);
  Resolve(handle, "archive_error_string", lib.error_string, missing);
  Resolve(handle, "archive_read_set_seek_callback", lib.set_seek_callback, missing);
  Resolve(handle, "archive_read_open", lib.read_open, missing);
  Resolve(handle, "archive_read_next_header", lib.next_header, missing);
  Resolve(handle, "archive_format", lib.format, missing);
  Resolve(handle, "archive_entry_pathname", lib.entry_pathname, missing);
  Resolve(handle, "archive_read_data", lib.read_data, missing);
  if (!missing.empty()) {
    ::dlclose(handle);
    throw ArchiveLibraryMissing(name + " lacks " + missing +
                                ", so no description is read from an archive");
  }
  return lib;
}

std::string LibraryName() {
  return DORVENTA_LIBARCHIVE_SONAME;
}

const LibArchive& Library() {
  // Loaded once; a failure is raised again to every caller.
  static std::once_flag once;
  static LibArchive lib{};
  static std::string failure;
  std::call_once(once, [] {
    // The exception is caught inside the call: one that escaped would leave the flag unset, and
    // each later call would try to load the library again.
    try {
      lib = LoadLibArchive(LibraryName());
    } catch (const ArchiveLibraryMissing& e) {
      failure = e.what();
    }
  });
  if (!failure.empty()) throw ArchiveLibraryMissing(failure);
  return lib;
}

}  // namespace dorventa::archive

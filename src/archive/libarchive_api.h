#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <stdexcept>
#include <string>

// libarchive, opened when an archive is first read: the commands that read no
// archive never load it, nor what it brings in (ICU, libxml2, the
// compressors), and start as fast as the core allows.
namespace dorventa::archive {

/// The library could not be loaded; says which and why.
class ArchiveLibraryMissing : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The functions of libarchive that reading a FILE_ID.DIZ needs.
struct LibArchive {
  decltype(&::archive_read_new) read_new;
  decltype(&::archive_read_free) read_free;
  decltype(&::archive_read_support_format_zip) support_format_zip;
  decltype(&::archive_read_support_format_lha) support_format_lha;
  decltype(&::archive_read_support_format_rar) support_format_rar;
  decltype(&::archive_read_support_format_rar5) support_format_rar5;
  decltype(&::archive_read_support_format_7zip) support_format_7zip;
  decltype(&::archive_read_support_format_cab) support_format_cab;
  decltype(&::archive_read_support_format_tar) support_format_tar;
  decltype(&::archive_read_support_filter_gzip) support_filter_gzip;
  decltype(&::archive_read_support_filter_bzip2) support_filter_bzip2;
  decltype(&::archive_read_support_filter_xz) support_filter_xz;
  decltype(&::archive_set_error) set_error;
  decltype(&::archive_error_string) error_string;
  decltype(&::archive_read_set_seek_callback) set_seek_callback;
  decltype(&::archive_read_open) read_open;
  decltype(&::archive_read_next_header) next_header;
  decltype(&::archive_format) format;
  decltype(&::archive_entry_pathname) entry_pathname;
  decltype(&::archive_read_data) read_data;
};

/// The library, loaded on the first call (from any thread); raises
/// ArchiveLibraryMissing when it or one of its functions is not there.
const LibArchive& Library();

/// The name the library is loaded by.
std::string LibraryName();

/// Loads the library under `name` and looks up its functions; raises
/// ArchiveLibraryMissing, saying what is missing. Library() loads it once.
LibArchive LoadLibArchive(const std::string& name);

}  // namespace dorventa::archive

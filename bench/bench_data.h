#pragma once

// The catalogues the benchmarks work on. Deterministic: the same arguments always
// give the same bytes, so runs can be compared.

#include <cstdint>
#include <string>

namespace dorventa::bench {

/// The continuation prefix of the generated lists: 31 spaces and '|'.
inline constexpr const char* kPrefix = "                               |";

/// A unique 8.3 name for entry or record `i`.
std::string EntryName(std::uint64_t i);

/// Writes a FILES.BBS of about `bytes` with `entries` entries, each an entry line
/// and zero to three continuation lines, with a separator line now and then. With
/// `long_line` > 0, the entry in front of the target gets one entry line of that
/// many bytes. Returns the name of the target entry, which stands at 99 % of the
/// list. Raises std::runtime_error when the file cannot be written.
std::string WriteBbsList(const std::string& path, std::uint64_t entries, std::uint64_t bytes,
                         std::uint64_t long_line = 0);

/// Writes a FILES.RDC of `records` records; returns the name of the record at 99 %.
std::string WriteRdcList(const std::string& path, std::uint64_t records);

}  // namespace dorventa::bench

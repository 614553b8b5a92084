/*
 * Searches an archive for the first entry named FILE_ID.DIZ and turns its bytes into short
 * description lines in code page 850, without unpacking to disk. Describe does the search for both
 * public entry points; libarchive pulls the bytes it needs through ReadCallback and SeekCallback
 * from a Source, which is either memory or an open file. The Source also carries shared state: the
 * deadline, set before the archive is opened, and the failure text, which Describe turns into
 * kBroken. A file that is not recognised as an archive is then tested for kinds that have no
 * reader.
 */
#include "archive/diz_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "archive/libarchive_api.h"
#include "catalog/name_test.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

namespace dorventa::archive {

namespace {

using Clock = std::chrono::steady_clock;
using Status = check::FileDescription::Status;

constexpr std::string_view kDizName = "FILE_ID.DIZ";
constexpr std::size_t kReadBlock = 64 * 1024;

// Archive kinds of the boards' world that nothing here reads (no library of
// the distribution reads ARJ).
constexpr std::string_view kUnreadKinds[] = {".ARJ", ".ACE", ".ARC", ".ZOO", ".PAK",
                                             ".SQZ", ".HA",  ".UC2", ".HYP"};

struct FreeReader {
  void operator()(::archive* a) const { Library().read_free(a); }
};
using Reader = std::unique_ptr<::archive, FreeReader>;

Reader NewReader() {
  const LibArchive& lib = Library();
  Reader reader(lib.read_new());
  ::archive* a = reader.get();
  // Only formats a file area holds, and only filters built into the library:
  // nothing that recognises plain text as an archive, nothing that runs a program.
  lib.support_format_zip(a);
  lib.support_format_lha(a);
  lib.support_format_rar(a);
  lib.support_format_rar5(a);
  lib.support_format_7zip(a);
  lib.support_format_cab(a);
  lib.support_format_tar(a);
  lib.support_filter_gzip(a);
  lib.support_filter_bzip2(a);
  lib.support_filter_xz(a);
  return reader;
}

// Where the archive's bytes come from, for libarchive's read callback.
struct Source {
  virtual ~Source() = default;
  // Returns the next block of bytes, empty at the end; raises on failure.
  virtual std::string_view Next() = 0;
  // Moves to an offset (whence as for lseek); returns it, or -1.
  virtual std::int64_t Seek(std::int64_t offset, int whence) = 0;

  Clock::time_point deadline;
  std::string failure;  // why reading stopped early
};

class MemorySource : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::string_view Next() override {
    const std::size_t n = std::min(bytes_.size() - pos_, kReadBlock);
    std::string_view block = bytes_.substr(pos_, n);
    pos_ += n;
    return block;
  }
  std::int64_t Seek(std::int64_t offset, int whence) override {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? static_cast<std::int64_t>(pos_)
                                                   : static_cast<std::int64_t>(bytes_.size());
    const std::int64_t to = base + offset;
    if (to < 0) return -1;
    pos_ = std::min(static_cast<std::size_t>(to), bytes_.size());
    return to;
  }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// All blocks lie in the same buffer, so each Next() overwrites the block before it. The file
// belongs to the caller and must outlive this object.
class FileSource : public Source {
 public:
  explicit FileSource(platform::File& file) : file_(file), buffer_(kReadBlock) {}
  std::string_view Next() override {
    const std::size_t n = file_.Read(buffer_.data(), buffer_.size());
    pos_ += static_cast<std::int64_t>(n);
    return {buffer_.data(), n};
  }
  // In a file of 1000 bytes, offset -22 from the end gives 978, while -1001 gives -1 and leaves
  // the position alone.
  std::int64_t Seek(std::int64_t offset, int whence) override {
    const std::int64_t base = whence == SEEK_SET   ? 0
                              : whence == SEEK_CUR ? pos_
                                                   : static_cast<std::int64_t>(file_.Size());
    const std::int64_t to = base + offset;
    if (to < 0) return -1;
    file_.SeekTo(static_cast<std::uint64_t>(to));
    pos_ = to;
    return to;
  }

 private:
  platform::File& file_;
  std::vector<char> buffer_;
  std::int64_t pos_ = 0;
};

// Called from C code, which exceptions must not cross, so a failure is kept in the source and
// reported as -1. An empty block returns 0, which libarchive takes as the end of the data. The
// deadline is tested between blocks; a Next() already under way is not cut short.
la_ssize_t ReadCallback(::archive* a, void* client, const void** block) {
  auto* source = static_cast<Source*>(client);
  if (Clock::now() > source->deadline) {
    source->failure = "reading it took too long";
    Library().set_error(a, ETIMEDOUT, "time limit");
    return -1;
  }
  try {
    std::string_view next = source->Next();
    *block = next.data();
    return static_cast<la_ssize_t>(next.size());
  } catch (const std::exception& e) {
    source->failure = e.what();
    Library().set_error(a, EIO, "read failed");
    return -1;
  }
}

la_int64_t SeekCallback(::archive*, void* client, la_int64_t offset, int whence) {
  auto* source = static_cast<Source*>(client);
  try {
    return source->Seek(offset, whence);
  } catch (const std::exception& e) {
    source->failure = e.what();
    return ARCHIVE_FATAL;
  }
}

bool IsDizName(const char* name) {
  if (name == nullptr) return false;
  std::string_view n(name);
  // A name with a path separator is another directory's file, or an attack.
  if (n.find('/') != std::string_view::npos || n.find('\\') != std::string_view::npos) return false;
  return catalog::FoldName(n) == kDizName;
}

// The source's own reason goes first, because the callbacks give the library only short texts such
// as "read failed".
std::string ErrorOf(::archive* a, const Source& source) {
  if (!source.failure.empty()) return source.failure;
  const char* text = Library().error_string(a);
  return text != nullptr ? text : "the archive cannot be read";
}

check::FileDescription Describe(Source& source, const DizLimits& limits, bool* recognised) {
  check::FileDescription result;
  *recognised = false;
  source.deadline = Clock::now() + limits.max_time;
  const LibArchive& lib = Library();
  Reader reader = NewReader();
  ::archive* a = reader.get();
  // The callback has to be in place before the open. The ZIP and 7-Zip readers use it to reach the
  // directory near the end of the archive.
  lib.set_seek_callback(a, &SeekCallback);
  if (lib.read_open(a, &source, nullptr, &ReadCallback, nullptr) != ARCHIVE_OK) {
    // Opening already reads the first bytes. A failure at this point says nothing about the kind
    // of file, so recognised is set to keep DescribeArchiveFile from testing further.
    if (!source.failure.empty()) {
      *recognised = true;
      result.status = Status::kBroken;
      result.detail = source.failure;
    }
    return result;  // not an archive of a kind read here
  }
  archive_entry* entry = nullptr;
  for (std::size_t seen = 0; seen < limits.max_entries; ++seen) {
    const int rc = lib.next_header(a, &entry);
    if (rc == ARCHIVE_EOF) return result;
    // The codes fall with severity: ARCHIVE_WARN is -20 and the graver errors lie below it, so an
    // entry with a mere warning is still looked at.
    if (rc < ARCHIVE_WARN) {
      // Format code 0 on the first header means that no reader claimed the bytes, so this is no
      // archive rather than a damaged one. After a failure in the source, or once an entry has
      // been seen, the same error counts as damage.
      if (seen == 0 && source.failure.empty() && lib.format(a) == 0) return result;
      *recognised = true;
      result.status = Status::kBroken;
      result.detail = ErrorOf(a, source);
      return result;
    }
    *recognised = true;
    if (!IsDizName(lib.entry_pathname(entry))) continue;
    std::string text;
    std::array<char, 8192> block;
    while (text.size() < limits.max_diz_bytes) {
      // The clock is tested here too, because a small compressed block can yield much text without
      // another ReadCallback.
      if (Clock::now() > source.deadline) {
        source.failure = "reading it took too long";
        break;
      }
      const std::size_t want = std::min(block.size(), limits.max_diz_bytes - text.size());
      const la_ssize_t n = lib.read_data(a, block.data(), want);
      if (n < 0) {
        result.status = Status::kBroken;
        result.detail = ErrorOf(a, source);
        return result;
      }
      if (n == 0) break;
      text.append(block.data(), static_cast<std::size_t>(n));
    }
    if (!source.failure.empty()) {
      result.status = Status::kBroken;
      result.detail = source.failure;
      return result;
    }
    result.lines = DizLines(text);
    // The search ends with the first match even when it holds no text; the status then stays as it
    // was, as if there were no description.
    if (!result.lines.empty()) result.status = Status::kFound;
    return result;
  }
  *recognised = true;
  return result;  // too many entries: as if there were no FILE_ID.DIZ
}

void AppendCp850(std::string& out, std::string_view utf8) {
  if (std::optional<std::string> converted = platform::Utf8ToCp850(utf8)) {
    out += *converted;
    return;
  }
  // Character by character: what the code page lacks becomes '?'.
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char lead = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length: 0xC3 starts 2 bytes, 0xE2 starts 3 and 0xF0 starts 4. This
    // relies on valid UTF-8, which DizLines tests for the whole text; cutting at line ends splits
    // no character.
    std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    n = std::min(n, utf8.size() - i);
    std::optional<std::string> one = platform::Utf8ToCp850(utf8.substr(i, n));
    out += one ? *one : std::string("?");
    i += n;
  }
}

}  // namespace

std::vector<std::string> DizLines(std::string_view bytes) {
  // Cut first, so that bytes behind the Ctrl-Z have no say in the choice of encoding below.
  if (std::size_t z = bytes.find('\x1A'); z != std::string_view::npos) bytes = bytes.substr(0, z);
  // Plain ASCII is the same in both encodings, so only text with a byte of 0x80 or above needs
  // converting.
  const bool utf8 = platform::IsValidUtf8(bytes) &&
                    std::any_of(bytes.begin(), bytes.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  std::vector<std::string> lines;
  std::size_t pending_empty = 0;
  std::size_t pos = 0;
  while (pos <= bytes.size() && lines.size() < kDizMaxLines) {
    std::size_t end = bytes.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view raw = bytes.substr(pos, end - pos);
    pos = end + 1;
    // CR LF counts as one line end: with a, CR, LF, b the CR is at 1 and the next line starts at
    // 3.
    if (end < bytes.size() && bytes[end] == '\r' && pos < bytes.size() && bytes[pos] == '\n') ++pos;
    std::string line;
    if (utf8) {
      AppendCp850(line, raw);
    } else {
      line.assign(raw);
    }
    // The cast matters where char is signed: bytes from 0x80 up would be negative, pass as less
    // than 0x20 and turn into blanks.
    for (char& c : line) {
      if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    }
    // On a line of blanks alone the search gives npos, which min turns into the full length, so
    // the line becomes empty and is skipped below.
    if (lines.empty()) line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
    if (line.size() > kDizMaxLineLength) line.resize(kDizMaxLineLength);
    // After the cut: the cut may leave blanks at the end.
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (line.empty()) {
      // Empty lines are counted, not stored, so those after the last line of text are never added.
      if (!lines.empty()) ++pending_empty;
      if (end >= bytes.size()) break;
      continue;
    }
    // Empty lines only stand between lines of text.
    if (lines.size() + pending_empty + 1 > kDizMaxLines) break;
    // The whole group fits here: 8 lines, 1 empty one and the new one make 10. With 2 empty ones
    // it would be 11, and the text would have ended above.
    lines.insert(lines.end(), pending_empty, std::string());
    pending_empty = 0;
    lines.push_back(std::move(line));
    if (end >= bytes.size()) break;
  }
  return lines;
}

check::FileDescription DescribeArchiveBytes(std::string_view bytes, const DizLimits& limits) {
  MemorySource source(bytes);
  bool recognised = false;
  return Describe(source, limits, &recognised);
}

check::FileDescription DescribeArchiveFile(platform::FileSystem& fs, const std::string& path,
                                           const DizLimits& limits) {
  platform::OpenResult opened = fs.OpenForReading(path);
  if (!opened.ok()) {
    check::FileDescription result;
    result.status = Status::kBroken;
    result.detail = platform::ErrorText(opened.error);
    return result;
  }
  FileSource source(opened.file);
  bool recognised = false;
  check::FileDescription result = Describe(source, limits, &recognised);
  if (!recognised && result.status == Status::kNone) {
    // An ARJ archive by its header, whatever its name.
    unsigned char magic[2] = {0, 0};
    try {
      if (opened.file.ReadAt(magic, sizeof magic, 0) == sizeof magic && magic[0] == 0x60 &&
          magic[1] == 0xEA) {
        result.status = Status::kNoReader;
        result.detail = "no reader for ARJ archives";
        return result;
      }
    } catch (const std::exception&) {
      // Read like any file that is no archive.
    }
    // Reached only when the content decided nothing, so a ZIP archive with entries that is named
    // GAME.ARJ is still described from its contents.
    const std::string folded = catalog::FoldName(path);
    for (std::string_view ext : kUnreadKinds) {
      if (folded.size() > ext.size() &&
          folded.compare(folded.size() - ext.size(), ext.size(), ext) == 0) {
        result.status = Status::kNoReader;
        result.detail = "no reader for " + std::string(ext.substr(1)) + " archives";
      }
    }
  }
  return result;
}

}  // namespace dorventa::archive

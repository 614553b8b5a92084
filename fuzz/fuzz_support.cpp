/*
 * Splits a fuzz input into header bytes and fields, holds the files a run works on, and spells out
 * the list-reading rules plainly so that harnesses can compare catalogue results with them. One
 * switch from the environment puts both the helpers' files and the file layer either in memory or
 * on disk, so what a helper writes is what the tested code opens. Scratch::Reset goes before the
 * files are planted, because it drops what was there before. A failed check aborts the process,
 * which the fuzzer reports as a crash.
 */
#include "fuzz_support.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "platform/codepage.h"
#include "support/memory_file_system.h"
#include "support/printable.h"

namespace dorventa::fuzz {

namespace {

// The bytes of a failed comparison, as much as a reader can take in.
constexpr std::size_t kShownBytes = 600;

}  // namespace

void Check(bool ok, std::string_view what) {
  if (ok) return;
  std::fprintf(stderr, "\n*** check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void CheckBytes(std::string_view expected, std::string_view actual, std::string_view what) {
  if (expected == actual) return;
  // Shown from a little in front of the first difference.
  std::size_t at = 0;
  while (at < expected.size() && at < actual.size() && expected[at] == actual[at]) ++at;
  // Neither text is shorter than the first difference, so both substr calls stay in range even
  // when one text is only the start of the other. A difference at byte 100 is shown from byte 60,
  // one at byte 25 from byte 0.
  std::size_t from = at > 40 ? at - 40 : 0;
  std::fprintf(stderr,
               "\n*** %.*s differs at byte %zu (%zu bytes expected, %zu there), from byte %zu:\n"
               "  expected: %s\n  actual:   %s\n",
               static_cast<int>(what.size()), what.data(), at, expected.size(), actual.size(), from,
               testing::Printable(expected.substr(from), kShownBytes).c_str(),
               testing::Printable(actual.substr(from), kShownBytes).c_str());
  std::abort();
}

// Input shorter than the header gives a short header and one empty field. The last field runs to
// the end of the data, so there is at least one field and n separators make n + 1.
Input::Input(const std::uint8_t* data, std::size_t size, std::size_t header_size) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  std::size_t take = size < header_size ? size : header_size;
  header_.assign(all.substr(0, take));
  all.remove_prefix(take);
  for (;;) {
    std::size_t at = all.find(kSeparator);
    fields_.push_back(all.substr(0, at));
    if (at == std::string_view::npos) break;
    all.remove_prefix(at + kSeparator.size());
  }
}

std::string_view Filler(std::size_t size, bool one_line) {
  static constexpr std::string_view kLine =
      "QQQQQQQQQQQQ FILLER LINE OF NO FILE QQQQQQQQQQQQQQQQQQQQ\r\n";
  // Made once: the runs take their filler from the front.
  static const std::string lines = [] {
    std::string text;
    while (text.size() < kFillerMax) text += kLine;
    return text;
  }();
  static const std::string one(kFillerMax, 'Q');
  // The cut takes no notice of line ends, so the last filler line may be partial. A size beyond
  // the stored text yields just what is stored.
  return std::string_view(one_line ? one : lines).substr(0, size);
}

// ---------------------------------------------------------------------------
// Files

namespace {

// The environment is read on the first call and the answer kept, so the storage cannot change
// between writing a file and reading it back. Unset, empty and "0" all mean memory.
bool OnDisk() {
  static const bool on_disk = [] {
    const char* value = std::getenv("DORVENTA_FUZZ_ON_DISK");
    return value != nullptr && value[0] != '\0' && std::string_view(value) != "0";
  }();
  return on_disk;
}

platform::MemoryFileSystem& Memory() {
  // Never destroyed: harnesses may still run while statics go at exit.
  static auto* memory = new platform::MemoryFileSystem;
  return *memory;
}

}  // namespace

platform::FileSystem& FileLayer() {
  if (OnDisk()) return platform::DefaultFileSystem();
  return Memory();
}

Scratch& Scratch::Get() {
  // Never destroyed: the removal at exit still needs it.
  static Scratch* scratch = new Scratch;
  return *scratch;
}

Scratch::Scratch() {
  if (!OnDisk()) {
    root_ = "/scratch";
    return;
  }
  std::string base = "/dev/shm";
  if (::access(base.c_str(), W_OK) != 0) base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/dorventa-fuzz-XXXXXX";
  // mkdtemp writes the name it made over the X's in pattern, so root_ can be set only afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) Check(false, "cannot make the scratch directory");
  root_ = pattern;
  // Handlers set with atexit do not run on abort, so a failed check leaves its files on disk.
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(Get().root_, ignored);
  });
}

const std::string& Scratch::Reset() {
  if (!OnDisk()) {
    Memory().Clear();
    Memory().MakeDirectories(root_);
    return root_;
  }
  for (const auto& entry : std::filesystem::directory_iterator(root_)) {
    std::filesystem::remove_all(entry.path());
  }
  return root_;
}

std::string Scratch::Dir(std::string_view name) {
  std::string dir = root_ + "/" + std::string(name);
  if (!OnDisk()) {
    Memory().MakeDirectories(dir);
    return dir;
  }
  // A directory that already exists is accepted, so the same name can be asked for twice in a run.
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) Check(false, "cannot make " + dir);
  return dir;
}

void WriteFile(const std::string& path, std::string_view bytes) {
  if (!OnDisk()) {
    Check(Memory().WriteFile(path, bytes) == 0, "cannot write " + path);
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Checked after close, since buffered bytes may fail to reach the file only then.
  Check(static_cast<bool>(out), "cannot write " + path);
}

// The block ends before the file is read back, with the writer flushed and gone ahead of the file
// it writes to. Removing the file lets the same path be created exclusively again.
std::string WrittenBy(const std::string& path,
                      const std::function<void(platform::BufferedWriter&)>& write) {
  {
    platform::OpenResult out = FileLayer().CreateExclusive(path);
    Check(out.ok(), "cannot create " + path);
    platform::BufferedWriter writer(out.file);
    write(writer);
    writer.Flush();
  }
  std::string bytes = ReadFile(path);
  FileLayer().TryRemove(path);
  return bytes;
}

std::string ReadFile(const std::string& path) {
  if (!OnDisk()) {
    std::optional<std::string> bytes = Memory().ReadFile(path);
    Check(bytes.has_value(), path + " is a file");
    return *bytes;
  }
  struct stat st {};
  Check(::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), path + " is a file");
  std::ifstream in(path, std::ios::binary);
  Check(static_cast<bool>(in), "cannot read " + path);
  std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Too few bytes, or one more after the size stat gave, means the file changed while it was read.
  Check(static_cast<std::size_t>(in.gcount()) == bytes.size() && in.peek() == EOF,
        "cannot read all of " + path);
  return bytes;
}

bool Exists(const std::string& path) {
  if (!OnDisk()) return Memory().LinkStatus(path).has_value();
  struct stat st {};
  // lstat does not follow links, so a link whose target is gone still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  if (!OnDisk()) {
    int error = 0;
    for (std::string& name : Memory().ListNames(dir, &error)) names.insert(std::move(name));
    Check(error == 0, "cannot list " + dir);
    return names;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Variants other than 1 and 2 leave the name as given. FILES.RDC becomes files.rdc for 1 and
// Files.Rdc for 2.
std::string CatalogueSpelling(std::string_view canonical, unsigned variant) {
  std::string name(canonical);
  for (std::size_t i = 0; i < name.size(); ++i) {
    char& c = name[i];
    if (c < 'A' || c > 'Z') continue;
    // 1: all small; 2: a capital at the start of each part, small behind it.
    bool part_start = i == 0 || name[i - 1] == '.';
    if (variant == 1 || (variant == 2 && !part_start)) c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// ---------------------------------------------------------------------------
// The reading rules

std::string Fold(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return folded;
}

bool IsEntry(std::string_view line, std::string_view folded_name) {
  const std::size_t n = folded_name.size();
  if (n == 0 || line.size() < n || Fold(line.substr(0, n)) != folded_name) return false;
  // The name must end at a blank, a tab or the line's end: with A.TXT, the line "a.txt 12" is an
  // entry but "A.TXTX" is not.
  return line.size() == n || line[n] == ' ' || line[n] == '\t';
}

bool HasPrefix(std::string_view line, std::string_view prefix) {
  // An empty prefix matches nothing; otherwise every line would count as a continuation.
  return !prefix.empty() && line.size() >= prefix.size() && line.substr(0, prefix.size()) == prefix;
}

bool IsContinuation(std::string_view line, std::string_view prefix) {
  return (!line.empty() && (line[0] == ' ' || line[0] == '\t')) || HasPrefix(line, prefix);
}

std::size_t ContinuationStart(std::string_view line, std::string_view prefix) {
  // The prefix is tried before the blanks because it may itself begin with spaces: for prefix "
  // |" the text of "  |abc" starts at 3, where skipping blanks would stop at 2.
  if (HasPrefix(line, prefix)) return prefix.size();
  std::size_t start = 0;
  while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
  return start;
}

std::string FoldedListName(std::string_view name) {
  std::optional<std::string> converted = platform::CatalogueName(name);
  // A name that cannot be converted becomes empty, which IsEntry matches to no line.
  return converted ? Fold(*converted) : std::string();
}

// The value 1 stands for no character, leaving only the spaces. Character '|' with a count of 3
// gives three spaces and then '|'; a zero or negative count adds none.
std::string PrefixFromRecord(unsigned char long_desc_char, std::int16_t space_count) {
  std::string prefix;
  if (long_desc_char != 1) prefix = std::string(1, static_cast<char>(long_desc_char));
  const std::string full(255, ' ');
  // The prefix is held to 255 bytes by dropping its last one, so a count of 255 pushes the
  // character out and leaves spaces alone. Further rounds would change nothing, hence the early
  // stop.
  for (int i = 0; i < space_count && prefix != full; ++i) {  // a full row of spaces stays so
    prefix.insert(prefix.begin(), ' ');
    if (prefix.size() > 255) prefix.pop_back();
  }
  return prefix;
}

}  // namespace dorventa::fuzz

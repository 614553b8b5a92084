/*
 * Generates two catalogue files: a text list whose entries wrap over several lines, and a binary
 * list of 16-byte records. Both writers turn a running index into a name with EntryName, gather
 * output in a chunk of about 1 MiB and hand it to Output, which turns I/O failures into
 * exceptions. Each call draws from one fixed-seed sequence, so adding, dropping or reordering a
 * draw changes the text or counts generated after it.
 */
#include "bench_data.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace dorventa::bench {

namespace {

// A small linear congruential generator: fast and the same everywhere.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint32_t Next() {
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the top 31 bits, because the low bits of a generator modulo 2^64 have short periods
    // and Below's remainder would expose them.
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t Below(std::uint32_t bound) { return Next() % bound; }

 private:
  std::uint64_t state_;
};

constexpr std::string_view kExtensions[] = {"ZIP", "LZH", "ARJ", "TXT", "EXE", "RAR"};
constexpr std::string_view kWords[] = {
    "utility", "archive",  "shareware", "update",   "source", "game",    "doom",   "levels",
    "text",    "editor",   "modem",     "terminal", "driver", "version", "fixed",  "packer",
    "viewer",  "graphics", "sound",     "player",   "demo",   "manual",  "german", "english"};

// Measures only what it adds, not what `out` held before. Words stay whole, so it can overshoot
// `length` by up to 9 bytes.
void AppendWords(std::string& out, Random& random, std::size_t length) {
  const std::size_t start = out.size();
  while (out.size() - start < length) {
    if (out.size() != start) out += ' ';
    out += kWords[random.Below(static_cast<std::uint32_t>(std::size(kWords)))];
  }
}

class Output {
 public:
  explicit Output(const std::string& path) : file_(std::fopen(path.c_str(), "wb")), path_(path) {
    if (file_ == nullptr) Fail("cannot create");
  }
  ~Output() {
    if (file_ != nullptr) std::fclose(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void Write(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail("cannot write");
  }
  void Close() {
    std::FILE* file = file_;
    // Cleared before fclose, so the destructor does not close the file again when Fail throws. No
    // Write or Close may follow.
    file_ = nullptr;
    if (std::fclose(file) != 0) Fail("cannot close");
  }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string(what) + " " + path_);
  }

  std::FILE* file_;
  std::string path_;
};

}  // namespace

std::string EntryName(std::uint64_t i) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string name(8, '0');
  name[0] = static_cast<char>('A' + i % 26);
  // Letter and seven base-36 digits together encode `i`: 27 gives 'B' and a rest of 1, hence
  // "B0000001.TXT". Names stay unique while i / 26 is below 36^7.
  std::uint64_t rest = i / 26;
  for (std::size_t k = 7; k >= 1; --k) {
    name[k] = kDigits[rest % 36];
    rest /= 36;
  }
  name += '.';
  name += kExtensions[i % std::size(kExtensions)];
  return name;
}

std::string WriteBbsList(const std::string& path, std::uint64_t entries, std::uint64_t bytes,
                         std::uint64_t long_line) {
  if (entries == 0) throw std::runtime_error("a list needs entries");
  const std::string prefix = kPrefix;
  // Cannot wrap, since `entries` is at least 1: 1000 gives index 989, 1 gives 0.
  const std::uint64_t target = entries - entries / 100 - 1;
  Random random(42);
  Output out(path);
  std::string line;
  std::string chunk;
  // Bytes left for the ordinary entries; the long line has its own share.
  const std::uint64_t budget = bytes > long_line ? bytes - long_line : 0;
  std::uint64_t ordinary = 0;  // bytes of ordinary entries written so far
  for (std::uint64_t i = 0; i < entries; ++i) {
    // Each entry gets an even share of what is left, so the list ends near the size asked for.
    const std::uint64_t done = ordinary + chunk.size();
    const std::uint64_t per_entry = budget > done ? (budget - done) / (entries - i) : 0;
    if (i % 1000 == 0) chunk += "------------------------------------------------------------\r\n";
    if (long_line != 0 && i + 1 == target) {
      // One line far longer than any buffer: an entry line that others stream past.
      ordinary += chunk.size();
      // The long line bypasses the chunk, so earlier entries must go out first to keep their
      // order.
      out.Write(chunk);
      chunk.clear();
      const std::string head = EntryName(i) + "  ";
      out.Write(head);
      std::string block;
      AppendWords(block, random, 1 << 20);
      block.resize(1 << 20);
      // The 14 bytes of the head count towards `long_line`; the closing CR LF does not.
      std::uint64_t written = head.size();
      while (written < long_line) {
        const auto n =
            static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), long_line - written));
        out.Write({block.data(), n});
        written += n;
      }
      out.Write("\r\n");
      continue;
    }
    line = EntryName(i);
    line.resize(13, ' ');
    const std::uint32_t continuations = random.Below(4);  // one and a half on average
    const std::uint64_t overhead = 13 + 2 + continuations * (prefix.size() + 2);
    const std::uint64_t minimum = 8 * (continuations + 1);
    // The comparison also keeps the subtraction from wrapping. With a share of 200 and 2
    // continuations, the overhead is 83 and the text 117, so `part` is 39 and each line asks for
    // 35 to 42 bytes.
    const std::uint64_t text = per_entry > overhead + minimum ? per_entry - overhead : minimum;
    const auto part = static_cast<std::size_t>(text / (continuations + 1));
    AppendWords(line, random, part > 8 ? part - 4 + random.Below(8) : 8);
    chunk += line;
    chunk += "\r\n";
    for (std::uint32_t c = 0; c < continuations; ++c) {
      line = prefix;
      AppendWords(line, random, part > 8 ? part - 4 + random.Below(8) : 8);
      chunk += line;
      chunk += "\r\n";
    }
    if (chunk.size() >= (1 << 20)) {
      // Moves the size from `chunk` to `ordinary`, so a flush leaves `done` unchanged.
      ordinary += chunk.size();
      out.Write(chunk);
      chunk.clear();
    }
  }
  out.Write(chunk);
  // Buffered bytes may fail to reach the file only here, and the destructor would ignore that
  // error.
  out.Close();
  return EntryName(target);
}

std::string WriteRdcList(const std::string& path, std::uint64_t records) {
  if (records == 0) throw std::runtime_error("a list needs records");
  Output out(path);
  std::string chunk;
  Random random(7);
  for (std::uint64_t i = 0; i < records; ++i) {
    char record[16] = {};
    const std::string name = EntryName(i);
    std::memcpy(record, name.data(), std::min<std::size_t>(name.size(), 12));
    const std::uint32_t count = random.Below(100000);
    // Stores the count low byte first, whatever the host's byte order: 1000 becomes E8 03 00 00.
    for (unsigned b = 0; b < 4; ++b) record[12 + b] = static_cast<char>((count >> (8 * b)) & 0xFF);
    chunk.append(record, sizeof record);
    if (chunk.size() >= (1 << 20)) {
      out.Write(chunk);
      chunk.clear();
    }
  }
  out.Write(chunk);
  out.Close();
  return EntryName(records - records / 100 - 1);
}

}  // namespace dorventa::bench

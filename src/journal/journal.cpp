#include "journal/journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/io_error.h"

namespace dorventa::journal {

namespace {

constexpr std::string_view kMagic = "DORVENTA-JOURNAL\n";
constexpr std::size_t kHeaderSize = kMagic.size() + 4;
constexpr std::size_t kFrameHead = 9;  // length (4), checksum (4), type (1)
// The journal is held only while a command commits, or an undo runs: a wait
// of its own, not the catalogues' (a board never holds it).
constexpr std::chrono::milliseconds kLockWait = std::chrono::seconds(60);

// CRC-32 (IEEE) eight bytes at a time: tables[0] is the classic byte table,
// tables[k] the same for a byte k places further on. A batch of thousands of
// files writes a record of megabytes, and each command reads the journal whole.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
  CrcTables tables{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t crc = n;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    tables[0][n] = crc;
  }
  for (std::size_t k = 1; k < 8; ++k) {
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t prev = tables[k - 1][n];
      tables[k][n] = (prev >> 8) ^ tables[0][prev & 0xFF];
    }
  }
  return tables;
}

constexpr CrcTables kCrcTables = MakeCrcTables();

// Carries a CRC-32 over `bytes`, from `crc` (0xFFFFFFFF at the start).
std::uint32_t Crc32(std::uint32_t crc, std::string_view bytes) {
  const CrcTables& t = kCrcTables;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  for (; n >= 8; n -= 8, p += 8) {
    const std::uint32_t low = crc ^ (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                     std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][p[4]] ^ t[2][p[5]] ^ t[1][p[6]] ^ t[0][p[7]];
  }
  for (; n > 0; --n, ++p) crc = (crc >> 8) ^ t[0][(crc ^ *p) & 0xFF];
  return crc;
}

std::uint32_t Checksum(std::string_view bytes) {
  return ~Crc32(0xFFFFFFFFu, bytes);
}

void PutWord(std::string& out, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::uint32_t Word(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  }
  return value;
}

std::uint64_t Decode64(std::string_view bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < 8; ++i)
    value |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
  return value;
}

std::string Encode64(std::uint64_t value) {
  std::string bytes;
  for (unsigned i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return bytes;
}

// The frame of an event: the length and checksum of its body, the type and
// the payload.
std::string Frame(char type, std::string_view payload) {
  const std::string_view kind(&type, 1);
  std::string frame;
  frame.reserve(kFrameHead + payload.size());
  PutWord(frame, static_cast<std::uint32_t>(payload.size() + 1));
  PutWord(frame, ~Crc32(Crc32(0xFFFFFFFFu, kind), payload));
  frame += kind;
  frame += payload;
  return frame;
}

std::string Header() {
  std::string header(kMagic);
  PutWord(header, kVersion);
  return header;
}

std::string ReadAll(platform::File& file) {
  const std::uint64_t size = file.Size();
  std::string bytes(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = file.ReadAt(bytes.data() + got, bytes.size() - got, got);
    if (n == 0) break;
    got += n;
  }
  bytes.resize(got);
  return bytes;
}

}  // namespace

std::string PathFromEnvironment(const char* xdg_state_home, const char* home) {
  if (xdg_state_home != nullptr && xdg_state_home[0] == '/') {
    return std::string(xdg_state_home) + "/dorventa/journal";
  }
  if (home != nullptr && home[0] != '\0')
    return std::string(home) + "/.local/state/dorventa/journal";
  return {};
}

std::string PathFromEnvironment() {
  return PathFromEnvironment(std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
}

Journal::Journal(platform::FileSystem& fs, std::string path)
    : Journal(fs, std::move(path), kLockWait) {}

Journal::Journal(platform::FileSystem& fs, std::string path, std::chrono::milliseconds wait)
    : fs_(fs), path_(std::move(path)), wait_(wait) {
  fs_.MakeDirectories(DirectoryOf(path_));
  platform::OpenResult created = fs_.CreateExclusive(path_);
  if (created.ok()) {
    const std::string header = Header();
    created.file.Write(header.data(), header.size());
    created.file.Sync();
    created.file.Close();
    fs_.SyncDirectory(DirectoryOf(path_));
  } else if (created.error != EEXIST) {
    throw platform::IoError(platform::ErrorKind::kCreate, "create", path_, created.error);
  }
  lock_ = fs_.LockCatalogueWithin(path_, true, wait_);
  if (lock_.error != 0) throw platform::IoError("lock", path_, lock_.error);
  Read();
}

namespace {

// The number of the command a record is of: its first field.
std::optional<std::uint64_t> RecordId(std::string_view payload) {
  if (payload.size() < 8) return std::nullopt;
  return Decode64(payload);
}

// A command's frame as the journal's events leave it: its newest record
// (the command's, or a mark's that carries it whole) and whether it is taken back.
struct Held {
  std::uint64_t id = 0;
  std::string_view payload;
  bool undone = false;
};

}  // namespace

void Journal::Read() {
  platform::File file = fs_.OpenExistingOrThrow(path_);
  read_ = ReadAll(file);
  file.Close();
  const std::string& bytes = read_;
  if (bytes.size() >= kHeaderSize && bytes.starts_with(kMagic)) {
    if (Word(bytes, kMagic.size()) > kVersion) throw platform::IoError("read", path_, EPROTO);
  } else if (!std::string_view(Header()).starts_with(bytes)) {
    // Not a journal of ours at all: it is not written over.
    throw platform::IoError("read", path_, EPROTO);
  }
  // The events are followed by their commands' numbers alone.
  std::vector<Held> held;
  std::size_t at = kHeaderSize;
  while (at + kFrameHead <= bytes.size()) {
    const std::uint32_t length = Word(bytes, at);
    if (length == 0 || bytes.size() - at - 8 < length) break;
    const std::string_view body(bytes.data() + at + 8, length);
    if (Checksum(body) != Word(bytes, at + 4)) break;
    const std::string_view payload = body.substr(1);
    const std::optional<std::uint64_t> id = RecordId(payload);
    if (!id) break;
    if (body[0] == 'C') {
      std::erase_if(held, [](const Held& h) { return h.undone; });
      next_id_ = std::max(next_id_, *id + 1);
      held.push_back({*id, payload, false});
    } else if (body[0] == 'U' || body[0] == 'R') {
      for (Held& h : held) {
        if (h.id != *id) continue;
        h.payload = payload;
        h.undone = body[0] == 'U';
        break;
      }
    } else if (body[0] == 'X' && payload.size() == 8) {
      std::erase_if(held, [&id](const Held& h) { return h.id == *id; });
    } else {
      break;
    }
    at += 8 + length;
  }
  valid_size_ = bytes.size() < kHeaderSize ? 0 : at - kHeaderSize;
  held_ = held.size();
  const std::size_t from = held.size() > kCommandsKept ? held.size() - kCommandsKept : 0;
  for (std::size_t k = from; k < held.size(); ++k)
    kept_.push_back({held[k].id, held[k].payload, held[k].undone});
}

const std::vector<Record>& Journal::commands() const {
  if (decoded_) return commands_;
  for (const Kept& kept : kept_) {
    // A record of a whole frame that does not decode is no command to take back.
    std::optional<Record> record = Decode(kept.payload);
    if (!record || record->id != kept.id) continue;
    record->undone = kept.undone;
    commands_.push_back(std::move(*record));
  }
  decoded_ = true;
  return commands_;
}

const Record* Journal::ToUndo() const {
  const std::vector<Record>& all = commands();
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (!it->undone) return &*it;
  }
  return nullptr;
}

const Record* Journal::ToRedo() const {
  for (const Record& record : commands()) {
    if (record.undone) return &record;
  }
  return nullptr;
}

void Journal::Write(char type, std::string_view payload) {
  platform::File file = fs_.OpenExistingOrThrow(path_);
  // A torn frame of a crash (or a header that never came through) goes first.
  if (file.Size() != kHeaderSize + valid_size_) {
    if (valid_size_ == 0) {
      file.Truncate(0);
      const std::string header = Header();
      file.WriteAt(header.data(), header.size(), 0);
    } else {
      file.Truncate(kHeaderSize + valid_size_);
    }
  }
  const std::string frame = Frame(type, payload);
  try {
    file.WriteAt(frame.data(), frame.size(), kHeaderSize + valid_size_);
    file.Sync();
  } catch (const platform::IoError&) {
    // Not written for sure: the frame goes again, so that the journal never
    // tells of a command that is taken back.
    try {
      file.Truncate(kHeaderSize + valid_size_);
    } catch (const platform::IoError&) {
    }
    throw;
  }
  valid_size_ += frame.size();
  // Flushed, the frame is written: a close that fails now takes nothing back.
  try {
    file.Close();
  } catch (const platform::IoError&) {
  }
}

std::uint64_t Journal::Add(Record record) {
  record.id = next_id_;
  record.undone = false;
  const std::string_view payload = written_.emplace_back(Encode(record));
  Write('C', payload);
  // The commands taken back can no longer be done again.
  const auto undone = [](const auto& command) { return command.undone; };
  held_ -= std::min(held_, static_cast<std::size_t>(std::erase_if(kept_, undone)));
  kept_.push_back({record.id, payload, false});
  ++held_;
  ++next_id_;
  if (kept_.size() > kCommandsKept)
    kept_.erase(kept_.begin(), kept_.end() - static_cast<std::ptrdiff_t>(kCommandsKept));
  if (decoded_) {
    std::erase_if(commands_, undone);
    commands_.push_back(std::move(record));
    if (commands_.size() > kCommandsKept)
      commands_.erase(commands_.begin(),
                      commands_.end() - static_cast<std::ptrdiff_t>(kCommandsKept));
  }
  if (held_ > kCommandsHeld) {
    try {
      Rewrite();
    } catch (const platform::IoError&) {
      // The record is written; the journal is only longer than it need be.
    }
  }
  return kept_.back().id;
}

void Journal::Mark(const Record& updated, bool undone) {
  const std::string_view payload = written_.emplace_back(Encode(updated));
  Write(undone ? 'U' : 'R', payload);
  for (Kept& kept : kept_) {
    if (kept.id != updated.id) continue;
    kept.payload = payload;
    kept.undone = undone;
    break;
  }
  if (!decoded_) return;
  for (Record& record : commands_) {
    if (record.id != updated.id) continue;
    record = updated;
    record.undone = undone;
  }
}

void Journal::Retract(std::uint64_t id) {
  Write('X', Encode64(id));
  if (std::erase_if(kept_, [id](const Kept& k) { return k.id == id; }) > 0 && held_ > 0) --held_;
  std::erase_if(commands_, [id](const Record& r) { return r.id == id; });
}

void Journal::Rewrite() {
  // The kept commands into a new file beside, which then takes the journal's
  // place: a crash leaves the old journal or the new one, whole.
  std::string bytes = Header();
  for (const Kept& kept : kept_) bytes += Frame('C', kept.payload);
  for (const Kept& kept : kept_) {
    if (kept.undone) bytes += Frame('U', kept.payload);
  }
  const std::string fresh = path_ + ".new";
  platform::File file = fs_.CreateOrTruncate(fresh);
  file.Write(bytes.data(), bytes.size());
  file.Sync();
  file.Close();
  fs_.Rename(fresh, path_);
  fs_.SyncDirectory(DirectoryOf(path_));
  valid_size_ = bytes.size() - kHeaderSize;
  held_ = kept_.size();
  // The lock was on the old file: the new one is locked for the rest.
  lock_ = fs_.LockCatalogueWithin(path_, true, wait_);
}

}  // namespace dorventa::journal

#include "journal/journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/buffered.h"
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

// The checksum a frame of `type` and `payload` carries.
std::uint32_t FrameChecksum(char type, std::string_view payload) {
  return ~Crc32(Crc32(0xFFFFFFFFu, std::string_view(&type, 1)), payload);
}

// The frame of an event: the length and checksum of its body, the type and
// the payload.
std::string Frame(char type, std::string_view payload) {
  const std::string_view kind(&type, 1);
  std::string frame;
  frame.reserve(kFrameHead + payload.size());
  PutWord(frame, static_cast<std::uint32_t>(payload.size() + 1));
  PutWord(frame, FrameChecksum(type, payload));
  frame += kind;
  frame += payload;
  return frame;
}

std::string Header() {
  std::string header(kMagic);
  PutWord(header, kVersion);
  return header;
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

// The events are read as far as their heads: their type and the number of
// their command. The records themselves stay on the disk until they are asked
// for (an undo, the list), so that a command pays for the journal's length
// neither in time nor in memory; each is checked against its checksum when it
// is read. Only the last frame, which a crash may have cut, is checked here.
void Journal::Read() {
  platform::File file = fs_.OpenExistingOrThrow(path_);
  const std::uint64_t size = file.Size();
  const std::string header = platform::ReadBytes(file, 0, kHeaderSize);
  if (header.size() >= kHeaderSize && header.starts_with(kMagic)) {
    if (Word(header, kMagic.size()) > kVersion) throw platform::IoError("read", path_, EPROTO);
  } else if (!std::string_view(Header()).starts_with(header)) {
    // Not a journal of ours at all: it is not written over.
    throw platform::IoError("read", path_, EPROTO);
  }
  // Each command as the events leave it: where its newest record lies (the
  // command's, or a mark's that carries it whole) and whether it is taken back.
  std::vector<Kept> held;
  std::uint64_t at = kHeaderSize;
  while (header.size() >= kHeaderSize && at + kFrameHead + 8 <= size) {
    const std::string head = platform::ReadBytes(file, at, kFrameHead + 8);
    if (head.size() < kFrameHead + 8) break;
    const std::uint32_t length = Word(head, 0);
    if (length < 1 + 8 || size - at - 8 < length) break;
    const Place place{Decode64(head.substr(kFrameHead)), head[8], at + kFrameHead, length - 1,
                      Word(head, 4)};
    if (at + 8 + length == size && !Intact(file, place)) break;
    if (place.type == 'C') {
      std::erase_if(held, [](const Kept& h) { return h.undone; });
      next_id_ = std::max(next_id_, place.id + 1);
      held.push_back({place, false});
    } else if (place.type == 'U' || place.type == 'R') {
      for (Kept& h : held) {
        if (h.place.id != place.id) continue;
        h.place = place;
        h.undone = place.type == 'U';
        break;
      }
    } else if (place.type == 'X' && place.length == 8) {
      std::erase_if(held, [&place](const Kept& h) { return h.place.id == place.id; });
    } else {
      break;
    }
    at += 8 + length;
  }
  file.Close();
  valid_size_ = header.size() < kHeaderSize ? 0 : at - kHeaderSize;
  held_ = held.size();
  const std::size_t from = held.size() > kCommandsKept ? held.size() - kCommandsKept : 0;
  kept_.assign(held.begin() + static_cast<std::ptrdiff_t>(from), held.end());
}

bool Journal::Intact(platform::File& file, const Place& place) {
  const std::string payload = platform::ReadBytes(file, place.offset, place.length);
  return payload.size() == place.length && FrameChecksum(place.type, payload) == place.checksum;
}

std::optional<std::string> Journal::Payload(platform::File& file, const Place& place) const {
  std::string payload = platform::ReadBytes(file, place.offset, place.length);
  if (payload.size() != place.length || FrameChecksum(place.type, payload) != place.checksum)
    return std::nullopt;
  return payload;
}

const std::vector<Record>& Journal::commands() const {
  if (decoded_) return commands_;
  platform::File file = fs_.OpenExistingOrThrow(path_);
  for (const Kept& kept : kept_) {
    // A record whose bytes are not as written, or that does not decode, is no
    // command to take back.
    const std::optional<std::string> payload = Payload(file, kept.place);
    if (!payload) continue;
    std::optional<Record> record = Decode(*payload);
    if (!record || record->id != kept.place.id) continue;
    record->undone = kept.undone;
    commands_.push_back(std::move(*record));
  }
  file.Close();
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

Journal::Place Journal::Write(char type, std::uint64_t id, std::string_view payload) {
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
  const Place place{id, type, kHeaderSize + valid_size_ + kFrameHead, payload.size(),
                    FrameChecksum(type, payload)};
  valid_size_ += frame.size();
  // Flushed, the frame is written: a close that fails now takes nothing back.
  try {
    file.Close();
  } catch (const platform::IoError&) {
  }
  return place;
}

std::uint64_t Journal::Add(Record record) {
  record.id = next_id_;
  record.undone = false;
  const Place place = Write('C', record.id, Encode(record));
  // The commands taken back can no longer be done again.
  const auto undone = [](const auto& command) { return command.undone; };
  held_ -= std::min(held_, static_cast<std::size_t>(std::erase_if(kept_, undone)));
  kept_.push_back({place, false});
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
  return kept_.back().place.id;
}

void Journal::Mark(const Record& updated, bool undone) {
  const Place place = Write(undone ? 'U' : 'R', updated.id, Encode(updated));
  for (Kept& kept : kept_) {
    if (kept.place.id != updated.id) continue;
    kept.place = place;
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
  Write('X', id, Encode64(id));
  if (std::erase_if(kept_, [id](const Kept& k) { return k.place.id == id; }) > 0 && held_ > 0)
    --held_;
  std::erase_if(commands_, [id](const Record& r) { return r.id == id; });
}

void Journal::Rewrite() {
  // The kept commands into a new file beside, which then takes the journal's
  // place: a crash leaves the old journal or the new one, whole. The records
  // go over one at a time, as they lie in the old file.
  const std::string fresh = path_ + ".new";
  platform::File old = fs_.OpenExistingOrThrow(path_);
  platform::File file = fs_.CreateOrTruncate(fresh);
  const std::string header = Header();
  file.Write(header.data(), header.size());
  std::uint64_t written = 0;
  std::vector<Kept> moved;
  for (const bool marks : {false, true}) {
    for (const Kept& kept : kept_) {
      if (marks && !kept.undone) continue;
      const std::optional<std::string> payload = Payload(old, kept.place);
      if (!payload) continue;  // no command to take back: it stays behind
      const char type = marks ? 'U' : 'C';
      const std::string frame = Frame(type, *payload);
      file.Write(frame.data(), frame.size());
      const Place place{kept.place.id, type, header.size() + written + kFrameHead, payload->size(),
                        FrameChecksum(type, *payload)};
      written += frame.size();
      if (!marks) {
        moved.push_back({place, kept.undone});
      } else {
        for (Kept& m : moved) {
          if (m.place.id == kept.place.id) m.place = place;
        }
      }
    }
  }
  old.Close();
  file.Sync();
  file.Close();
  fs_.Rename(fresh, path_);
  fs_.SyncDirectory(DirectoryOf(path_));
  kept_ = std::move(moved);
  valid_size_ = written;
  held_ = kept_.size();
  // The lock was on the old file: the new one is locked for the rest.
  lock_ = fs_.LockCatalogueWithin(path_, true, wait_);
}

}  // namespace dorventa::journal

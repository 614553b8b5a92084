#include "journal/journal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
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

std::uint32_t Checksum(std::string_view bytes) {
  // CRC-32 (IEEE), bit by bit: journals are small.
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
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

std::string Frame(char type, const std::string& payload) {
  std::string body(1, type);
  body += payload;
  std::string frame;
  PutWord(frame, static_cast<std::uint32_t>(body.size()));
  PutWord(frame, Checksum(body));
  return frame + body;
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
    throw platform::IoError("create", path_, created.error);
  }
  lock_ = fs_.LockCatalogueWithin(path_, true, wait_);
  if (lock_.error != 0) throw platform::IoError("lock", path_, lock_.error);
  Read();
}

void Journal::Read() {
  platform::File file = fs_.OpenExistingOrThrow(path_);
  const std::string bytes = ReadAll(file);
  file.Close();
  if (bytes.size() >= kHeaderSize && bytes.starts_with(kMagic)) {
    if (Word(bytes, kMagic.size()) > kVersion) throw platform::IoError("read", path_, EPROTO);
  } else if (!std::string_view(Header()).starts_with(bytes)) {
    // Not a journal of ours at all: it is not written over.
    throw platform::IoError("read", path_, EPROTO);
  }
  std::size_t at = kHeaderSize;
  while (at + kFrameHead <= bytes.size()) {
    const std::uint32_t length = Word(bytes, at);
    if (length == 0 || bytes.size() - at - 8 < length) break;
    const std::string_view body(bytes.data() + at + 8, length);
    if (Checksum(body) != Word(bytes, at + 4)) break;
    const std::string_view payload = body.substr(1);
    if (body[0] == 'C') {
      std::optional<Record> record = Decode(payload);
      if (!record) break;
      std::erase_if(commands_, [](const Record& r) { return r.undone; });
      next_id_ = std::max(next_id_, record->id + 1);
      commands_.push_back(std::move(*record));
    } else if (body[0] == 'U' || body[0] == 'R') {
      std::optional<Record> updated = Decode(payload);
      if (!updated) break;
      for (Record& record : commands_) {
        if (record.id != updated->id) continue;
        record = std::move(*updated);
        record.undone = body[0] == 'U';
        break;
      }
    } else if (body[0] == 'X' && payload.size() == 8) {
      const std::uint64_t id = Decode64(payload);
      std::erase_if(commands_, [id](const Record& r) { return r.id == id; });
    } else {
      break;
    }
    at += 8 + length;
  }
  valid_size_ = bytes.size() < kHeaderSize ? 0 : at - kHeaderSize;
  if (commands_.size() > kCommandsKept)
    commands_.erase(commands_.begin(),
                    commands_.end() - static_cast<std::ptrdiff_t>(kCommandsKept));
}

const Record* Journal::ToUndo() const {
  for (auto it = commands_.rbegin(); it != commands_.rend(); ++it) {
    if (!it->undone) return &*it;
  }
  return nullptr;
}

const Record* Journal::ToRedo() const {
  for (const Record& record : commands_) {
    if (record.undone) return &record;
  }
  return nullptr;
}

void Journal::Write(char type, const std::string& payload) {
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
  Write('C', Encode(record));
  std::erase_if(commands_, [](const Record& r) { return r.undone; });
  commands_.push_back(std::move(record));
  ++next_id_;
  if (commands_.size() > kCommandsKept) {
    commands_.erase(commands_.begin(),
                    commands_.end() - static_cast<std::ptrdiff_t>(kCommandsKept));
    try {
      Rewrite();
    } catch (const platform::IoError&) {
      // The record is written; the journal is only longer than it need be.
    }
  }
  return commands_.back().id;
}

void Journal::Mark(const Record& updated, bool undone) {
  Write(undone ? 'U' : 'R', Encode(updated));
  for (Record& record : commands_) {
    if (record.id != updated.id) continue;
    record = updated;
    record.undone = undone;
  }
}

void Journal::Retract(std::uint64_t id) {
  Write('X', Encode64(id));
  std::erase_if(commands_, [id](const Record& r) { return r.id == id; });
}

void Journal::Rewrite() {
  // The kept commands into a new file beside, which then takes the journal's
  // place: a crash leaves the old journal or the new one, whole.
  std::string bytes = Header();
  for (const Record& record : commands_) bytes += Frame('C', Encode(record));
  for (const Record& record : commands_) {
    if (record.undone) bytes += Frame('U', Encode(record));
  }
  const std::string fresh = path_ + ".new";
  platform::File file = fs_.CreateOrTruncate(fresh);
  file.Write(bytes.data(), bytes.size());
  file.Sync();
  file.Close();
  fs_.Rename(fresh, path_);
  fs_.SyncDirectory(DirectoryOf(path_));
  valid_size_ = bytes.size() - kHeaderSize;
  // The lock was on the old file: the new one is locked for the rest.
  lock_ = fs_.LockCatalogueWithin(path_, true, wait_);
}

}  // namespace dorventa::journal

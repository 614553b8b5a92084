#include "catalog/files_rdc.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <unordered_map>

#include "catalog/catalogue_names.h"
#include "catalog/messages.h"
#include "catalog/name_test.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"

namespace dorventa::catalog {

namespace {

using Key = std::array<char, kKeySize>;

// The offset of the first record in `run` (whole records) whose name is the
// key, or the size of the run when none is.
std::size_t FindRecord(std::string_view run, const Key& key) {
  // The first eight bytes of the name decide nearly every record: four records
  // are looked at with one test, the whole name only for a candidate.
  std::uint64_t front;
  std::memcpy(&front, key.data(), sizeof front);
  auto front_of = [&run](std::size_t at) {
    std::uint64_t bytes;
    std::memcpy(&bytes, run.data() + at, sizeof bytes);
    return bytes;
  };
  auto matches = [&run, &key](std::size_t at) {
    return std::memcmp(run.data() + at, key.data(), kKeySize) == 0;
  };
  constexpr std::size_t kGroup = 4 * kRecordSize;
  std::size_t i = 0;
  for (; i + kGroup <= run.size(); i += kGroup) {
    const unsigned hits = unsigned{front_of(i) == front} |
                          unsigned{front_of(i + kRecordSize) == front} |
                          unsigned{front_of(i + 2 * kRecordSize) == front} |
                          unsigned{front_of(i + 3 * kRecordSize) == front};
    if (hits != 0) {
      for (std::size_t j = i; j < i + kGroup; j += kRecordSize) {
        if (matches(j)) return j;
      }
    }
  }
  for (; i < run.size(); i += kRecordSize) {
    if (matches(i)) return i;
  }
  return run.size();
}

// Reads a list through one buffer, as runs of whole records. What is left
// behind the last whole record is the fragment.
class RecordReader {
 public:
  explicit RecordReader(platform::File& file)
      : file_(file), buffer_(platform::MakeIoBuffer(kBufferSize)) {}

  /// The next run of whole records (a multiple of kRecordSize bytes, at least
  /// one record), or an empty run at the end.
  std::string_view NextRun() {
    if (end_ - pos_ < kRecordSize) {
      Refill();
      if (end_ - pos_ < kRecordSize) return {};
    }
    const std::size_t size = (end_ - pos_) / kRecordSize * kRecordSize;
    std::string_view run(buffer_.get() + pos_, size);
    pos_ += size;
    return run;
  }

  /// The bytes behind the last whole record; valid once NextRun() came back empty.
  std::string_view fragment() const { return {buffer_.get() + pos_, end_ - pos_}; }

 private:
  // A multiple of the record size; small enough to stay in the processor's
  // cache between the read and the scan.
  static constexpr std::size_t kBufferSize = platform::kRecordBufferSize;

  void Refill() {
    std::size_t left = end_ - pos_;
    std::memmove(buffer_.get(), buffer_.get() + pos_, left);
    pos_ = 0;
    end_ = left;
    while (end_ < kBufferSize) {
      std::size_t n = file_.Read(buffer_.get() + end_, kBufferSize - end_);
      if (n == 0) break;
      end_ += n;
      if (end_ >= kRecordSize && end_ % kRecordSize == 0) break;
    }
  }

  platform::File& file_;
  platform::IoBuffer buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

// The first record that matches, if any.
std::optional<RDCRecord> FindFirst(platform::File& list, const Key& key) {
  RecordReader reader(list);
  for (std::string_view run = reader.NextRun(); !run.empty(); run = reader.NextRun()) {
    std::size_t at = FindRecord(run, key);
    if (at < run.size()) return RDCRecord::Decode(run.data() + at);
  }
  return std::nullopt;
}

}  // namespace

RDCRecord RDCRecord::Decode(const char* bytes) {
  RDCRecord record;
  std::memcpy(record.FileName.data(), bytes, kKeySize);
  auto b = [bytes](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  record.ReqDLCnt = static_cast<std::int32_t>(b(12) | (b(13) << 8) | (b(14) << 16) | (b(15) << 24));
  return record;
}

std::array<char, kRecordSize> RDCRecord::Encode() const {
  std::array<char, kRecordSize> bytes{};
  std::memcpy(bytes.data(), FileName.data(), kKeySize);
  auto count = static_cast<std::uint32_t>(ReqDLCnt);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[12 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
  }
  return bytes;
}

std::optional<Key> RecordKey(std::string_view name) {
  std::optional<std::string> converted = platform::CatalogueName(name);
  if (!converted || converted->empty() || converted->size() > kKeySize) return std::nullopt;
  Key key{};
  for (std::size_t i = 0; i < converted->size(); ++i) key[i] = FoldByte((*converted)[i]);
  return key;
}

bool WriteWithRecordsRenamed(platform::File& list, std::string_view old_name,
                             std::string_view new_name, platform::BufferedWriter& out) {
  std::optional<Key> old_key = RecordKey(old_name);
  std::optional<Key> new_key = RecordKey(new_name);
  if (!new_key) throw std::invalid_argument("a new record name without a key");
  bool renamed = false;
  RecordReader reader(list);
  for (std::string_view run = reader.NextRun(); !run.empty(); run = reader.NextRun()) {
    while (old_key) {
      std::size_t at = FindRecord(run, *old_key);
      if (at == run.size()) break;
      out.Write(run.substr(0, at));
      out.Write({new_key->data(), kKeySize});
      out.Write(run.substr(at + kKeySize, kRecordSize - kKeySize));
      run.remove_prefix(at + kRecordSize);
      renamed = true;
    }
    out.Write(run);
  }
  out.Write(reader.fragment());
  return renamed;
}

namespace {

// The keys of several names, each with the index of the first name it belongs to.
std::unordered_map<std::string, std::size_t> KeysOf(const std::vector<std::string>& names) {
  std::unordered_map<std::string, std::size_t> keys;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (std::optional<Key> key = RecordKey(names[i]))
      keys.emplace(std::string(key->data(), kKeySize), i);
  }
  return keys;
}

}  // namespace

std::vector<std::optional<RDCRecord>> FindFirstRecords(platform::File& list,
                                                       const std::vector<std::string>& names) {
  std::vector<std::optional<RDCRecord>> found(names.size());
  const std::unordered_map<std::string, std::size_t> keys = KeysOf(names);
  std::size_t missing = keys.size();
  RecordReader reader(list);
  for (std::string_view run = reader.NextRun(); !run.empty() && missing > 0;
       run = reader.NextRun()) {
    for (std::size_t at = 0; at < run.size(); at += kRecordSize) {
      auto key = keys.find(std::string(run.data() + at, kKeySize));
      if (key == keys.end() || found[key->second]) continue;
      found[key->second] = RDCRecord::Decode(run.data() + at);
      --missing;
    }
  }
  // Names that share a key (another spelling of the same name) share the record.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (found[i]) continue;
    if (std::optional<Key> key = RecordKey(names[i])) {
      auto first = keys.find(std::string(key->data(), kKeySize));
      if (first != keys.end()) found[i] = found[first->second];
    }
  }
  return found;
}

std::vector<std::vector<std::uint64_t>> FindRecordNumbers(platform::File& list,
                                                          const std::vector<std::string>& names) {
  std::vector<std::vector<std::uint64_t>> numbers(names.size());
  const std::unordered_map<std::string, std::size_t> keys = KeysOf(names);
  RecordReader reader(list);
  std::uint64_t number = 0;
  for (std::string_view run = reader.NextRun(); !run.empty(); run = reader.NextRun()) {
    for (std::size_t at = 0; at < run.size(); at += kRecordSize) {
      ++number;
      auto key = keys.find(std::string(run.data() + at, kKeySize));
      if (key != keys.end()) numbers[key->second].push_back(number);
    }
  }
  // Names that share a key (another spelling of the same name) share the records.
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!numbers[i].empty()) continue;
    if (std::optional<Key> key = RecordKey(names[i])) {
      auto first = keys.find(std::string(key->data(), kKeySize));
      if (first != keys.end()) numbers[i] = numbers[first->second];
    }
  }
  return numbers;
}

void DelRDC(platform::File& list, const std::vector<std::string>& names,
            platform::BufferedWriter& out) {
  const std::unordered_map<std::string, std::size_t> keys = KeysOf(names);
  RecordReader reader(list);
  for (std::string_view run = reader.NextRun(); !run.empty(); run = reader.NextRun()) {
    // The records between two matches go out in one piece.
    std::size_t kept_from = 0;
    for (std::size_t at = 0; at < run.size(); at += kRecordSize) {
      if (!keys.contains(std::string(run.data() + at, kKeySize))) continue;
      out.Write(run.substr(kept_from, at - kept_from));
      kept_from = at + kRecordSize;
    }
    out.Write(run.substr(kept_from));
  }
  out.Write(reader.fragment());
}

void CopyRDC(const std::vector<RDCRecord>& records, platform::File& target, bool whole,
             platform::BufferedWriter& out) {
  auto write_records = [&records, &out] {
    for (const RDCRecord& record : records) {
      const std::array<char, kRecordSize> bytes = record.Encode();
      out.Write(std::string_view(bytes.data(), bytes.size()));
    }
  };
  if (!whole) return write_records();
  const std::uint64_t size = target.Size();
  platform::CopyPrefix(target, size - size % kRecordSize, out);
  write_records();
  platform::CopyRest(target, out);
}

CounterLookup FindRDC(platform::FileSystem& fs, std::string_view name, std::string_view dir) {
  CataloguePath path = FindCatalogue(fs, dir, kFilesRdc);
  // A directory whose names cannot be read may hold the list in another case.
  if (!path.found && path.search_error != 0)
    throw platform::IoError("list", std::string(dir), path.search_error);
  platform::OpenResult list = fs.OpenForReading(path.path);
  if (!list.ok()) {
    // As for the description list: one that is there but cannot be read is an error.
    if (!platform::IsNothingToRead(list.error))
      throw platform::IoError("open", path.path, list.error);
    return {std::string(messages::kCounterNoList), false};
  }
  std::optional<Key> key = RecordKey(name);
  std::optional<RDCRecord> record = key ? FindFirst(list.file, *key) : std::nullopt;
  list.file.Close();
  if (!record) return {std::string(messages::kCounterNotFound), false};
  return {std::to_string(record->ReqDLCnt), true};
}

}  // namespace dorventa::catalog

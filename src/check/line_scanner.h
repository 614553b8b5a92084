#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "catalog/bbs_reader.h"
#include "platform/buffered.h"

namespace dorventa::platform {
class File;
}

namespace dorventa::check {

/// How a line of a description list ended.
enum class LineEnd { kCrLf, kLf, kCr, kCtrlZ, kNone };

/// Reads a description list by the same text rules as catalog::BbsReader (a
/// line ends at CR LF, LF or CR; the first Ctrl-Z ends the text; a file of zero
/// bytes reads as one empty line) and tells, for each line, what the reader
/// hides: its whole length, how it ended and where it lies in the file. After
/// the text has ended it tells how many bytes stand behind a text-ending Ctrl-Z.
/// Memory stays at one buffer and one line head, however long a line is.
class LineScanner {
 public:
  explicit LineScanner(platform::File& file);

  /// Moves to the next line; false when the text has ended.
  bool NextLine();
  /// The line's first bytes, at most catalog::kHeadSize, without the line end:
  /// what the reader sees of it.
  std::string_view head() const { return {head_data_, head_size_}; }
  /// The line's length in bytes, without the line end.
  std::uint64_t length() const { return length_; }
  LineEnd end() const { return end_; }
  /// The offset of the line's first byte and of the first byte behind its line end.
  std::uint64_t start() const { return start_; }
  std::uint64_t next() const { return next_; }

  /// After the text has ended: whether a Ctrl-Z ended it, where, and how many
  /// bytes follow that Ctrl-Z.
  bool ended_at_ctrl_z() const { return ended_at_ctrl_z_; }
  std::uint64_t ctrl_z_offset() const { return ctrl_z_offset_; }
  std::uint64_t bytes_after_ctrl_z() const { return bytes_after_ctrl_z_; }

 private:
  void FinishAtCtrlZ();

  platform::BufferedReader reader_;
  char head_[catalog::kHeadSize];
  // Where the head is: in the read buffer when the line and the byte behind its
  // end lie whole in it, else copied together in head_.
  const char* head_data_ = head_;
  std::size_t head_size_ = 0;
  std::uint64_t length_ = 0;
  LineEnd end_ = LineEnd::kNone;
  std::uint64_t start_ = 0;
  std::uint64_t next_ = 0;
  bool first_ = true;
  bool done_ = false;
  bool ended_at_ctrl_z_ = false;
  std::uint64_t ctrl_z_offset_ = 0;
  std::uint64_t bytes_after_ctrl_z_ = 0;
};

}  // namespace dorventa::check

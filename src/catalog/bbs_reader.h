#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/buffered.h"

namespace dorventa::platform {
class File;
}

namespace dorventa::catalog {

/// Columns of a line that the lookup shows.
inline constexpr std::size_t kShownColumns = 255;
/// Bytes of each line the reader keeps at hand: the shown columns and the byte
/// behind them, enough for the name and prefix tests of any name.
inline constexpr std::size_t kHeadSize = kShownColumns + 1;

inline constexpr char kCtrlZ = '\x1A';

/// Reads the lines of a description list by its text rules: a line ends at
/// CR LF, LF or CR; the first Ctrl-Z ends the text; a file of zero bytes reads
/// as one empty line. Each line's first kHeadSize bytes are at hand; the rest of
/// a longer line is streamed on request, never held.
class BbsReader {
 public:
  explicit BbsReader(platform::File& file);

  /// Moves to the next line; false when the text has ended. The rest of the
  /// previous line is skipped unless it was copied.
  bool NextLine();
  /// The line's first bytes, at most kHeadSize, without the line end. Valid
  /// until the next call of NextLine() or CopyRestOfLine().
  std::string_view head() const { return {head_data_, head_size_}; }
  /// Streams the bytes of the current line behind its head to `out`.
  void CopyRestOfLine(platform::BufferedWriter& out);
  /// Appends the bytes of the current line behind its head to `out`: for the
  /// few lines a command keeps whole (an entry being edited).
  void AppendRestOfLine(std::string& out);
  /// After the text has ended: whether it ended at a Ctrl-Z.
  bool ended_at_ctrl_z() const { return ended_at_ctrl_z_; }
  /// After the text has ended at a Ctrl-Z: writes the Ctrl-Z and every byte behind it.
  void CopyTail(platform::BufferedWriter& out);

 private:
  // Consumes the line end at the reader's position, if any.
  void FinishLine();
  // Skips or copies the rest of the current line.
  void DrainLine(platform::BufferedWriter* out);

  platform::BufferedReader reader_;
  char head_[kHeadSize];
  // Where the head is: in the read buffer when the line lies whole in it,
  // else copied together in head_.
  const char* head_data_ = head_;
  std::size_t head_size_ = 0;
  bool first_ = true;
  bool done_ = false;
  bool rest_pending_ = false;
  bool ended_at_ctrl_z_ = false;
};

/// Index of the first CR, LF or Ctrl-Z among the `size` bytes, or `size`.
std::size_t FindLineBreak(const char* data, std::size_t size);

}  // namespace dorventa::catalog

#include "check/line_scanner.h"

#include <cstring>

namespace dorventa::check {

LineScanner::LineScanner(platform::File& file) : reader_(file) {}

void LineScanner::FinishAtCtrlZ() {
  ended_at_ctrl_z_ = true;
  done_ = true;
  ctrl_z_offset_ = reader_.position();
  reader_.Consume(1);
  while (reader_.Fill()) {
    bytes_after_ctrl_z_ += reader_.available();
    reader_.Consume(reader_.available());
  }
}

bool LineScanner::NextLine() {
  if (done_) return false;
  start_ = reader_.position();
  head_size_ = 0;
  length_ = 0;
  end_ = LineEnd::kNone;
  if (!reader_.Fill()) {
    // The end test follows each line, so an empty file still reads one empty line.
    done_ = true;
    next_ = start_;
    bool first = first_;
    first_ = false;
    return first;
  }
  first_ = false;
  if (reader_.data()[0] == catalog::kCtrlZ) {
    FinishAtCtrlZ();
    return false;
  }
  {
    // The usual case: the line and the byte behind its end lie in the buffer,
    // so its head is read where it lies, without a copy.
    const char* data = reader_.data();
    const std::size_t available = reader_.available();
    const std::size_t n = catalog::FindLineBreak(data, available);
    if (n + 1 < available) {
      head_data_ = data;
      head_size_ = n < catalog::kHeadSize ? n : catalog::kHeadSize;
      length_ = n;
      const char c = data[n];
      if (c == catalog::kCtrlZ) {
        reader_.Consume(n);  // the Ctrl-Z stays: the next call ends the text at it
        end_ = LineEnd::kCtrlZ;
      } else if (c == '\n') {
        reader_.Consume(n + 1);
        end_ = LineEnd::kLf;
      } else if (data[n + 1] == '\n') {
        reader_.Consume(n + 2);
        end_ = LineEnd::kCrLf;
      } else {
        reader_.Consume(n + 1);
        end_ = LineEnd::kCr;
      }
      next_ = reader_.position();
      return true;
    }
  }
  head_data_ = head_;
  for (;;) {
    const std::size_t available = reader_.available();
    const std::size_t n = catalog::FindLineBreak(reader_.data(), available);
    if (head_size_ < catalog::kHeadSize) {
      const std::size_t room = catalog::kHeadSize - head_size_;
      const std::size_t take = n < room ? n : room;
      std::memcpy(head_ + head_size_, reader_.data(), take);
      head_size_ += take;
    }
    length_ += n;
    reader_.Consume(n);
    if (n < available) break;
    if (!reader_.Fill()) {
      done_ = true;
      next_ = reader_.position();
      return true;  // the last line, without a line end
    }
  }
  const char c = reader_.data()[0];
  if (c == catalog::kCtrlZ) {
    // The Ctrl-Z stays: the next call ends the text at it.
    end_ = LineEnd::kCtrlZ;
  } else if (c == '\n') {
    reader_.Consume(1);
    end_ = LineEnd::kLf;
  } else {
    reader_.Consume(1);
    if (reader_.Fill() && reader_.data()[0] == '\n') {
      reader_.Consume(1);
      end_ = LineEnd::kCrLf;
    } else {
      end_ = LineEnd::kCr;
    }
  }
  next_ = reader_.position();
  return true;
}

}  // namespace dorventa::check

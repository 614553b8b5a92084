/*
 * Splits a buffered byte stream into lines and stops for good at the first Ctrl-Z or at the end of
 * the file. NextLine sets the head, either as a view into the read buffer or as a copy in head_,
 * and sets rest_pending_ when the line runs past kHeadSize. The remainder then goes through
 * DrainLine or AppendRestOfLine, and if neither was asked for, the next NextLine discards it. The
 * Ctrl-Z is never consumed on the way, so CopyTail can still write it.
 */
#include "catalog/bbs_reader.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dorventa::catalog {

namespace {

bool IsBreak(char c) {
  return c == '\r' || c == '\n' || c == kCtrlZ;
}

}  // namespace

std::size_t FindLineBreak(const char* data, std::size_t size) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  auto breaks_at = [&](std::size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                        _mm_cmpeq_epi8(v, ctrl_z));
  };
  // Four blocks to a test while no break is in sight; the block with one is
  // looked at again below.
  for (; i + 64 <= size; i += 64) {
    const __m128i any = _mm_or_si128(_mm_or_si128(breaks_at(i), breaks_at(i + 16)),
                                     _mm_or_si128(breaks_at(i + 32), breaks_at(i + 48)));
    if (_mm_movemask_epi8(any) != 0) break;
  }
  // Takes over at the 64-byte block that held a break, or at the tail: with 150 bytes and no
  // break, the loop above covers 0 to 127, this one 128 to 143 and the byte loop 144 to 149.
  for (; i + 16 <= size; i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)),
                                _mm_cmpeq_epi8(v, ctrl_z));
    if (int mask = _mm_movemask_epi8(hits)) {
      // Bit k of the mask stands for byte k, so the lowest set bit is the first break: mask 0x28
      // gives i + 3.
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; i < size; ++i) {
    if (IsBreak(data[i])) return i;
  }
  return size;
}

BbsReader::BbsReader(platform::File& file) : reader_(file) {}

void BbsReader::FinishLine() {
  if (!reader_.Fill()) return;
  char c = reader_.data()[0];
  if (c == kCtrlZ) return;  // stays: it ends the text
  reader_.Consume(1);
  // A CR may be the last byte in the buffer, so Fill runs again before the test for LF; otherwise
  // a split CR LF would count as two line ends.
  if (c == '\r' && reader_.Fill() && reader_.data()[0] == '\n') reader_.Consume(1);
}

void BbsReader::DrainLine(platform::BufferedWriter* out) {
  while (reader_.Fill()) {
    std::size_t n = FindLineBreak(reader_.data(), reader_.available());
    if (out != nullptr) out->Write({reader_.data(), n});
    // Tested before Consume, which changes what available() returns.
    bool found = n < reader_.available();
    reader_.Consume(n);
    if (found) break;
  }
  FinishLine();
  rest_pending_ = false;
}

void BbsReader::CopyRestOfLine(platform::BufferedWriter& out) {
  if (rest_pending_) DrainLine(&out);
}

void BbsReader::AppendRestOfLine(std::string& out) {
  if (!rest_pending_) return;
  while (reader_.Fill()) {
    std::size_t n = FindLineBreak(reader_.data(), reader_.available());
    out.append(reader_.data(), n);
    bool found = n < reader_.available();
    reader_.Consume(n);
    if (found) break;
  }
  FinishLine();
  rest_pending_ = false;
}

bool BbsReader::NextLine() {
  if (done_) return false;
  if (rest_pending_) DrainLine(nullptr);
  head_size_ = 0;
  bool at_end = !reader_.Fill();
  if (!at_end && reader_.data()[0] == kCtrlZ) {
    ended_at_ctrl_z_ = true;
    done_ = true;
    return false;
  }
  if (at_end) {
    // The end test follows each line, so an empty file still reads one empty line.
    done_ = true;
    return std::exchange(first_, false);
  }
  first_ = false;
  {
    // The usual case: the line and the byte behind its end lie in the buffer,
    // so its head is read where it lies, without a copy.
    const char* data = reader_.data();
    const std::size_t available = reader_.available();
    const std::size_t scan = available < kHeadSize ? available : kHeadSize;
    const std::size_t n = FindLineBreak(data, scan);
    // The byte behind the break must be in the buffer too, to tell CR from CR LF. "ABC\r\n" passes
    // with n = 3 and consumes 5; "ABC\r" alone takes the copying path, where FinishLine can
    // refill.
    if (n < scan && n + 1 < available) {
      head_data_ = data;
      head_size_ = n;
      if (data[n] == kCtrlZ) {
        reader_.Consume(n);  // the Ctrl-Z stays: it ends the text
      } else {
        reader_.Consume(data[n] == '\r' && data[n + 1] == '\n' ? n + 2 : n + 1);
      }
      return true;
    }
  }
  head_data_ = head_;
  for (;;) {
    if (!reader_.Fill()) return true;  // last line without a line end
    std::size_t room = kHeadSize - head_size_;
    std::size_t scan = reader_.available() < room ? reader_.available() : room;
    std::size_t n = FindLineBreak(reader_.data(), scan);
    std::memcpy(head_ + head_size_, reader_.data(), n);
    head_size_ += n;
    reader_.Consume(n);
    if (n < scan) {
      FinishLine();
      return true;
    }
    if (head_size_ == kHeadSize) {
      // A line of exactly 256 bytes has its break here and leaves nothing pending; one of 257 or
      // more does.
      if (reader_.Fill() && !IsBreak(reader_.data()[0])) {
        rest_pending_ = true;
      } else {
        FinishLine();
      }
      return true;
    }
  }
}

void BbsReader::CopyTail(platform::BufferedWriter& out) {
  if (!ended_at_ctrl_z_) return;
  while (reader_.Fill()) {
    out.Write({reader_.data(), reader_.available()});
    reader_.Consume(reader_.available());
  }
}

}  // namespace dorventa::catalog

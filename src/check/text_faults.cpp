/*
 * Looks for bytes that do not fit code page 850 text and makes control characters visible.
 * MayHoldOddBytes is the fast first test and FindOddities the exact count. The first may say true
 * where the second counts nothing, as for a lone 0x84, but not the reverse, so a line it clears
 * can be skipped.
 */
#include "check/text_faults.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dorventa::check {

namespace {

bool IsContinuationByte(unsigned char c) {
  return (c & 0xC0) == 0x80;
}

// The length of a well-formed UTF-8 sequence of two to four bytes at `i`, or 0.
std::size_t SequenceAt(std::string_view s, std::size_t i) {
  // The caller must pass an `i` inside the text. Leads 0xC0 and 0xC1 are left out because they
  // could only begin overlong forms.
  const unsigned char lead = static_cast<unsigned char>(s[i]);
  std::size_t n = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the line does not count. This also makes the reads below stay
  // in bounds.
  if (i + n > s.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    if (!IsContinuationByte(static_cast<unsigned char>(s[i + k]))) return 0;
  }
  const unsigned char second = static_cast<unsigned char>(s[i + 1]);
  // Overlong forms, surrogates and code points above U+10FFFF are no UTF-8.
  if (lead == 0xE0 && second < 0xA0) return 0;
  if (lead == 0xED && second > 0x9F) return 0;
  if (lead == 0xF0 && second < 0x90) return 0;
  if (lead == 0xF4 && second > 0x8F) return 0;
  return n;
}

}  // namespace

bool MayHoldOddBytes(std::string_view line) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Signed compare: bytes below 0x20 and bytes from 0x80 up are both "less than blank".
  const __m128i blank = _mm_set1_epi8(0x20);
  // Tab is below blank too, so it has to be taken out of the result again.
  const __m128i tab = _mm_set1_epi8('\t');
  auto odd_at = [&](std::size_t at) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + at));
    return _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, blank));
  };
  // Four blocks to a test: a line's head is mostly plain text.
  for (; i + 64 <= line.size(); i += 64) {
    const __m128i odd = _mm_or_si128(_mm_or_si128(odd_at(i), odd_at(i + 16)),
                                     _mm_or_si128(odd_at(i + 32), odd_at(i + 48)));
    if (_mm_movemask_epi8(odd) != 0) return true;
  }
  for (; i + 16 <= line.size(); i += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    __m128i odd = _mm_andnot_si128(_mm_cmpeq_epi8(v, tab), _mm_cmplt_epi8(v, blank));
    if (_mm_movemask_epi8(odd) != 0) return true;
  }
#endif
  // Handles the up to 15 bytes left over, or the whole line without SSE2; its test must agree with
  // the vector one.
  for (; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if ((c < 0x20 && c != '\t') || c >= 0x80) return true;
  }
  return false;
}

TextOddities FindOddities(std::string_view line) {
  TextOddities odd;
  for (std::size_t i = 0; i < line.size();) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 && c != '\t') {
      ++odd.control_characters;
    } else if (c >= 0x80) {
      // A sequence counts once and is skipped whole; a high byte that starts none is ordinary code
      // page text.
      if (std::size_t n = SequenceAt(line, i)) {
        ++odd.utf8_sequences;
        i += n;
        continue;
      }
    }
    ++i;
  }
  return odd;
}

std::string VisibleControls(std::string utf8) {
  std::string shown;
  shown.reserve(utf8.size());
  for (char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t') || c == 0x7F) {
      // 0x1A becomes U+241A, written as E2 90 9A. 0x7F lies outside the run and has its symbol at
      // U+2421.
      const unsigned code = c == 0x7F ? 0x2421u : 0x2400u + c;
      shown += static_cast<char>(0xE0 | (code >> 12));
      shown += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      shown += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      shown += ch;
    }
  }
  return shown;
}

}  // namespace dorventa::check

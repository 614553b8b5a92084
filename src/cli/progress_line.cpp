/*
 * Draws, redraws and erases the one-line display of a long command and formats the numbers in it.
 * The working code calls Start with the total and then Advance with each amount done; both decide
 * whether to draw, and Draw writes what Render builds. `shown_` ties drawing to erasing: Clear
 * writes only when a line stands there, and the destructor calls it as well.
 */
#include "cli/progress_line.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>

#include "l10n/localize.h"

namespace dorventa::cli {

namespace {

// Back to the start of the line, and the rest of it erased.
constexpr const char* kReturn = "\r";
constexpr const char* kEraseToEnd = "\x1b[K";

// The time still to go, in the user's language.
std::string Left(const std::string& duration) {
  return l10n::CurrentLanguage() == l10n::Language::kGerman ? "  noch " + duration
                                                            : "  " + duration + " left";
}

}  // namespace

MonotonicClock SteadyClock() {
  return [] {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
  };
}

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // 1536 bytes become 1.5 KiB without a turn of the loop. The bound on `unit` ends it at EiB,
  // which is enough for 64 bits.
  while (value >= 1024.0 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, kUnits[unit]);
  return text;
}

// Hours appear only when there are some: 3723 seconds give h = 1, m = 62 % 60 = 2 and s = 3, so
// "1:02:03", while 7 seconds give "0:07".
std::string FormatDuration(std::uint64_t seconds) {
  char text[48];
  const std::uint64_t h = seconds / 3600;
  const std::uint64_t m = seconds / 60 % 60;
  const std::uint64_t s = seconds % 60;
  if (h > 0) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(h),
                  static_cast<unsigned long long>(m), static_cast<unsigned long long>(s));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(m),
                  static_cast<unsigned long long>(s));
  }
  return text;
}

ProgressLine::ProgressLine(std::ostream& out, bool visible, MonotonicClock clock,
                           std::function<bool()> stop_requested)
    : out_(out),
      visible_(visible),
      clock_(std::move(clock)),
      stop_requested_(std::move(stop_requested)) {}

ProgressLine::~ProgressLine() {
  Clear();
}

void ProgressLine::Start(std::uint64_t bytes, std::size_t files) {
  (void)files;
  total_ = bytes;
  // A later Start tells more about the same work: the rate keeps counting
  // from the first.
  if (!started_once_) {
    started_once_ = true;
    started_ = clock_();
  }
  if (visible_ && total_ > kProgressLineThreshold && !shown_) Draw();
}

void ProgressLine::Advance(std::uint64_t bytes) {
  // Counted before the visibility check, so the sum is right if a later Start raises the total
  // over the threshold.
  done_ += bytes;
  if (!visible_ || total_ <= kProgressLineThreshold) return;
  // A line that is not shown, as after Clear, is drawn at once without waiting for the interval.
  if (!shown_ || clock_() - drawn_at_ >= kProgressRedrawInterval) Draw();
}

bool ProgressLine::StopRequested() const {
  return stop_requested_ && stop_requested_();
}

std::string ProgressLine::Render() const {
  // More bytes may be reported than were announced; the cap keeps the percentage at 100 and
  // `total_ - done` below from wrapping around.
  const std::uint64_t done = std::min(done_, total_);
  const unsigned percent =
      total_ == 0
          ? 100u
          : static_cast<unsigned>(static_cast<double>(done) * 100.0 / static_cast<double>(total_));
  char head[8];
  std::snprintf(head, sizeof head, "%3u%%", percent);
  std::string line = head;
  line += "  " + FormatBytes(done) + " / " + FormatBytes(total_);
  // During the first 100 ms, or with nothing done, dashes replace the rate, which also rules out a
  // division by zero.
  const std::uint64_t elapsed = clock_() - started_;
  // The rate over the whole command so far: steadier than the last moment's.
  if (elapsed >= 100'000'000 && done > 0) {
    const double seconds = static_cast<double>(elapsed) / 1e9;
    const double rate = static_cast<double>(done) / seconds;
    line += "  " + FormatBytes(static_cast<std::uint64_t>(rate)) + "/s";
    // With 128 of 256 MiB done after 2 seconds the rate is 64 MiB/s and 2 seconds are left; adding
    // 0.5 rounds to the nearest second.
    const double left = static_cast<double>(total_ - done) / rate;
    line += Left(FormatDuration(static_cast<std::uint64_t>(left + 0.5)));
  } else {
    line += "  --/s" + Left("--:--");
  }
  return line;
}

void ProgressLine::Draw() {
  drawn_at_ = clock_();
  // Erasing to the end removes the tail of a longer line drawn before.
  out_ << kReturn << Render() << kEraseToEnd << std::flush;
  shown_ = true;
}

void ProgressLine::Clear() {
  if (!shown_) return;
  out_ << kReturn << kEraseToEnd << std::flush;
  shown_ = false;
}

}  // namespace dorventa::cli

/*
 * Runs a command on a worker thread while the calling thread draws its progress and reads the
 * keys. The worker reports into a SharedProgress, whose counters are atomic and whose path is
 * guarded by a mutex; ProgressBox reads them at each drawing. A wish to stop travels the other
 * way, as a flag the command has to ask for. Run() returns only after the worker has ended, and
 * passes on its exception.
 */
#include "tui/runner.h"

#include <exception>
#include <optional>
#include <thread>
#include <vector>

#include "tui/text.h"

namespace dorventa::tui {

namespace {

// The longest wait for a key, and so also about how late the end of the command or new progress
// may be noticed.
constexpr std::chrono::milliseconds kRefreshInterval{100};
constexpr int kStopButton = 1;

// Rounds to the nearest second and has no hours: 59.6 gives "1:00" and 3725 gives "62:05".
std::string DurationText(double seconds) {
  const auto whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  return text;
}

}  // namespace

void SharedProgress::Start(std::uint64_t bytes, std::size_t files) {
  WaitOver();
  total_bytes_.store(bytes);
  total_files_.store(files);
}

void SharedProgress::Advance(std::uint64_t bytes) {
  WaitOver();
  done_bytes_.fetch_add(bytes);
}

void SharedProgress::FileDone() {
  WaitOver();
  done_files_.fetch_add(1);
}

void SharedProgress::Waiting(const std::string& path) {
  std::lock_guard lock(mutex_);
  waiting_for_ = path;
}

// Called by every report of progress: a command that gets on is no longer waiting, so it need not
// announce the end of a wait itself.
void SharedProgress::WaitOver() {
  std::lock_guard lock(mutex_);
  waiting_for_.clear();
}

std::string SharedProgress::waiting_for() const {
  std::lock_guard lock(mutex_);
  return waiting_for_;
}

void ProgressBox::Draw(Canvas& canvas) {
  buttons_.clear();
  // One copy is used for the whole drawing, so the box's height and the two lines for the wait
  // agree even if the worker changes the path meanwhile.
  const std::string waiting = progress_.waiting_for();
  const int height = waiting.empty() ? 9 : 11;
  const Rect box = CentredBox(canvas, height, 60);
  DrawBox(canvas, box, Tr(title_));
  const int inner = box.width - 4;
  const int left = box.left + 2;
  int row = box.top + 2;

  const std::uint64_t total = progress_.total_bytes();
  // Held to the total so that the bar stays within the box and the unsigned total - done below
  // cannot wrap.
  const std::uint64_t done = std::min(progress_.done_bytes(), total);
  // Multiplied before dividing, since done / total alone would be 0 until the end. With 56
  // columns, 50 of 200 bytes fill 14.
  const int filled =
      total == 0 ? 0 : static_cast<int>(done * static_cast<std::uint64_t>(inner) / total);
  canvas.Put(row, left, std::string(static_cast<std::size_t>(filled), ' '), Style::kProgressDone);
  std::string rest;
  for (int i = filled; i < inner; ++i) rest += "\u2591";
  canvas.Put(row, left + filled, rest, Style::kBox);
  row += 2;

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  std::string bytes = Format(Tr("%1 von %2"), {ByteText(done), ByteText(total)});
  // The rate is the average since the start, waits included. It needs at least one byte done, as
  // the time left is divided by it: 50 of 200 bytes in 5 seconds make 10 a second and leave
  // "0:15".
  if (seconds >= 0.2 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    bytes +=
        Format(Tr(", %1/s, noch %2"), {ByteText(static_cast<std::uint64_t>(rate)),
                                       DurationText(static_cast<double>(total - done) / rate)});
  }
  PutPadded(canvas, row++, left, inner, bytes, Style::kBox);
  const std::size_t files = progress_.total_files();
  if (files > 1) {
    PutPadded(
        canvas, row, left, inner,
        Format(Tr("Dateien: %1 von %2"),
               {std::to_string(std::min(progress_.done_files(), files)), std::to_string(files)}),
        Style::kBox);
  }
  // Counted on whether or not the files were shown, so the lines below keep their place.
  ++row;
  if (!waiting.empty()) {
    const std::size_t slash = waiting.find_last_of('/');
    const std::string name = slash == std::string::npos ? waiting : waiting.substr(slash + 1);
    const std::string dir = slash == std::string::npos ? std::string()
                            : slash == 0               ? std::string("/")
                                                       : waiting.substr(0, slash);
    PutPadded(canvas, row++, left, inner, Printable(Format(Tr("Warte auf %1 \u2026"), {name})),
              Style::kBoxQuestion);
    PutPadded(canvas, row++, left, inner,
              Clip(Printable(dir), static_cast<std::size_t>(inner), true), Style::kBox);
  }
  const std::string stop =
      progress_.StopRequested() ? Tr("Wird abgebrochen ...") : "Esc " + Tr("Abbrechen");
  const int width = static_cast<int>(Width(stop)) + 4;
  DrawButton(canvas, box.top + box.height - 2, box.left + (box.width - width) / 2, stop, true,
             kStopButton, buttons_);
}

void TuiCommandRunner::Run(std::string_view title,
                           const std::function<void(platform::Progress&)>& work) {
  SharedProgress progress;
  std::exception_ptr error;
  std::atomic<bool> done{false};
  const auto started = std::chrono::steady_clock::now();
  ProgressBox box{std::string(title), progress, started};
  // Declared after the box, so it is destroyed before the box it was made with, also when an
  // exception leaves this method.
  std::optional<Display::Scope> shown;
  std::vector<Key> kept;

  std::thread worker([&] {
    try {
      work(progress);
    } catch (...) {
      // An exception leaving a thread's function would end the program, so it is carried over to
      // the calling thread.
      error = std::current_exception();
    }
    // Set last and after a failure too; the loop below ends by nothing else.
    done.store(true);
  });
  while (!done.load()) {
    if (!shown && (std::chrono::steady_clock::now() - started >= show_delay_ ||
                   !progress.waiting_for().empty())) {
      shown.emplace(display_, box);
    }
    if (shown) display_.Render();
    const std::optional<Key> key = display_.terminal().Poll(kRefreshInterval);
    // A resize needs no handling of its own, as the next round renders again if the box is shown.
    if (!key || key->Is(Key::Code::kResize)) continue;
    // Esc and Ctrl-C count even before the box is shown, a click only on the button as last drawn.
    // Other mouse events are dropped, as they aim at a screen that may have changed.
    const bool stop = key->Is(Key::Code::kEscape) ||
                      (key->Is(Key::Code::kControl) && key->character == 'c') ||
                      (key->Is(Key::Code::kMouse) && shown &&
                       ButtonAt(box.buttons(), key->row, key->column) == kStopButton);
    if (stop) {
      progress.RequestStop();
    } else if (!key->Is(Key::Code::kMouse)) {
      kept.push_back(*key);
    }
  }
  // Only after the join may the error be read and the locals the worker refers to go away. The
  // keys are put back before rethrowing, so they survive a failed command.
  worker.join();
  display_.terminal().PutBack(kept);
  if (error) std::rethrow_exception(error);
}

}  // namespace dorventa::tui

#pragma once

#include <QByteArray>
#include <QDialog>
#include <QObject>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/progress.h"
#include "ui/components.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace dorventa::ui::qt {

/// What a running command has reported, shared between the thread that runs it
/// and the window: the command writes, the window reads, both through atomics.
/// A wait for a locked catalogue reaches the window by a queued signal.
class SharedProgress : public QObject, public platform::Progress {
  Q_OBJECT

 public:
  void Start(std::uint64_t bytes, std::size_t files) override;
  void Advance(std::uint64_t bytes) override;
  void FileDone() override;
  bool StopRequested() const override;
  /// Signals the first call of a wait for a path (the command's thread only).
  void Waiting(const std::string& path) override;

  void RequestStop() { stop_.store(true); }
  std::uint64_t total_bytes() const { return total_bytes_.load(); }
  std::uint64_t done_bytes() const { return done_bytes_.load(); }
  std::size_t total_files() const { return total_files_.load(); }
  std::size_t done_files() const { return done_files_.load(); }

 private:
  std::atomic<std::uint64_t> total_bytes_{0};
  std::atomic<std::uint64_t> done_bytes_{0};
  std::atomic<std::size_t> total_files_{0};
  std::atomic<std::size_t> done_files_{0};
  std::atomic<bool> stop_{false};
  std::string waiting_for_;  // the command's thread only

  /// The command has moved on since a wait: it is over.
  void WaitOver();

 signals:
  /// From the command's thread: it waits for the catalogue `path` (the file
  /// system's bytes), which another program holds locked; an empty path: the
  /// wait is over. Connect it queued.
  void waitChanged(const QByteArray& path);
};

/// The modal progress dialog of a running command: bytes done of all, the rate
/// and the time left, the files done of all for several files, and "Abbrechen",
/// which asks the command to stop (so does closing it by its frame). While the
/// command waits for a catalogue that another program holds locked, it says
/// "Warte auf FILES.BBS …" above the catalogue's directory; "Abbrechen" then
/// calls the wait off, and the command ends as stopped, nothing changed.
class ProgressBox : public QDialog {
  Q_OBJECT

 public:
  ProgressBox(QWidget* owner, const QString& title, SharedProgress& progress);

  /// Shows the numbers as they are now; `elapsed` is the command's time so far.
  void Refresh(std::chrono::steady_clock::duration elapsed);
  /// Says that the command waits for the catalogue `path`; an empty path
  /// takes the words back.
  void ShowWait(const QByteArray& path);

  void reject() override;

 private:
  SharedProgress& progress_;
  QLabel* title_;
  QProgressBar* bar_;
  QLabel* bytes_;
  QLabel* files_;
  QLabel* wait_;
  QLabel* wait_place_;
  QPushButton* stop_;
};

/// Runs a command's work on a thread of its own while the window's events go
/// on; input to the window is held back meanwhile, so no other command starts.
/// A command that is not done after the show delay gets the progress dialog,
/// and one that waits for a locked catalogue gets it at once.
class QtCommandRunner : public QObject, public ui::CommandRunner {
  Q_OBJECT

 public:
  explicit QtCommandRunner(QWidget* owner);

  void Run(std::string_view title, const std::function<void(platform::Progress&)>& work) override;

  /// How long a command runs before its progress dialog shows (about half a second).
  void SetShowDelay(std::chrono::milliseconds delay) { show_delay_ = delay; }
  /// Whether a command runs now.
  bool running() const { return running_; }

 signals:
  /// The progress dialog of the running command has just been shown.
  void progressShown(ProgressBox* box);
  /// The progress dialog has just begun to say that the command waits for a
  /// locked catalogue.
  void waitShown(ProgressBox* box);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* owner_;
  std::chrono::milliseconds show_delay_{500};
  ProgressBox* box_ = nullptr;
  bool running_ = false;
};

/// A byte count for people: "512 Bytes", "1,5 MiB", ...
QString ByteText(std::uint64_t bytes);

}  // namespace dorventa::ui::qt

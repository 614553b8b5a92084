#pragma once

#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <future>

#include "platform/progress.h"
#include "ui/components.h"

namespace dorventa::ui::qt {

/// The window's readings on the side (ui::SideReader): one after another, on a
/// thread of their own at a lower priority, each handing what it read back to
/// the window's thread by a queued call. A reading that waits for a catalogue
/// another program holds locked waits as the file layer does, unless the
/// reader goes: then the wait is called off, the reader waits for the reading
/// under way to end, and what is still to be read or applied is dropped.
class QtSideReader : public QObject, public ui::SideReader {
  Q_OBJECT

 public:
  explicit QtSideReader(QObject* parent = nullptr);
  ~QtSideReader() override;

  void Read(std::function<Apply()> read) override;
  /// Whether a reading runs or waits to run.
  bool busy() const { return running_.valid() || !queue_.empty(); }

 private:
  void StartNext();

  /// The progress of every reading: it asks to stop once the reader goes.
  class Going : public platform::Progress {
   public:
    bool StopRequested() const override { return going_.load(); }
    void Go() { going_.store(true); }

   private:
    std::atomic<bool> going_{false};
  };

  Going going_;
  std::deque<std::function<Apply()>> queue_;
  std::future<void> running_;
};

}  // namespace dorventa::ui::qt

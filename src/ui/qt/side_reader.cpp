#include "ui/qt/side_reader.h"

#include <exception>
#include <memory>
#include <utility>

#include "ui/lock_wait.h"
#include "ui/qt/widgets/background.h"

namespace dorventa::ui::qt {

QtSideReader::QtSideReader(QObject* parent) : QObject(parent) {}

QtSideReader::~QtSideReader() {
  going_.Go();
  queue_.clear();
  // The reading under way posts to this reader: it ends first. What it posts
  // is dropped with the reader.
  if (running_.valid()) running_.wait();
}

void QtSideReader::Read(std::function<Apply()> read) {
  queue_.push_back(std::move(read));
  if (!running_.valid()) StartNext();
}

void QtSideReader::StartNext() {
  if (queue_.empty()) return;
  std::function<Apply()> read = std::move(queue_.front());
  queue_.pop_front();
  running_ = std::async(std::launch::async, [this, read = std::move(read)] {
    YieldToTheWindow();
    auto apply = std::make_shared<Apply>();
    std::exception_ptr error;
    try {
      LockWaitScope waits(going_);
      *apply = read();
    } catch (...) {
      error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this,
        [this, apply, error] {
          running_ = {};  // its thread has posted its last
          // What a reading raises is raised here, on the window's thread, as
          // a handler's error would be.
          if (error) std::rethrow_exception(error);
          if (*apply) (*apply)();
          if (!running_.valid()) StartNext();
        },
        Qt::QueuedConnection);
  });
}

}  // namespace dorventa::ui::qt

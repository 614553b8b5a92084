#pragma once

#include <QMetaObject>
#include <QObject>
#include <future>
#include <memory>
#include <utility>

namespace dorventa::ui::qt {

/// Lets the calling thread yield the processor to the window's thread: a
/// reading on the side must not slow down the window it is meant to spare.
void YieldToTheWindow();

/// Runs `read` on another thread at a lower priority and hands what it read to
/// `apply` on `owner`'s thread. A reading still in `pending` is waited for
/// first; the owner waits for `pending` before it goes, since the reading posts
/// to it.
template <typename Read, typename Apply>
void ReadOnTheSide(QObject* owner, std::future<void>& pending, Read read, Apply apply) {
  if (pending.valid()) pending.wait();
  pending =
      std::async(std::launch::async, [owner, read = std::move(read), apply = std::move(apply)] {
        YieldToTheWindow();
        auto result = std::make_shared<decltype(read())>(read());
        QMetaObject::invokeMethod(
            owner, [apply, result] { apply(std::move(*result)); }, Qt::QueuedConnection);
      });
}

/// How long a reading on the side waits at most for the window to have painted.
inline constexpr int kLatestStartMs = 100;

}  // namespace dorventa::ui::qt

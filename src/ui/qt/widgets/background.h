#pragma once

namespace dorventa::ui::qt {

/// Lets the calling thread yield the processor to the window's thread: a
/// reading on the side must not slow down the window it is meant to spare.
void YieldToTheWindow();

/// How long a reading on the side waits at most for the window to have painted.
inline constexpr int kLatestStartMs = 100;

}  // namespace dorventa::ui::qt

#pragma once

namespace dorventa::ui::qt {

/// Lets the calling thread yield the processor to the window's thread: a
/// reading on the side must not slow down the window it is meant to spare.
void YieldToTheWindow();

}  // namespace dorventa::ui::qt

/*
 * Calls the work directly, ignoring the title, with a progress that lives only until Run returns.
 */
#include "ui/inline_controls.h"

#include "platform/progress.h"

namespace dorventa::ui {

void InlineCommandRunner::Run(std::string_view,
                              const std::function<void(platform::Progress&)>& work) {
  platform::Progress progress;
  work(progress);
}

}  // namespace dorventa::ui

#include "ui/qt/widgets/background.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace dorventa::ui::qt {

void YieldToTheWindow() {
  // On Linux the nice value belongs to the thread; a failure only costs speed.
  const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
  (void)::setpriority(PRIO_PROCESS, thread, 10);
}

}  // namespace dorventa::ui::qt

/*
 * Ties a long command's progress line and signal scope together: the constructor starts both, and
 * Finish ends both before the command prints.
 */
#include "cli/long_command.h"

#include <ostream>

#include "cli/cli.h"

namespace dorventa::cli {

LongCommand::LongCommand(Terminal& terminal, MonotonicClock clock)
    : terminal_(terminal),
      interrupts_(std::in_place),
      line_(terminal.err, terminal.err_is_terminal && !terminal.quiet, std::move(clock),
            &InterruptScope::Interrupted) {}

void LongCommand::Finish(bool changed, bool stopped) {
  line_.Clear();
  if (!interrupts_) return;
  // Ending the scope first makes the check below final; the caught signal stays readable after the
  // handlers are gone.
  interrupts_.reset();
  if (stopped || !InterruptScope::Interrupted()) return;
  terminal_.err << (changed ? "dorventa-cli: interrupted, but the command had already changed the "
                              "areas and was finished\n"
                            : "dorventa-cli: interrupted, but the command had already ended\n");
}

}  // namespace dorventa::cli

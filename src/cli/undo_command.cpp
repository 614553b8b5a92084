/*
 * Takes back or repeats a command of the journal, lists the journal, and checks for a delete
 * whether the area can have a trash. RunUndo reads its options and finds the journal, then either
 * leaves the rest to ListJournal or fills a request for transfer::UndoLast. A LongCommand
 * surrounds that call and is finished before any output. The outcome then decides between the
 * done, reported and interrupted exit statuses.
 */
#include "cli/undo_command.h"

#include <ctime>
#include <ostream>
#include <stdexcept>

#include "cli/cli.h"
#include "cli/command_support.h"
#include "cli/interrupt.h"
#include "cli/long_command.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "journal/texts.h"
#include "l10n/localize.h"
#include "platform/io_error.h"
#include "transfer/trash.h"
#include "transfer/undo.h"

namespace dorventa::cli {

namespace {

// Gives local time to the minute. A time that cannot be converted becomes "?", so one odd entry
// does not end the list.
std::string When(std::int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (::localtime_r(&time, &local) == nullptr) return "?";
  char text[32];
  if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0) return "?";
  return text;
}

// The commands of the journal, newest first; those taken back are marked.
int ListJournal(platform::FileSystem& fs, const std::string& path, l10n::Language language,
                Terminal& terminal) {
  const journal::Journal opened(fs, path);
  const bool german = language == l10n::Language::kGerman;
  const auto& commands = opened.commands();
  if (commands.empty()) {
    terminal.out << (german ? "Das Journal ist leer\n" : "The journal is empty\n");
    return kExitDone;
  }
  for (auto it = commands.rbegin(); it != commands.rend(); ++it) {
    terminal.out << it->id << "  " << When(it->time) << "  " << journal::Label(*it, language);
    // The German text is split into two literals because a hex escape takes every hex digit that
    // follows: unsplit, the "c" after \xBC would become part of it.
    if (it->undone)
      terminal.out << (german ? "  (r\xC3\xBC"
                                "ckg\xC3\xA4ngig gemacht)"
                              : "  (undone)");
    terminal.out << '\n';
  }
  return kExitDone;
}

}  // namespace

// Returns false only after giving the reason on standard error, so the caller needs no message of
// its own.
bool RequireTrash(platform::FileSystem& fs, const std::string& dir, Terminal& terminal) {
  if (!fs.Stat(dir)) return true;  // the delete's own check says what is wrong
  if (transfer::TrashForArea(fs, dir)) return true;
  const bool german = l10n::CurrentLanguage() == l10n::Language::kGerman;
  terminal.err << "dorventa-cli: " << dir
               << (german
                       ? ": kein Papierkorb auf diesem Datentr\xC3\xA4ger, nichts gel\xC3\xB6scht"
                         " (--permanently l\xC3\xB6scht endg\xC3\xBCltig)\n"
                       : ": no trash can be made on this volume, nothing deleted"
                         " (--permanently deletes for good)\n");
  return false;
}

int RunUndo(const std::vector<std::string>& args, bool redo, Terminal& terminal,
            platform::FileSystem& fs) {
  bool list = false;
  bool dry_run = false;
  for (const std::string& arg : args) {
    // `redo --list` falls through to the usage error, as only undo can list.
    if (arg == "--list" && !redo) {
      list = true;
    } else if (arg == "--dry-run") {
      dry_run = true;
    } else {
      throw UsageError(redo ? "usage: dorventa-cli redo [--dry-run]"
                            : "usage: dorventa-cli undo [--list] [--dry-run]");
    }
  }
  const std::string path = journal::JournalPath();
  if (path.empty()) throw std::runtime_error("no journal: neither XDG_STATE_HOME nor HOME is set");
  const l10n::Language language = l10n::CurrentLanguage();
  // Listing wins over --dry-run when both are given, and returns before signals are caught.
  if (list) return ListJournal(fs, path, language, terminal);

  transfer::UndoRequest request;
  request.journal = path;
  request.redo = redo;
  request.dry_run = dry_run;
  request.language = language;
  LongCommand running(terminal);
  request.progress = running.progress();
  const transfer::UndoResult result = transfer::UndoLast(fs, request);
  const bool stopped = result.outcome == transfer::UndoOutcome::kStopped;
  // A dry run may also end as kDone, but it must not be passed on as a change.
  running.Finish(result.outcome == transfer::UndoOutcome::kDone && !dry_run, stopped);
  // A stop without a caught signal goes on below: it prints the result's line and returns
  // kExitReported.
  if (stopped && LastInterruptSignal() != 0) {
    terminal.err << "dorventa-cli: interrupted, nothing changed\n";
    return InterruptedExitStatus();
  }
  terminal.out << result.line << '\n';
  if (result.outcome == transfer::UndoOutcome::kRefused) {
    terminal.err << "dorventa-cli: " << result.path;
    // An error of 0 means there is no system cause to add, so the path stands alone.
    if (result.error != 0) terminal.err << ": " << platform::ErrorText(result.error);
    terminal.err << '\n';
    // Noted in the caller's Terminal, because the status returned here is kExitReported for every
    // refusal.
    if (result.error == platform::kErrorBusy) terminal.busy = true;
  }
  return result.outcome == transfer::UndoOutcome::kDone ? kExitDone : kExitReported;
}

}  // namespace dorventa::cli

/*
 * Carries out the commands that rename, describe, copy, move and delete files of an area. Each
 * command checks its operands first, from their count over the directories and settings to the
 * names, and calls the transfer layer only when they pass. Copy, move and delete then split on
 * IsBatch: a single name goes through TransferOne or DeleteOne, anything else through RunBatch,
 * whose lambda gives the request its progress. The results come back as values, which are turned
 * into output and an exit status at the end. A LongCommand has to be finished before anything is
 * printed, because that erases the progress line.
 */
#include "cli/edit_commands.h"

#include <functional>
#include <iostream>
#include <iterator>
#include <sstream>

#include "cli/command_support.h"
#include "cli/interrupt.h"
#include "cli/long_command.h"
#include "cli/names.h"
#include "l10n/localize.h"
#include "platform/area_identity.h"
#include "platform/codepage.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"
#include "transfer/edit.h"
#include "transfer/operations.h"

namespace dorventa::cli {

namespace {

// The outcome of an edit: done, its line on standard output; failed, its
// reason on standard error. And the exit status.
int Finish(const transfer::EditResult& result, Terminal& terminal) {
  PrintOutcome(result.ok(), {result.line}, result.problems, terminal);
  return result.ok() ? kExitDone : kExitReported;
}

// The outcome of a batch: its result lines on standard output, each file that
// did not go with its reason on standard error.
int FinishBatch(const transfer::BatchResult& result, Terminal& terminal) {
  // The signal can still be read here although the LongCommand is finished: its number is reset
  // only when the next InterruptScope begins. A stop without a signal goes on to the plain
  // "stopped" message below.
  if (result.outcome == transfer::BatchOutcome::kStopped && LastInterruptSignal() != 0) {
    // As a single command says it: nothing on standard output.
    terminal.err << "dorventa-cli: interrupted, nothing changed\n";
    return InterruptedExitStatus();
  }
  // Standard output says how many went; each file that did not goes to
  // standard error with its reason, one line each.
  if (result.outcome == transfer::BatchOutcome::kDone && !result.upper.lines.empty()) {
    PrintLines({result.upper.lines.front()}, terminal.out);
  }
  // `failure` is dereferenced for this outcome alone, so a result that says kFailed must carry
  // one. The single error then stands for the whole batch; no file is listed.
  if (result.outcome == transfer::BatchOutcome::kFailed) {
    terminal.err << "dorventa-cli: " << ErrorLine(*result.failure) << '\n';
    return kExitIoError;
  }
  if (result.outcome == transfer::BatchOutcome::kStopped) {
    terminal.err << "dorventa-cli: stopped, nothing changed\n";
    return kExitReported;
  }
  // Files that went and files that did not can stand side by side in one result. With three names
  // of which one was refused, standard output has the first upper line and standard error one
  // refusal.
  for (const transfer::BatchFileResult& file : result.files) {
    if (file.done) continue;
    PrintRefusal(file.name, {file.reason}, file.problems, terminal);
  }
  return result.ok() ? kExitDone : kExitReported;
}

// Runs a batch with the progress line and the stop on SIGINT/SIGTERM, then
// reports it.
int RunBatch(Terminal& terminal,
             const std::function<transfer::BatchResult(platform::Progress*)>& run) {
  // Made before the run, so that a signal during the work asks for a stop instead of ending the
  // program halfway.
  LongCommand running(terminal);
  const transfer::BatchResult result = run(running.progress());
  // Reaching the end is not enough to count as a change: three names that were all refused give
  // kDone with succeeded() == 0, and so `changed` is false.
  running.Finish(result.outcome == transfer::BatchOutcome::kDone && result.succeeded() > 0,
                 result.outcome == transfer::BatchOutcome::kStopped);
  return FinishBatch(result, terminal);
}

// Every name must be a file of the directory before any of them is touched.
void RequireFiles(platform::FileSystem& fs, const std::string& dir,
                  const std::vector<std::string>& names) {
  // RequireFile returns nothing and objects by raising, so the first bad name ends the command.
  for (const std::string& name : names) RequireFile(fs, dir, name);
}

// The confirmation: --yes, or a yes on the terminal to one question, which
// names the file of a command of one file and lists the files of a batch.
// Without a terminal there is nobody to ask.
bool Confirmed(Terminal& terminal, const std::string& dir, const std::vector<std::string>& names,
               bool several, bool yes) {
  if (yes) return true;
  // Names piped in through "-" also make standard input something other than a terminal, so such a
  // batch needs --yes.
  if (!terminal.in_is_terminal) {
    terminal.err << "dorventa-cli: not deleted: without a terminal, --yes confirms the deletion\n";
    return false;
  }
  if (!several) {
    // The question ends without a newline, so it needs the flush: a TranslatedLines on this stream
    // holds text back until a line ends or is flushed.
    terminal.err << "Delete file " << names.front() << " in " << dir << "? [y/N] " << std::flush;
  } else {
    // `several` follows IsBatch and not the count, so a single name read through "-" is listed
    // here too.
    terminal.err << names.size() << " files in " << dir << ":\n";
    for (const std::string& name : names) terminal.err << "  " << name << '\n';
    terminal.err << "Delete " << names.size() << " files? [y/N] " << std::flush;
  }
  std::string answer;
  // End of input makes getline fail and counts as a no, like any answer that IsYes does not
  // accept.
  if (std::getline(terminal.in, answer) && IsYes(answer)) return true;
  terminal.err << "dorventa-cli: not deleted\n";
  return false;
}

// Copies or moves the one file of `batch`. Its names must not be empty, since front() is taken;
// RunTransfer returns earlier in that case. If TransferFile raises, the destruction of the
// LongCommand still erases the progress line and gives the signals their former handling back.
int TransferOne(const transfer::BatchTransferRequest& batch, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings) {
  transfer::TransferRequest request;
  request.name = batch.names.front();
  request.source_dir = batch.source_dir;
  request.target_dir = batch.target_dir;
  request.move = batch.move;
  LongCommand running(terminal);
  request.progress = running.progress();
  const transfer::TransferResult result = transfer::TransferFile(fs, settings, request);
  running.Finish(result.ok());
  PrintOutcome(result.ok(), result.upper.lines, result.problems, terminal);
  return result.ok() ? kExitDone : kExitReported;
}

// Deletes the one file of `batch`, whose names must not be empty, after asking its own question.
int DeleteOne(const transfer::BatchDeleteRequest& batch, bool yes, Terminal& terminal,
              platform::FileSystem& fs, settings::SettingsFile& settings) {
  transfer::DeleteRequest request;
  request.name = batch.names.front();
  request.dir = batch.dir;
  request.prefix = batch.prefix;
  // Asked before the LongCommand exists: while that lives, the first Ctrl-C only sets a flag, and
  // at the prompt it should end the program as usual.
  if (!Confirmed(terminal, request.dir, batch.names, false, yes)) return kExitReported;
  LongCommand running(terminal);
  request.progress = running.progress();
  const transfer::DeleteResult result = transfer::DeleteFile(fs, settings, request);
  running.Finish(result.ok());
  // A text in error_box is the reason itself. With an empty WHO, the refusal names the path of the
  // first problem instead.
  if (!result.error_box.empty()) {
    PrintRefusal({}, {result.error_box}, result.problems, terminal);
  } else {
    PrintOutcome(result.ok(), result.pane.lines, result.problems, terminal);
  }
  return result.ok() ? kExitDone : kExitReported;
}

}  // namespace

// Only OLD is checked here; NEW goes to RenameFile as it was given, and Finish reports what comes
// back.
int RunRename(const std::vector<std::string>& operands, Terminal& terminal,
              platform::FileSystem& fs, settings::SettingsFile& settings) {
  if (operands.size() != 3) throw UsageError("usage: dorventa-cli rename DIR OLD NEW");
  const std::string& dir = operands[0];
  RequireDirectory(fs, dir);
  RequireValidSettings(settings);
  RequireFile(fs, dir, operands[1]);
  return Finish(transfer::RenameFile(fs, settings, {dir, operands[1], operands[2]}), terminal);
}

int RunDescribe(const std::vector<std::string>& operands, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings) {
  // The size is compared first, so operands[2] is read only when it exists. `describe DIR NAME
  // --set` has three operands and fits neither form, and `--set text` fails because the text comes
  // from standard input alone.
  const bool set = operands.size() == 4 && operands[2] == "--set";
  if (operands.size() != 2 && !(set && operands[3] == "-")) {
    throw UsageError("usage: dorventa-cli describe DIR NAME [--set -]");
  }
  const std::string& dir = operands[0];
  const std::string& name = operands[1];
  RequireDirectory(fs, dir);
  RequireValidSettings(settings);
  RequireFile(fs, dir, name);
  if (!set) {
    // The lines are held in code page 850 and converted on the way out. The exit status depends on
    // has_entry and not on whether any line was printed.
    const transfer::DescriptionText text =
        transfer::ReadDescription(fs, dir, name, settings.GetContinuationPrefix());
    for (const std::string& line : text.lines) terminal.out << platform::Cp850ToUtf8(line) << '\n';
    if (text.has_entry) return kExitDone;
    terminal.err << "dorventa-cli: " << name << " has no entry in FILES.BBS\n";
    return kExitReported;
  }
  // Reads to the end of input with spaces and line breaks kept; DescriptionFromUtf8 makes the
  // lines of it.
  const std::string input{std::istreambuf_iterator<char>(terminal.in),
                          std::istreambuf_iterator<char>()};
  std::vector<std::string> lines;
  const transfer::EditResult converted = transfer::DescriptionFromUtf8(input, lines);
  // Text that cannot be converted ends the command before SetDescription is called, so the present
  // description stays.
  if (!converted.ok()) return Finish(converted, terminal);
  return Finish(transfer::SetDescription(fs, settings, {dir, name, lines}), terminal);
}

int RunTransfer(const std::vector<std::string>& operands, bool move, Terminal& terminal,
                platform::FileSystem& fs, settings::SettingsFile& settings) {
  if (operands.size() < 3) {
    throw UsageError(std::string("usage: dorventa-cli ") + (move ? "move" : "copy") +
                     " NAME... FROM TO");
  }
  // The last two operands are the areas and all before them are names: `copy A B C D` takes A and
  // B from C to D. The size check above makes these two reads valid.
  const std::string& from = operands[operands.size() - 2];
  const std::string& to = operands.back();
  // The operands' checks look at the areas as the command does.
  platform::DirectoryScope directories;
  RequireDirectory(fs, from);
  RequireDirectory(fs, to);
  RequireTwoAreas(fs, from, to);
  RequireValidSettings(settings);
  const std::vector<std::string> names(operands.begin(), operands.end() - 2);
  const bool several = IsBatch(names);
  transfer::BatchTransferRequest request;
  request.names = several ? ExpandNames(names, terminal.in) : names;
  // Empty only when "-" brought no names, which is a success with nothing to do. Returning here
  // also keeps front() in TransferOne valid.
  if (request.names.empty()) return kExitDone;
  // All names are checked before the first file is transferred, so one bad name leaves both areas
  // untouched.
  for (const std::string& name : request.names) RequireAreaFile(fs, from, name);
  request.source_dir = from;
  request.target_dir = to;
  request.move = move;
  if (!several) return TransferOne(request, terminal, fs, settings);
  // `request` is captured by reference because its progress exists only once RunBatch has made the
  // LongCommand. RunBatch calls the lambda before it returns, while `request` still lives.
  return RunBatch(terminal, [&](platform::Progress* progress) {
    request.progress = progress;
    return transfer::TransferFiles(fs, settings, request);
  });
}

int RunDelete(const std::vector<std::string>& operands, bool yes, Terminal& terminal,
              platform::FileSystem& fs, settings::SettingsFile& settings) {
  if (operands.size() < 2)
    throw UsageError("usage: dorventa-cli delete DIR NAME... [--yes] [--permanently]");
  const std::string& dir = operands.front();
  platform::DirectoryScope directories;
  RequireDirectory(fs, dir);
  RequireValidSettings(settings);
  const std::vector<std::string> names(operands.begin() + 1, operands.end());
  const bool several = IsBatch(names);
  transfer::BatchDeleteRequest request;
  request.names = several ? ExpandNames(names, terminal.in) : names;
  if (request.names.empty()) return kExitDone;
  RequireFiles(fs, dir, request.names);
  request.dir = dir;
  request.prefix = settings.GetContinuationPrefix();
  // DeleteOne asks for itself, so the question below is for batches only and nobody is asked
  // twice.
  if (!several) return DeleteOne(request, yes, terminal, fs, settings);
  if (!Confirmed(terminal, dir, request.names, true, yes)) return kExitReported;
  return RunBatch(terminal, [&](platform::Progress* progress) {
    request.progress = progress;
    return transfer::DeleteFiles(fs, settings, request);
  });
}

}  // namespace dorventa::cli

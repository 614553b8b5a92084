/*
 * Takes the last journaled command back, or does it again, or says why that cannot be done.
 * UndoLast copies the record out of the journal, CheckFiles and PlanLists compare it with what is
 * on disk, and Execute then runs the reversed or repeated steps in one Transaction. PlanLists
 * locks the lists before it looks for the hunks, and UndoLast keeps those locks until it returns,
 * because the positions found hold only for that content. New list content is prepared before the
 * first file moves, and files to be taken out go last.
 */
#include "transfer/undo.h"

#include <cerrno>
#include <utility>
#include <vector>

#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "journal/journal.h"
#include "journal/recorder.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/progress.h"
#include "transfer/list_checks.h"
#include "transfer/transaction.h"

namespace dorventa::transfer {

namespace {

using journal::FileOp;
using journal::Text;

// Why a record cannot be taken back or done again. Refuse builds the message from `text` and
// `path` unless `line` is filled, which then wins.
struct Refused {
  Refused(Text said, std::string where, int cause = 0, std::string refusal = {})
      : text(said), path(std::move(where)), error(cause), line(std::move(refusal)) {}
  Text text;
  std::string path;
  int error;
  std::string line;  ///< a refusal of the checks the commands share (code page 850)
};

// Looks at the name itself without following a link, so a link, a directory or a missing file
// gives no mark.
std::optional<journal::FileMark> MarkAt(platform::FileSystem& fs, const std::string& path) {
  std::optional<platform::FileStatus> status = fs.LinkStatus(path);
  if (!status || !status->is_regular) return std::nullopt;
  return journal::MarkOf(*status);
}

// Only ENOENT counts as free. A dangling link is still found and so takes the name, and a lookup
// that fails for another reason, such as a directory that may not be searched, counts as taken
// too.
bool Free(platform::FileSystem& fs, const std::string& path) {
  int error = 0;
  return !fs.LinkStatus(path, &error) && error == ENOENT;
}

Refused FromRefusal(const Refusal& refusal) {
  return {Text::kFailed, refusal.path, refusal.error, refusal.line};
}

// The files: each where the command left it (or, done again, where it found
// it), and each name it goes back to free.
std::optional<Refused> CheckFiles(platform::FileSystem& fs, const journal::Record& record,
                                  bool backward) {
  // Every step is compared with the disk as it stands before the first change, so no step can
  // count on a name that another step of the same record would free.
  for (const journal::FileStep& step : record.files) {
    if (backward) {
      // An empty file a repair removed (a leftover temporary list) is made anew.
      if (step.op == FileOp::kRemoved && step.mark.size != 0)
        return Refused{Text::kDeletedForGood, step.from};
      if (step.op == FileOp::kRemoved) {
        if (!Free(fs, step.from)) return Refused{Text::kNameTaken, step.from};
        continue;
      }
      // An empty optional is unequal to every mark, so this one comparison refuses a missing file,
      // a link and a changed file alike.
      if (MarkAt(fs, step.to) != step.mark) return Refused{Text::kChangedOrGone, step.to};
      // Taking back a copy only removes the copy, so its source may still stand under the old
      // name. A moved or trashed file needs that name free.
      if (step.op != FileOp::kCopied && !Free(fs, step.from))
        return Refused{Text::kNameTaken, step.from};
      continue;
    }
    // A backup a repair wrote has nothing to be copied from again.
    if (step.op == FileOp::kCopied && step.from.empty()) return Refused{Text::kNotRedone, step.to};
    // A removed file has its only mark in `mark`. For the other steps `mark` describes the file at
    // `to`, and `source` the one at `from` that is wanted here.
    const journal::FileMark& then = step.op == FileOp::kRemoved ? step.mark : step.source;
    if (MarkAt(fs, step.from) != then) return Refused{Text::kChangedOrGone, step.from};
    if (step.op != FileOp::kRemoved && !Free(fs, step.to))
      return Refused{Text::kNameTaken, step.to};
    // The .trashinfo goes back under its recorded name, so that name must be free as well as the
    // file's own.
    if (step.op == FileOp::kTrashed && !Free(fs, step.info))
      return Refused{Text::kNameTaken, step.info};
  }
  return std::nullopt;
}

// One list and what it is to hold: its first `size` bytes with the hunks
// found `at` taken back or done again, written from the list as it is.
struct ListPlan {
  // Points into the record's lists, so the record must outlive the plan.
  const journal::ListChange* change = nullptr;
  ListState state;
  // The length when the hunks were located, and 0 for a list that is not there.
  std::uint64_t size = 0;
  std::vector<std::uint64_t> at;
  std::uint64_t result_size = 0;
  bool backward = false;  ///< taken back, not done again
  bool remove = false;    ///< the command made the list, and nothing else stands in it
};

// Fills one plan per list of the record, in the record's order, and leaves the locks with the
// caller, who must keep them until the transaction has ended.
std::optional<Refused> PlanLists(platform::FileSystem& fs, const journal::Record& record,
                                 bool backward, std::vector<ListPlan>& plans, ListLocks& locks) {
  // Sized once up front, since `states` collects pointers into the elements and a later growth
  // would leave them dangling.
  plans.resize(record.lists.size());
  std::vector<ListState*> states;
  for (std::size_t i = 0; i < plans.size(); ++i) {
    const journal::ListChange& change = record.lists[i];
    plans[i].change = &change;
    const std::string dir = journal::DirectoryOf(change.path);
    const std::string_view canonical = change.counters ? catalog::kFilesRdc : catalog::kFilesBbs;
    const std::string_view temporary =
        change.counters ? catalog::kFilesNewRdc : catalog::kFilesNewBbs;
    if (auto refusal = CheckList(fs, dir, canonical, true, true, plans[i].state))
      return FromRefusal(*refusal);
    if (auto refusal = CheckLeftover(fs, dir, temporary, true)) return FromRefusal(*refusal);
    states.push_back(&plans[i].state);
  }
  // Locked only after each list has passed its checks, and before any size or position is read, so
  // that both belong to the locked content.
  if (auto refusal = LockLists(fs, states, locks)) return FromRefusal(*refusal);
  for (ListPlan& plan : plans) {
    const journal::ListChange& change = *plan.change;
    // A missing list is fine in one case only: doing again a command that made the list itself.
    // The hunks are then located in empty content.
    if (!plan.state.exists && (backward || change.existed))
      return Refused{Text::kListChanged, change.path};
    std::optional<std::vector<std::uint64_t>> at;
    if (plan.state.exists) {
      plan.size = plan.state.file.Size();
      at = journal::LocateInFile(plan.state.file, plan.size, change.hunks, backward,
                                 change.counters);
    } else {
      at = journal::Locate({}, change.hunks, backward, change.counters);
    }
    if (!at) return Refused{Text::kListChanged, change.path};
    plan.at = std::move(*at);
    plan.backward = backward;
    plan.result_size = plan.size;
    // Taking back puts `removed` in and takes `added` out. With 100 bytes now and one hunk that
    // added 30 and removed 10, the result is 100 + 10 - 30 = 80.
    for (const journal::Hunk& hunk : change.hunks) {
      plan.result_size += backward ? hunk.removed.size() : hunk.added.size();
      plan.result_size -= backward ? hunk.added.size() : hunk.removed.size();
    }
    // A list the command made with 40 bytes comes to 40 - 40 = 0 and is removed. If someone has
    // added 20 bytes since, 20 remain and the list is rewritten instead.
    plan.remove = backward && !change.existed && plan.result_size == 0;
  }
  return std::nullopt;
}

// Marks the command in the journal once its taking back is flushed, with what
// its files stand as now.
//
// The journal is not held while the undo works (a long copy would keep every
// other command from committing): it is locked again here, and the command
// must still be the one to take back (or do again), else another undo was
// quicker and this one is taken back (kErrorChanged).
class MarkSink : public journal::Sink {
 public:
  MarkSink(std::string path, journal::Record record, bool backward)
      : path_(std::move(path)), record_(std::move(record)), backward_(backward) {}

  // The record passed in is ignored: what gets marked is `record_`, the command being taken back
  // or done again.
  void Committed(platform::FileSystem& fs, journal::Record) override {
    for (journal::FileStep& step : record_.files) {
      if (step.op == FileOp::kRemoved) continue;
      if (backward_ && step.op != FileOp::kCopied) {
        // The file may be a new copy after a move across volumes, so its mark is taken afresh. A
        // later redo compares the file with `source`, and a later undo with `mark`.
        step.source = journal::MarkOf(journal::StatusOf(fs, step.from));
      } else if (!backward_) {
        step.mark = journal::MarkOf(journal::StatusOf(fs, step.to));
      }
    }
    journal::Journal book(fs, path_);
    const journal::Record* next = backward_ ? book.ToUndo() : book.ToRedo();
    if (next == nullptr || next->id != record_.id)
      throw platform::IoError("undo", path_, platform::kErrorChanged);
    book.Mark(record_, backward_);
  }

 private:
  std::string path_;
  journal::Record record_;
  bool backward_;
};

// The steps of one taking back (or doing again), in a transaction of their own.
class Steps {
 public:
  Steps(platform::FileSystem& fs, Transaction& transaction) : fs_(fs), t_(transaction) {}

  // Prepared before anything changes: a stop can come only here.
  void PrepareList(ListPlan& plan) {
    // A list to be removed gets no prepared file, and Lists must skip the same plans to stay in
    // step with `prepared_lists_`.
    if (plan.remove) return;
    const std::string dir = journal::DirectoryOf(plan.state.path);
    prepared_lists_.push_back(
        t_.Prepare(dir, journal::LastName(plan.state.path), [&](platform::BufferedWriter& out) {
          if (!plan.state.exists) {
            out.Write(journal::Apply({}, plan.change->hunks, plan.at, plan.backward));
            return;
          }
          // Reads from the list's open file and writes to the hidden one, so the list stays
          // untouched until Lists replaces it.
          journal::ApplyFromFile(plan.state.file, plan.size, plan.change->hunks, plan.at,
                                 plan.backward, out);
        }));
  }
  std::string PrepareInfo(const journal::FileStep& step) {
    return t_.Prepare(journal::DirectoryOf(step.info), "trashinfo",
                      [&](platform::BufferedWriter& out) { out.Write(step.info_text); });
  }

  // Tries the cheapest way first: a rename within the directory, then a rename to another
  // directory, then a copy. None of them replaces a file that stands at `to`.
  void Move(const std::string& from, const std::string& to) {
    const std::string dir = journal::DirectoryOf(to);
    if (journal::DirectoryOf(from) == dir) {
      t_.RenameWithin(dir, from, to, false);
      return;
    }
    // Opened without following a link, so that PlaceByRename can check that the name still means
    // this very file, and a copy reads from the same descriptor.
    platform::OpenResult source = fs_.OpenForReadingNoFollow(from);
    if (!source.ok()) throw platform::IoError("open", from, source.error);
    if (t_.PlaceByRename(from, to, source.file.Status())) return;
    // Across volumes: a copy, and the file taken out at the end.
    t_.PlaceCopy(t_.PrepareCopy(dir, "copy", source.file, true), to);
    // The source keeps its name until Finish, when every other step has succeeded.
    hide_.push_back(from);
  }
  void Copy(const std::string& from, const std::string& to) {
    platform::OpenResult source = fs_.OpenForReadingNoFollow(from);
    if (!source.ok()) throw platform::IoError("open", from, source.error);
    // Not flushed, unlike the copy in Move: here the source stays.
    t_.PlaceCopy(t_.PrepareCopy(journal::DirectoryOf(to), "copy", source.file, false), to);
  }
  void Hide(const std::string& path) { hide_.push_back(path); }
  // CheckFiles lets a removed file through only when its size was 0, so a file with nothing
  // written to it restores it fully.
  void MakeEmpty(const std::string& path) {
    t_.PlaceCopy(t_.Prepare(journal::DirectoryOf(path), "copy", [](platform::BufferedWriter&) {}),
                 path);
  }

  void Lists(std::vector<ListPlan>& plans) {
    std::size_t next = 0;
    for (ListPlan& plan : plans) {
      if (plan.remove) {
        hide_.push_back(plan.state.path);
        continue;
      }
      const std::string dir = journal::DirectoryOf(plan.state.path);
      // Advances only for plans that PrepareList prepared a file for, which pairs each list with
      // its own content as long as both walk `plans` in the same order.
      const std::string& prepared = prepared_lists_[next++];
      if (!plan.state.exists) {
        t_.Append(dir, plan.state.path, false, prepared);
      } else {
        t_.Replace(dir, plan.state.path, prepared,
                   plan.change->counters ? catalog::kFilesNewRdc : catalog::kFilesNewBbs);
      }
    }
  }

  // The files are taken out after all other steps and before Commit, so a failure here can still
  // be rolled back.
  void Finish() {
    for (const std::string& path : hide_) t_.Hide(journal::DirectoryOf(path), path);
    t_.Commit();
  }

 private:
  platform::FileSystem& fs_;
  Transaction& t_;
  std::vector<std::string> prepared_lists_;
  std::vector<std::string> hide_;
};

void Execute(platform::FileSystem& fs, const journal::Record& record, bool backward,
             std::vector<ListPlan>& plans, const ListLocks& locks, platform::Progress* progress) {
  // No catch is needed here: an exception from any step destroys the uncommitted transaction,
  // which rolls back what was done.
  Transaction transaction(fs, progress, locks);
  Steps steps(fs, transaction);
  for (ListPlan& plan : plans) steps.PrepareList(plan);
  // Prepared in the order of the trashed steps, which is the order `next_info` takes them in
  // below.
  std::vector<std::string> infos;
  if (!backward) {
    for (const journal::FileStep& step : record.files) {
      if (step.op == FileOp::kTrashed) infos.push_back(steps.PrepareInfo(step));
    }
  }
  std::size_t next_info = 0;
  for (const journal::FileStep& step : record.files) {
    switch (step.op) {
      case FileOp::kMoved:
        backward ? steps.Move(step.to, step.from) : steps.Move(step.from, step.to);
        break;
      case FileOp::kCopied:
        backward ? steps.Hide(step.to) : steps.Copy(step.from, step.to);
        break;
      case FileOp::kTrashed:
        // The .trashinfo is there for as long as the file is in the trash: it is hidden after the
        // file has left, and placed before the file arrives.
        if (backward) {
          steps.Move(step.to, step.from);
          steps.Hide(step.info);
        } else {
          transaction.PlaceCopy(infos[next_info++], step.info);
          steps.Move(step.from, step.to);
        }
        break;
      case FileOp::kRemoved:
        backward ? steps.MakeEmpty(step.from) : steps.Hide(step.from);
        break;
    }
  }
  steps.Lists(plans);
  steps.Finish();
}

UndoResult Refuse(UndoResult result, const Refused& refused, l10n::Language language) {
  result.outcome = UndoOutcome::kRefused;
  result.path = refused.path;
  result.error = refused.error;
  // A shared refusal is localized while still in code page 850 and converted to UTF-8 afterwards.
  result.line = refused.line.empty()
                    ? journal::Say(refused.text, refused.path, language)
                    : platform::Cp850ToUtf8(l10n::Localize(refused.line, language));
  return result;
}

}  // namespace

UndoResult UndoLast(platform::FileSystem& fs, const UndoRequest& request) {
  UndoResult result;
  const l10n::Language language = request.language;
  std::optional<journal::Record> found;
  {
    // `next` belongs to the journal object, so the record is copied before the block ends and the
    // journal is let go.
    const journal::Journal book(fs, request.journal);
    const journal::Record* next = request.redo ? book.ToRedo() : book.ToUndo();
    if (next != nullptr) found = *next;
  }
  if (!found) {
    result.line =
        journal::Say(request.redo ? Text::kNothingToRedo : Text::kNothingToUndo, {}, language);
    return result;
  }
  const journal::Record record = std::move(*found);
  result.record = record;
  const bool backward = !request.redo;
  const std::string label = journal::Label(record, language);
  if (auto refused = CheckFiles(fs, record, backward))
    return Refuse(std::move(result), *refused, language);
  std::vector<ListPlan> plans;
  // Declared after `plans`, whose states were locked through it, and therefore destroyed before
  // them.
  ListLocks locks;
  if (auto refused = PlanLists(fs, record, backward, plans, locks)) {
    return Refuse(std::move(result), *refused, language);
  }
  // A dry run reports kDone as well. It has passed the same checks and taken the same locks, and
  // differs only in its message.
  result.outcome = UndoOutcome::kDone;
  if (request.dry_run) {
    result.line = journal::Say(backward ? Text::kWouldUndo : Text::kWouldRedo, label, language);
    return result;
  }
  if (request.progress != nullptr) {
    std::uint64_t bytes = 0;
    // Counts the bytes of the lists only, where one to be removed adds 0. Files enter the total as
    // a number of steps.
    for (const ListPlan& plan : plans) bytes += plan.result_size;
    request.progress->Start(bytes, record.files.size());
  }
  try {
    // Passed to nothing, yet needed: its Committed marks the journal, so it must live until
    // Execute has returned.
    MarkSink sink(request.journal, record, backward);
    Execute(fs, record, backward, plans, locks, request.progress);
  } catch (const platform::IoError& error) {
    // By the time this runs, the transaction inside Execute has been destroyed and its hidden
    // files are gone with it.
    if (error.kind() == platform::ErrorKind::kStopped) {
      result.outcome = UndoOutcome::kStopped;
      result.line = journal::Say(Text::kStopped, {}, language);
      return result;
    }
    // A writer that takes no lock changed a list in a way that cannot be
    // carried over: taken back, as the commands are.
    if (error.kind() == platform::ErrorKind::kChanged) {
      return Refuse(std::move(result), Refused{Text::kListChanged, error.path()}, language);
    }
    throw;
  }
  result.line = journal::Say(backward ? Text::kUndone : Text::kRedone, label, language);
  return result;
}

}  // namespace dorventa::transfer

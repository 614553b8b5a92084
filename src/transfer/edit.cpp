#include "transfer/edit.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <set>

#include "catalog/bbs_reader.h"
#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "catalog/messages.h"
#include "catalog/name_test.h"
#include "platform/area_identity.h"
#include "platform/buffered.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "platform/paths.h"
#include "settings/settings_file.h"
#include "transfer/list_checks.h"
#include "transfer/transaction.h"

namespace dorventa::transfer {

namespace messages = catalog::messages;

namespace {

constexpr std::string_view kLineEnd = "\r\n";
/// The longest line a description list holds as a whole.
constexpr std::size_t kLineLimit = catalog::kShownColumns;

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool HasSmallLetter(std::string_view text) {
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return true;
  }
  return false;
}

// A name that cannot stand for a file of the directory.
bool IsBadName(std::string_view name) {
  return name.empty() || name == "." || name == ".." ||
         name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
}

// A list's name, a dot and more: the area check takes such a file for a backup
// of the list, never for a download, so its entry would count as one without a file.
bool LooksLikeListBackup(std::string_view name) {
  for (std::string_view list :
       {catalog::kFilesBbs, catalog::kFilesRdc, catalog::kFilesNewBbs, catalog::kFilesNewRdc}) {
    if (name.size() > list.size() + 1 && name[list.size()] == '.' &&
        catalog::FoldName(name.substr(0, list.size())) == list) {
      return true;
    }
  }
  return false;
}

// A name that would end an entry line early, or the whole text: it cannot
// stand in a list.
bool BreaksALine(std::string_view name) {
  return name.find_first_of(std::string_view("\r\n\x1A", 3)) != std::string_view::npos;
}

// How an entry line lays out its name field: the name, the blanks behind it up
// to the description, and whether the name stands in capitals. The default is
// the usual layout: capitals, the description in the 14th column.
struct NameField {
  std::size_t name_size = 12;
  std::string separator = " ";
  bool capitals = true;
};

NameField FieldOf(std::string_view line, std::size_t name_size) {
  NameField field;
  field.name_size = name_size;
  std::size_t end = name_size;
  while (end < line.size() && IsBlank(line[end])) ++end;
  field.separator = std::string(line.substr(name_size, end - name_size));
  field.capitals = !HasSmallLetter(line.substr(0, name_size));
  return field;
}

// The start of an entry line for `name` (code page 850) laid out as `model`:
// the name, then blanks up to the model's description column where the name
// leaves room, else one blank. Blanks of the model that hold a tab are kept
// as far as they fit, so that the column stays where it was.
std::string WriteField(const NameField& model, std::string_view name) {
  std::string out = model.capitals ? catalog::FoldName(name) : std::string(name);
  const std::string& separator = model.separator;
  if (separator.empty()) return out;
  const std::size_t column = model.name_size + separator.size();
  if (out.size() >= column) {
    out += separator.front();
    return out;
  }
  const std::size_t gap = column - out.size();
  if (separator.find('\t') == std::string::npos) {
    out.append(gap, ' ');
  } else if (gap >= separator.size()) {
    out.append(gap - separator.size(), ' ');
    out += separator;
  } else {
    out += separator.substr(separator.size() - gap);
  }
  return out;
}

// The viewer shows an entry line's text from the 14th column on.
constexpr std::size_t kNameFieldColumns = 13;

// The start of an entry line that describe writes: the name, in capitals
// where `model` has them, padded with blanks to the 13 columns the viewer
// skips (a longer name gets one blank), so that the text it writes is the
// text a lookup shows.
std::string DescriptionStart(const NameField& model, std::string_view name) {
  std::string start = model.capitals ? catalog::FoldName(name) : std::string(name);
  start.append(start.size() < kNameFieldColumns ? kNameFieldColumns - start.size() : 1, ' ');
  return start;
}

// The whole current line of a reader.
std::string WholeLine(catalog::BbsReader& reader) {
  std::string line(reader.head());
  reader.AppendRestOfLine(line);
  return line;
}

// What a list holds for one file: its entries' texts and the first entry's
// layout; with `others`, also the layout of the first entry of another file of
// the directory (`others` holds their folded catalogue names).
struct EntryScan {
  bool found = false;
  NameField field;
  std::vector<std::string> texts;
  std::optional<NameField> model;
};

EntryScan ScanEntries(platform::File& list, std::string_view folded, std::string_view prefix,
                      const std::set<std::string>* others) {
  EntryScan scan;
  catalog::BbsReader reader(list);
  catalog::EntryTracker tracker(folded, prefix);
  while (reader.NextLine()) {
    const std::string_view head = reader.head();
    switch (tracker.Classify(head)) {
      case catalog::EntryTracker::Kind::kEntry: {
        const std::string line = WholeLine(reader);
        const NameField field = FieldOf(line, folded.size());
        if (!scan.found) scan.field = field;
        scan.found = true;
        scan.texts.push_back(line.substr(field.name_size + field.separator.size()));
        break;
      }
      case catalog::EntryTracker::Kind::kContinuation: {
        // Measured on the head before the rest of the line is read into place.
        const std::size_t start = catalog::ContinuationTextStart(head, prefix);
        scan.texts.push_back(WholeLine(reader).substr(start));
        break;
      }
      case catalog::EntryTracker::Kind::kOther:
        if (others != nullptr && !scan.model && !head.empty() &&
            !catalog::IsContinuationLine(head, prefix)) {
          std::size_t end = 0;
          while (end < head.size() && !IsBlank(head[end])) ++end;
          if (others->count(catalog::FoldName(head.substr(0, end))) != 0) {
            scan.model = FieldOf(head, end);
          }
        }
        break;
    }
  }
  return scan;
}

// Writes a list with every entry line of `folded` carrying `new_name` instead,
// laid out as that line was; every other byte of a line stays. False when a
// line that a reader saw whole grows beyond what it sees.
bool WriteRenamed(platform::File& list, std::string_view folded, std::string_view new_name,
                  platform::BufferedWriter& out) {
  bool fits = true;
  catalog::BbsReader reader(list);
  while (reader.NextLine()) {
    if (catalog::IsEntryLine(reader.head(), folded)) {
      const std::string line = WholeLine(reader);
      const NameField field = FieldOf(line, folded.size());
      const std::string start = WriteField(field, new_name);
      const std::string_view rest =
          std::string_view(line).substr(field.name_size + field.separator.size());
      if (line.size() <= kLineLimit && start.size() + rest.size() > kLineLimit) fits = false;
      out.Write(start);
      out.Write(rest);
    } else {
      out.Write(reader.head());
      reader.CopyRestOfLine(out);
    }
    out.Write(kLineEnd);
  }
  reader.CopyTail(out);
  return fits;
}

// Writes a list with the file's first entry replaced by `entry` and its later
// entries dropped; the entry goes behind the text when the list has none.
void WriteDescribed(platform::File& list, std::string_view folded, std::string_view prefix,
                    const std::vector<std::string>& entry, platform::BufferedWriter& out) {
  auto write_entry = [&] {
    for (const std::string& line : entry) {
      out.Write(line);
      out.Write(kLineEnd);
    }
  };
  bool written = false;
  catalog::BbsReader reader(list);
  catalog::EntryTracker tracker(folded, prefix);
  // A list of no bytes reads as one empty line, which is not worth keeping.
  const bool empty = list.Size() == 0;
  while (!empty && reader.NextLine()) {
    switch (tracker.Classify(reader.head())) {
      case catalog::EntryTracker::Kind::kEntry:
        if (!written) write_entry();
        written = true;
        break;
      case catalog::EntryTracker::Kind::kContinuation:
        break;
      case catalog::EntryTracker::Kind::kOther:
        out.Write(reader.head());
        reader.CopyRestOfLine(out);
        out.Write(kLineEnd);
        break;
    }
  }
  if (!written) write_entry();
  reader.CopyTail(out);
}

// Collects what a command reports and ends it as a refusal.
struct Report {
  EditResult& result;

  EditResult& Refuse(std::string_view line, std::string path, int error) {
    result.outcome = EditOutcome::kRefused;
    result.line = std::string(line);
    result.problems.push_back({std::move(path), error});
    return result;
  }
  EditResult& Refuse(const Refusal& refusal) {
    return Refuse(refusal.line, refusal.path, refusal.error);
  }
  /// Refuses, for a phase that then ends: false.
  bool Fail(std::string_view line, std::string path, int error) {
    Refuse(line, std::move(path), error);
    return false;
  }
};

// The file a command is about: there, and not a directory.
std::optional<platform::FileStatus> FileOf(platform::FileSystem& fs, const std::string& path,
                                           int& error) {
  std::optional<platform::FileStatus> status = fs.LinkStatus(path, &error);
  if (status && status->is_directory) {
    error = EISDIR;
    return std::nullopt;
  }
  if (!status && error != ENOENT && error != ENOTDIR) throw platform::IoError("stat", path, error);
  return status;
}

std::string FoldedCatalogueName(std::string_view name) {
  std::optional<std::string> converted = platform::CatalogueName(name);
  return converted ? catalog::FoldName(*converted) : std::string();
}

// A rename, in the phases of every command: Check (the file, the new name, the
// lists, locked), Prepare (the lists' new content in hidden files of ours),
// Leftovers (leftover temporary lists beside them), Apply (the steps, then
// Commit or Rollback). Each phase but Apply answers whether to go on; a
// refusal is in the result.
class RenameCommand {
 public:
  RenameCommand(platform::FileSystem& fs, settings::SettingsFile& settings,
                const RenameRequest& request)
      : fs_(fs),
        settings_(settings),
        request_(request),
        old_path_(platform::JoinPath(request.dir, request.old_name)),
        new_path_(platform::JoinPath(request.dir, request.new_name)) {}

  bool Check() { return CheckFile() && CheckNewName() && CheckLists(); }
  bool Prepare();
  bool Leftovers();
  void Apply();
  EditResult& result() { return result_; }

 private:
  bool CheckFile();
  bool CheckNewName();
  bool CheckLists();

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  const RenameRequest& request_;
  std::string prefix_;  ///< read once the names have passed
  const std::string old_path_;
  const std::string new_path_;
  EditResult result_;
  Report report_{result_};
  std::optional<platform::FileStatus> status_;
  std::string new_catalogue_;
  std::string new_folded_, old_folded_;
  bool case_only_ = false;
  bool same_file_ = false;
  bool has_entry_ = false;
  bool rekey_ = false;
  ListState bbs_, rdc_;
  ListLocks locks_;
  std::optional<Transaction> transaction_;
  std::string new_bbs_, new_rdc_;
};

bool RenameCommand::CheckFile() {
  const std::string& old_name = request_.old_name;
  if (IsBadName(old_name)) return report_.Fail(messages::kFileMissing, old_path_, ENOENT);
  if (IsOwnList(old_name)) return report_.Fail(messages::kListNotRenamed, old_path_, EINVAL);
  if (catalog::IsOwnHiddenName(old_name))
    return report_.Fail(messages::kOwnHiddenName, old_path_, EINVAL);
  int error = 0;
  status_ = FileOf(fs_, old_path_, error);
  if (!status_) return report_.Fail(messages::kFileMissing, old_path_, error);
  return true;
}

bool RenameCommand::CheckNewName() {
  const std::string& dir = request_.dir;
  const std::string& new_name = request_.new_name;
  auto refuse = [this](std::string_view line, std::string path, int error) {
    return report_.Fail(line, std::move(path), error);
  };
  if (IsBadName(new_name) || BreaksALine(new_name))
    return refuse(messages::kNameInvalid, new_path_, EINVAL);
  if (new_name == request_.old_name) return refuse(messages::kSameName, new_path_, EEXIST);
  if (IsOwnList(new_name)) return refuse(messages::kListNotRenamed, new_path_, EINVAL);
  if (catalog::IsOwnHiddenName(new_name))
    return refuse(messages::kOwnHiddenName, new_path_, EINVAL);
  if (LooksLikeListBackup(new_name)) return refuse(messages::kNameLikeBackup, new_path_, EINVAL);
  // A name the list cannot hold would be read back as another, or as no entry.
  if (std::optional<catalog::NameFault> fault = catalog::UnlistableName(new_name)) {
    const std::string shown = catalog::ShownCharacter(fault->character);
    return refuse(
        fault->at_start ? messages::NameStartRefused(shown) : messages::NameCharacterRefused(shown),
        new_path_, EINVAL);
  }
  const std::optional<std::string> new_catalogue = platform::CatalogueName(new_name);
  if (!new_catalogue) return refuse(messages::kNameNotCp850, new_path_, EILSEQ);
  if (new_catalogue->size() > catalog::kKeySize)
    return refuse(messages::kNameTooLong, new_path_, ENAMETOOLONG);
  new_catalogue_ = *new_catalogue;
  new_folded_ = catalog::FoldName(new_catalogue_);
  old_folded_ = FoldedCatalogueName(request_.old_name);
  case_only_ = new_folded_ == old_folded_;

  // Another file of that name, in any case: the lists could not tell the two apart.
  if (std::optional<platform::FileStatus> there = fs_.LinkStatus(new_path_)) {
    same_file_ = case_only_ && there->device == status_->device && there->inode == status_->inode;
    if (!same_file_) return refuse(messages::kNameExists, new_path_, EEXIST);
  }
  int error = 0;
  std::vector<std::string> names = fs_.ListNames(dir, &error);
  if (error != 0) throw platform::IoError("list", dir, error);
  for (const std::string& other : names) {
    if (other == request_.old_name || other == new_name) continue;
    if (FoldedCatalogueName(other) == new_folded_) {
      return refuse(messages::kNameExists, platform::JoinPath(dir, other), EEXIST);
    }
  }
  if (!status_->is_link && status_->read_only)
    return refuse(messages::kFileReadOnly, old_path_, EACCES);
  return true;
}

// The lists: which of them hold the file, whether the new name is free in
// them, and whether they can be changed; then their locks.
bool RenameCommand::CheckLists() {
  const std::string& dir = request_.dir;
  prefix_ = settings_.GetContinuationPrefix();
  const auto ignore = [](std::string_view) {};
  has_entry_ = !old_folded_.empty() &&
               catalog::LookupFBBSDesc(fs_, dir, request_.old_name, prefix_, ignore) ==
                   catalog::LookupStatus::kFound;
  const bool has_record = catalog::FindRDC(fs_, request_.old_name, dir).found;
  if (!case_only_) {
    if (catalog::LookupFBBSDesc(fs_, dir, request_.new_name, prefix_, ignore) ==
        catalog::LookupStatus::kFound) {
      return report_.Fail(messages::ListHasName(catalog::kFilesBbs),
                          catalog::FindCatalogue(fs_, dir, catalog::kFilesBbs).path, EEXIST);
    }
    if (catalog::FindRDC(fs_, request_.new_name, dir).found) {
      return report_.Fail(messages::ListHasName(catalog::kFilesRdc),
                          catalog::FindCatalogue(fs_, dir, catalog::kFilesRdc).path, EEXIST);
    }
  }
  rekey_ = has_record && !case_only_;
  std::optional<Refusal> refusal;
  if (has_entry_) refusal = CheckList(fs_, dir, catalog::kFilesBbs, true, false, bbs_);
  if (!refusal && rekey_) refusal = CheckList(fs_, dir, catalog::kFilesRdc, true, false, rdc_);
  if (!refusal) refusal = LockLists(fs_, {&bbs_, &rdc_}, locks_);
  if (refusal) report_.Refuse(*refusal);
  return !refusal;
}

bool RenameCommand::Prepare() {
  const std::string& dir = request_.dir;
  transaction_.emplace(fs_, nullptr, locks_);
  if (has_entry_) {
    bool fits = true;
    new_bbs_ = transaction_->Prepare(dir, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
      fits = WriteRenamed(bbs_.file, old_folded_, new_catalogue_, out);
    });
    bbs_.file.Close();
    // The new name must not push a description out of what a reader shows.
    if (!fits) return report_.Fail(messages::kLineTooLong, bbs_.path, EINVAL);
  }
  if (rekey_) {
    new_rdc_ = transaction_->Prepare(dir, catalog::kFilesRdc, [&](platform::BufferedWriter& out) {
      catalog::WriteWithRecordsRenamed(rdc_.file, request_.old_name, request_.new_name, out);
    });
    rdc_.file.Close();
  }
  return true;
}

bool RenameCommand::Leftovers() {
  std::optional<Refusal> refusal;
  if (has_entry_) refusal = CheckLeftover(fs_, request_.dir, catalog::kFilesNewBbs, true);
  if (!refusal && rekey_) refusal = CheckLeftover(fs_, request_.dir, catalog::kFilesNewRdc, true);
  if (refusal) report_.Refuse(*refusal);
  return !refusal;
}

void RenameCommand::Apply() {
  const std::string& dir = request_.dir;
  RemoveStaleOwnFiles(fs_, dir);
  Transaction& transaction = *transaction_;
  try {
    transaction.RenameWithin(dir, old_path_, new_path_, same_file_);
    if (has_entry_) transaction.Replace(dir, bbs_.path, new_bbs_, catalog::kFilesNewBbs);
    if (rekey_) transaction.Replace(dir, rdc_.path, new_rdc_, catalog::kFilesNewRdc);
    transaction.Commit();
  } catch (const platform::IoError&) {
    RethrowAfterUndo(transaction);
  }
  result_.line = messages::kRenamed;
}

// A description's change, in the phases of a rename.
class DescribeCommand {
 public:
  DescribeCommand(platform::FileSystem& fs, settings::SettingsFile& settings,
                  const DescribeRequest& request)
      : fs_(fs),
        settings_(settings),
        request_(request),
        path_(platform::JoinPath(request.dir, request.name)) {}

  bool Check() { return CheckName() && CheckText() && CheckList() && CheckEntry(); }
  bool Prepare();
  bool Leftovers();
  void Apply();
  EditResult& result() { return result_; }

 private:
  bool CheckName();
  bool CheckText();
  bool CheckList();
  bool CheckEntry();
  // The name field: as the entry has it, else as the other entries have theirs.
  NameField FieldOfEntry();

  platform::FileSystem& fs_;
  settings::SettingsFile& settings_;
  const DescribeRequest& request_;
  std::string prefix_;  ///< read once the text has passed its own checks
  const std::string path_;
  EditResult result_;
  Report report_{result_};
  std::string catalogue_name_;
  std::string folded_;
  std::vector<std::string> texts_;
  std::vector<std::string> entry_;
  ListState bbs_;
  ListLocks locks_;
  std::optional<Transaction> transaction_;
  std::string prepared_;
};

bool DescribeCommand::CheckName() {
  const std::string& name = request_.name;
  if (IsBadName(name)) return report_.Fail(messages::kFileMissing, path_, ENOENT);
  if (IsOwnList(name) || BreaksALine(name))
    return report_.Fail(messages::kNameInvalid, path_, EINVAL);
  int error = 0;
  if (!FileOf(fs_, path_, error)) return report_.Fail(messages::kFileMissing, path_, error);
  const std::optional<std::string> catalogue_name = platform::CatalogueName(name);
  if (!catalogue_name) return report_.Fail(messages::kNameNotCp850, path_, EILSEQ);
  catalogue_name_ = *catalogue_name;
  folded_ = catalog::FoldName(catalogue_name_);
  return true;
}

bool DescribeCommand::CheckText() {
  texts_ = request_.lines;
  if (texts_.empty()) texts_.emplace_back();
  for (const std::string& text : texts_) {
    if (text.find_first_of(std::string_view("\r\n\x1A", 3)) != std::string::npos) {
      return report_.Fail(messages::kLineBreakInText, path_, EINVAL);
    }
  }
  std::string controls;
  for (const std::string& text : texts_) {
    for (char c : text) {
      if (!IsDescriptionControl(c)) continue;
      const std::string shown = catalog::ShownCharacter(c);
      if (controls.find(shown) != std::string::npos) continue;
      if (!controls.empty()) controls += ", ";
      controls += shown;
    }
  }
  if (!controls.empty())
    return report_.Fail(messages::ControlCharactersInText(controls), path_, EINVAL);
  prefix_ = settings_.GetContinuationPrefix();
  if (texts_.size() > 1 && prefix_.empty())
    return report_.Fail(messages::kNoContinuation, path_, EINVAL);
  return true;
}

bool DescribeCommand::CheckList() {
  std::optional<Refusal> refusal =
      transfer::CheckList(fs_, request_.dir, catalog::kFilesBbs, true, true, bbs_);
  if (!refusal) refusal = LockLists(fs_, {&bbs_}, locks_);
  if (refusal) report_.Refuse(*refusal);
  return !refusal;
}

NameField DescribeCommand::FieldOfEntry() {
  NameField field;
  if (!bbs_.exists) return field;
  std::set<std::string> others;
  int error = 0;
  std::vector<std::string> names = fs_.ListNames(request_.dir, &error);
  if (error != 0) throw platform::IoError("list", request_.dir, error);
  for (const std::string& other : names) {
    const std::string other_folded = FoldedCatalogueName(other);
    if (!other_folded.empty() && other_folded != folded_ && !IsOwnList(other))
      others.insert(other_folded);
  }
  EntryScan scan = ScanEntries(bbs_.file, folded_, prefix_, &others);
  bbs_.file.SeekTo(0);
  if (scan.found) {
    field = scan.field;
  } else if (scan.model) {
    field = *scan.model;
  }
  // An entry line of the name alone gives no column: the usual one then.
  if (field.separator.empty()) field = NameField{12, " ", field.capitals};
  return field;
}

// The entry's lines, which must fit what a reader shows.
bool DescribeCommand::CheckEntry() {
  const NameField field = FieldOfEntry();
  entry_.push_back(texts_.front().empty()
                       ? (field.capitals ? folded_ : catalogue_name_)
                       : DescriptionStart(field, catalogue_name_) + texts_.front());
  for (std::size_t i = 1; i < texts_.size(); ++i) entry_.push_back(prefix_ + texts_[i]);
  for (const std::string& line : entry_) {
    if (line.size() > kLineLimit) return report_.Fail(messages::kLineTooLong, path_, EINVAL);
  }
  return true;
}

bool DescribeCommand::Prepare() {
  transaction_.emplace(fs_, nullptr, locks_);
  prepared_ =
      transaction_->Prepare(request_.dir, catalog::kFilesBbs, [&](platform::BufferedWriter& out) {
        if (bbs_.exists) {
          WriteDescribed(bbs_.file, folded_, prefix_, entry_, out);
          return;
        }
        for (const std::string& line : entry_) {
          out.Write(line);
          out.Write(kLineEnd);
        }
      });
  if (bbs_.file.is_open()) bbs_.file.Close();
  return true;
}

bool DescribeCommand::Leftovers() {
  if (!bbs_.exists) return true;
  std::optional<Refusal> refusal = CheckLeftover(fs_, request_.dir, catalog::kFilesNewBbs, true);
  if (refusal) report_.Refuse(*refusal);
  return !refusal;
}

void DescribeCommand::Apply() {
  const std::string& dir = request_.dir;
  RemoveStaleOwnFiles(fs_, dir);
  Transaction& transaction = *transaction_;
  try {
    if (bbs_.exists) {
      transaction.Replace(dir, bbs_.path, prepared_, catalog::kFilesNewBbs);
    } else {
      transaction.Append(dir, bbs_.path, false, prepared_);
    }
    transaction.Commit();
  } catch (const platform::IoError&) {
    RethrowAfterUndo(transaction);
  }
  result_.line = messages::kDescriptionWritten;
}

// One edit command in its phases, run anew while a writer that takes no lock
// changes its lists beneath it.
template <typename Command, typename Request>
EditResult RunEdit(platform::FileSystem& fs, settings::SettingsFile& settings,
                   const Request& request) {
  return RunUntilSettled<EditResult>(
      [&] {
        catalog::CatalogueScope scope;
        platform::DirectoryScope directories;
        Command command(fs, settings, request);
        RunPhases(command);
        return command.result();
      },
      [](const EditResult&) { return false; });
}

}  // namespace

DescriptionText ReadDescription(platform::FileSystem& fs, const std::string& dir,
                                const std::string& name, const std::string& prefix) {
  catalog::CatalogueScope scope;
  platform::DirectoryScope directories;
  DescriptionText text;
  const std::string folded = FoldedCatalogueName(name);
  if (folded.empty()) return text;
  catalog::CataloguePath path = catalog::FindCatalogue(fs, dir, catalog::kFilesBbs);
  if (!path.found && path.search_error != 0)
    throw platform::IoError("list", dir, path.search_error);
  platform::OpenResult list = fs.OpenForReading(path.path);
  if (!list.ok()) {
    if (!platform::IsNothingToRead(list.error))
      throw platform::IoError("open", path.path, list.error);
    return text;
  }
  EntryScan scan = ScanEntries(list.file, folded, prefix, nullptr);
  list.file.Close();
  text.has_entry = scan.found;
  text.lines = std::move(scan.texts);
  return text;
}

namespace {

// Bytes of the UTF-8 sequence that starts with `lead`; 1 for a byte that
// starts none.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

std::string CodePointName(std::string_view sequence) {
  char text[16];
  if (!platform::IsValidUtf8(sequence)) {
    std::snprintf(text, sizeof text, "0x%02X",
                  static_cast<unsigned>(static_cast<unsigned char>(sequence[0])));
    return text;
  }
  const auto byte = [&sequence](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(sequence[i]));
  };
  unsigned code = 0;
  switch (sequence.size()) {
    case 2:
      code = ((byte(0) & 0x1Fu) << 6) | (byte(1) & 0x3Fu);
      break;
    case 3:
      code = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
      break;
    case 4:
      code = ((byte(0) & 0x07u) << 18) | ((byte(1) & 0x3Fu) << 12) | ((byte(2) & 0x3Fu) << 6) |
             (byte(3) & 0x3Fu);
      break;
    default:
      code = byte(0);
      break;
  }
  std::snprintf(text, sizeof text, "U+%04X", code);
  return text;
}

}  // namespace

bool IsDescriptionControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t') || u == 0x7F;
}

EditResult DescriptionFromUtf8(std::string_view utf8, std::vector<std::string>& lines) {
  EditResult result;
  lines.clear();
  std::vector<std::string> outside;
  std::string line;
  auto end_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  };
  for (std::size_t i = 0; i < utf8.size();) {
    if (utf8[i] == '\n') {
      end_line();
      ++i;
      continue;
    }
    std::size_t length = SequenceLength(static_cast<unsigned char>(utf8[i]));
    if (length > utf8.size() - i) length = 1;
    std::string_view sequence = utf8.substr(i, length);
    std::optional<std::string> converted;
    if (platform::IsValidUtf8(sequence)) converted = platform::Utf8ToCp850(sequence);
    if (converted && converted->size() == 1) {
      line += *converted;
      i += length;
      continue;
    }
    if (!platform::IsValidUtf8(sequence)) sequence = sequence.substr(0, 1);
    std::string named = CodePointName(sequence);
    bool known = false;
    for (const std::string& seen : outside) known = known || seen == named;
    if (!known) outside.push_back(std::move(named));
    i += sequence.size();
  }
  if (!line.empty()) end_line();
  if (!outside.empty()) {
    std::string list;
    for (const std::string& named : outside) {
      if (!list.empty()) list += ", ";
      list += named;
    }
    lines.clear();
    result.outcome = EditOutcome::kRefused;
    result.line = messages::CharactersOutsideCodePage(list);
  }
  return result;
}

EditResult RenameFile(platform::FileSystem& fs, settings::SettingsFile& settings,
                      const RenameRequest& request) {
  return RunEdit<RenameCommand>(fs, settings, request);
}

EditResult SetDescription(platform::FileSystem& fs, settings::SettingsFile& settings,
                          const DescribeRequest& request) {
  return RunEdit<DescribeCommand>(fs, settings, request);
}

}  // namespace dorventa::transfer

/*
 * Checks one area, runs a chosen repair on it and turns the result into the lines a dialog shows.
 * Check and Repair both leave their result in report_ and error_ and end in Show, which builds
 * lines_ anew from them. A platform::IoError caught there becomes the text in error_. CanRepair
 * answers from report_, so it is false until a check has succeeded.
 */
#include "ui/area_check_session.h"

#include <exception>
#include <sstream>

#include "catalog/catalogue_names.h"
#include "catalog/files_bbs.h"
#include "catalog/files_rdc.h"
#include "check/report_render.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "settings/settings_file.h"

namespace dorventa::ui {

namespace {

using l10n::Language;

// A text of the dialog in German or in English (UTF-8).
std::string Say(Language language, std::string_view german, std::string_view english) {
  return std::string(language == Language::kGerman ? german : english);
}

std::string ErrorLine(const platform::IoError& e, Language language) {
  return Say(language, "Fehler: ", "Error: ") + e.operation() + " '" + e.path() + "': " + e.cause();
}

// Whether a leftover temporary list with content lies in the area.
bool HasLeftover(platform::FileSystem& fs, const std::string& dir) {
  for (std::string_view name : {catalog::kFilesNewBbs, catalog::kFilesNewRdc}) {
    const catalog::CataloguePath path = catalog::FindCatalogue(fs, dir, name);
    if (!path.found) continue;
    std::optional<platform::FileStatus> status = fs.LinkStatus(path.path);
    // Only an empty regular file counts as holding nothing. A link, a directory or anything else
    // under the name counts as a leftover, whatever its size.
    if (status && !(status->is_regular && !status->is_link && status->size == 0)) return true;
  }
  return false;
}

}  // namespace

// The file system and the settings are kept as references and must outlive the session. The
// language is fixed here for all later texts.
AreaCheckSession::AreaCheckSession(platform::FileSystem& fs, settings::SettingsFile& settings,
                                   std::string dir, check::DescribeFile describe,
                                   l10n::Language language)
    : fs_(fs),
      settings_(settings),
      dir_(std::move(dir)),
      language_(language),
      describe_(std::move(describe)) {}

void AreaCheckSession::Check() {
  error_.reset();
  // Dropped before the check, so that a failed one leaves no old findings behind: total() is then
  // 0 and CanRepair false.
  report_.reset();
  try {
    check::CheckOptions options;
    // Read from the settings at each run, so a prefix changed meanwhile takes effect with the next
    // check.
    options.prefix = settings_.GetContinuationPrefix();
    report_ = check::CheckAreas(fs_, {dir_}, options);
  } catch (const platform::IoError& e) {
    error_ = ErrorLine(e, language_);
  }
  Show(nullptr);
}

void AreaCheckSession::Repair(check::Repair repair, const std::string& placeholder) {
  error_.reset();
  std::optional<std::string> cp850 = platform::Utf8ToCp850(placeholder);
  // Refused before any file is touched: a line break or 0x1A, the DOS end-of-file character, would
  // break up the list it is written into. report_ is left alone, so the earlier findings stay on
  // show below the error.
  if (!cp850 || cp850->find_first_of(std::string("\r\n\x1A", 3)) != std::string::npos) {
    error_ = Say(
        language_,
        "Die Beschreibung neuer Eintr\u00e4ge muss eine Zeile aus Zeichen der Codepage 850 sein.",
        "The description of new entries must be one line of characters of code page 850.");
    Show(nullptr);
    return;
  }
  check::RepairOutcome outcome;
  // Set before the try: when RepairArea throws, nothing is assigned and the outcome shown still
  // names its area.
  outcome.dir = dir_;
  try {
    check::RepairRequest request;
    request.add_missing = repair == check::Repair::kAddMissing;
    request.remove_orphans = repair == check::Repair::kRemoveOrphans;
    // Looked up again at the moment of the repair, as the directory may have changed since
    // Question was asked. With kAddMissing and a FILESNEW.BBS that has content, both add_missing
    // and recover_temp are set.
    request.recover_temp = repair == check::Repair::kRecoverTemp || HasLeftover(fs_, dir_);
    request.placeholder = *cp850;
    request.prefix = settings_.GetContinuationPrefix();
    request.stamp = check::CurrentStamp();
    request.describe = describe_;
    outcome = check::RepairArea(fs_, dir_, request);
  } catch (const platform::IoError& e) {
    error_ = ErrorLine(e, language_);
  }
  // The check below runs even after a failed repair, so that the findings match what is on the
  // disk now. This copy remembers whether the repair had already failed.
  std::optional<std::string> repair_error = error_;
  try {
    check::CheckOptions options;
    options.prefix = settings_.GetContinuationPrefix();
    report_ = check::CheckAreas(fs_, {dir_}, options);
    check::AddRepairFindings(*report_, {outcome});
  } catch (const platform::IoError& e) {
    // A throw leaves the report from before the repair in place; it no longer describes the area
    // and has to go.
    report_.reset();
    // The repair's own error takes precedence over that of the check after it.
    if (!repair_error) error_ = ErrorLine(e, language_);
  }
  Show(&outcome);
}

std::string AreaCheckSession::Question(check::Repair repair) const {
  std::string question;
  // Clearing up the leftovers needs no such notice about itself. The notice ends in a line break,
  // so the question proper starts on its own line.
  if (repair != check::Repair::kRecoverTemp && HasLeftover(fs_, dir_)) {
    question =
        Say(language_,
            "Zuerst werden die Reste aufger\u00e4umt: FILESNEW.BBS oder FILESNEW.RDC liegt noch im "
            "Verzeichnis und ist vielleicht die einzige vollst\u00e4ndige Liste.\n",
            "First the leftovers are cleared up: FILESNEW.BBS or FILESNEW.RDC is still in the "
            "directory and may be the only whole list.\n");
  }
  switch (repair) {
    case check::Repair::kAddMissing:
      question += Say(language_, "Jede Datei ohne Eintrag am Ende der FILES.BBS eintragen?",
                      "Enter every file without an entry at the end of FILES.BBS?");
      break;
    case check::Repair::kRemoveOrphans:
      question +=
          Say(language_,
              "Eintr\u00e4ge und Z\u00e4hler ohne Datei entfernen? Alles Entfernte bleibt in einer "
              "datierten Sicherung.",
              "Remove entries and counters without a file? Everything removed stays in a dated "
              "backup.");
      break;
    case check::Repair::kRecoverTemp:
      question += Say(language_,
                      "Alte Zwischendateien entfernen und eine abgeschnittene Liste aus FILESNEW.* "
                      "wiederherstellen?",
                      "Remove old temporary files and restore a list cut short from FILESNEW.*?");
      break;
    case check::Repair::kNone:
      break;
  }
  return question;
}

// The session checks a single directory, so the first area is the one meant.
bool AreaCheckSession::CanRepair(check::Repair repair) const {
  return report_ && !report_->areas.empty() && report_->areas.front().Mendable(repair) > 0;
}

// `outcome` is null when no repair ran; it is used only during the call.
void AreaCheckSession::Show(const check::RepairOutcome* outcome) {
  lines_.clear();
  if (error_) lines_.push_back(*error_);
  std::ostringstream text;
  if (report_) {
    std::vector<check::RepairOutcome> outcomes;
    if (outcome != nullptr) outcomes.push_back(*outcome);
    // The dialog's buttons mend; the command line's options are not named.
    check::RenderText(*report_, outcomes, text, {language_, false});
  } else if (outcome != nullptr) {
    // The repair ran but the check after it failed: what was done is still listed, under the error
    // line.
    for (const std::string& line : outcome->done) {
      text << "  " << Say(language_, "erledigt", "done") << ": " << line << '\n';
    }
  }
  std::string line;
  // Splits the text into lines; the break at its end adds no empty line, while blank lines in
  // between are kept.
  std::istringstream in(text.str());
  while (std::getline(in, line)) lines_.push_back(line);
}

}  // namespace dorventa::ui

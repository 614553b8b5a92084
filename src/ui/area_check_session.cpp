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

std::string ErrorLine(const platform::IoError& e) {
  return "Fehler: " + e.operation() + " '" + e.path() + "': " + e.cause();
}

// Whether a leftover temporary list with content lies in the area.
bool HasLeftover(platform::FileSystem& fs, const std::string& dir) {
  for (std::string_view name : {catalog::kFilesNewBbs, catalog::kFilesNewRdc}) {
    const catalog::CataloguePath path = catalog::FindCatalogue(fs, dir, name);
    if (!path.found) continue;
    std::optional<platform::FileStatus> status = fs.LinkStatus(path.path);
    if (status && !(status->is_regular && !status->is_link && status->size == 0)) return true;
  }
  return false;
}

}  // namespace

AreaCheckSession::AreaCheckSession(platform::FileSystem& fs, settings::SettingsFile& settings,
                                   std::string dir, check::DescribeFile describe)
    : fs_(fs), settings_(settings), dir_(std::move(dir)), describe_(std::move(describe)) {}

void AreaCheckSession::Check() {
  error_.reset();
  report_.reset();
  try {
    check::CheckOptions options;
    options.prefix = settings_.GetContinuationPrefix();
    report_ = check::CheckAreas(fs_, {dir_}, options);
  } catch (const platform::IoError& e) {
    error_ = ErrorLine(e);
  }
  Show(nullptr);
}

void AreaCheckSession::Repair(check::Repair repair, const std::string& placeholder) {
  error_.reset();
  std::optional<std::string> cp850 = platform::Utf8ToCp850(placeholder);
  if (!cp850 || cp850->find_first_of(std::string("\r\n\x1A", 3)) != std::string::npos) {
    error_ = "Die Beschreibung neuer Eintr\xC3\xA4ge muss eine Zeile aus Zeichen der Codepage 850 sein.";
    Show(nullptr);
    return;
  }
  check::RepairOutcome outcome;
  outcome.dir = dir_;
  try {
    check::RepairRequest request;
    request.add_missing = repair == check::Repair::kAddMissing;
    request.remove_orphans = repair == check::Repair::kRemoveOrphans;
    request.recover_temp = repair == check::Repair::kRecoverTemp || HasLeftover(fs_, dir_);
    request.placeholder = *cp850;
    request.prefix = settings_.GetContinuationPrefix();
    request.stamp = check::CurrentStamp();
    request.describe = describe_;
    outcome = check::RepairArea(fs_, dir_, request);
  } catch (const platform::IoError& e) {
    error_ = ErrorLine(e);
  }
  std::optional<std::string> repair_error = error_;
  try {
    check::CheckOptions options;
    options.prefix = settings_.GetContinuationPrefix();
    report_ = check::CheckAreas(fs_, {dir_}, options);
    check::AddRepairFindings(*report_, {outcome});
  } catch (const platform::IoError& e) {
    report_.reset();
    if (!repair_error) error_ = ErrorLine(e);
  }
  Show(&outcome);
}

std::string AreaCheckSession::Question(check::Repair repair) const {
  std::string question;
  if (repair != check::Repair::kRecoverTemp && HasLeftover(fs_, dir_)) {
    question = "Zuerst werden die Reste aufger\xC3\xA4umt: FILESNEW.BBS oder FILESNEW.RDC liegt noch im "
               "Verzeichnis und ist vielleicht die einzige vollst\xC3\xA4ndige Liste.\n";
  }
  switch (repair) {
    case check::Repair::kAddMissing:
      question += "Jede Datei ohne Eintrag am Ende der FILES.BBS eintragen?";
      break;
    case check::Repair::kRemoveOrphans:
      question += "Eintr\xC3\xA4ge und Z\xC3\xA4hler ohne Datei entfernen? Alles Entfernte bleibt in einer "
                  "datierten Sicherung.";
      break;
    case check::Repair::kRecoverTemp:
      question += "Alte Zwischendateien entfernen und eine abgeschnittene Liste aus FILESNEW.* "
                  "wiederherstellen?";
      break;
    case check::Repair::kNone:
      break;
  }
  return question;
}

bool AreaCheckSession::CanRepair(check::Repair repair) const {
  return report_ && !report_->areas.empty() && report_->areas.front().Mendable(repair) > 0;
}

void AreaCheckSession::Show(const check::RepairOutcome* outcome) {
  lines_.clear();
  if (error_) lines_.push_back(*error_);
  std::ostringstream text;
  if (report_) {
    std::vector<check::RepairOutcome> outcomes;
    if (outcome != nullptr) outcomes.push_back(*outcome);
    check::RenderText(*report_, outcomes, text);
  } else if (outcome != nullptr) {
    for (const std::string& line : outcome->done) text << "  done: " << line << '\n';
  }
  std::string line;
  std::istringstream in(text.str());
  while (std::getline(in, line)) lines_.push_back(line);
}

}  // namespace dorventa::ui

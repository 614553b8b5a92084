/*
 * Runs the window program's dialogs and turns each outcome into a ModalResult, or into a text that
 * exists only when the box was accepted. All boxes share answers_: the ModalBox kinds get its
 * address before they run, while plain QDialogs are handed to it when it holds answers and run by
 * exec() otherwise.
 */
#include "ui/qt/qt_boxes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "l10n/localize.h"
#include "platform/codepage.h"
#include "ui/qt/config.h"
#include "ui/qt/edit_boxes.h"
#include "ui/qt/info.h"
#include "ui/qt/vf_un2.h"

namespace dorventa::ui::qt {

ModalResult QtBoxes::RunConfirmation(const std::string& name, const std::string& dir) {
  TMsgBox box(owner_, name, dir);
  box.SetAnswers(&answers_);
  return box.RunModal();
}

// Any outcome but Accepted counts as kCancel, closing by the frame or with Escape included.
ModalResult QtBoxes::Run(QDialog& box) {
  if (!answers_.empty()) return answers_.AnswerWith(box);
  return box.exec() == QDialog::Accepted ? ModalResult::kOk : ModalResult::kCancel;
}

ModalResult QtBoxes::RunBatchConfirmation(const std::vector<std::string>& names,
                                          const std::string& dir) {
  BatchConfirmBox box(owner_, names, dir);
  return Run(box);
}

std::optional<std::string> QtBoxes::RunRename(const std::string& name, const std::string& dir) {
  RenameBox box(owner_, name, dir);
  // nullopt means cancelled. The box still exists after it has closed, so an accepted name can be
  // read from its field.
  if (Run(box) != ModalResult::kOk) return std::nullopt;
  return box.NewName();
}

std::optional<std::string> QtBoxes::RunDescriptionEditor(const std::string& name,
                                                         const std::string& text,
                                                         const DescriptionProblem& problem) {
  DescriptionBox box(owner_, name, text, problem);
  if (Run(box) != ModalResult::kOk) return std::nullopt;
  return box.Text();
}

ModalResult QtBoxes::RunInfo() {
  Tinfos box(owner_);
  box.SetAnswers(&answers_);
  return box.RunModal();
}

ModalResult QtBoxes::RunDeleteForGood(const std::string& dir) {
  QMessageBox box(
      QMessageBox::Question, QCoreApplication::translate("QtBoxes", "Endgültig löschen"),
      QCoreApplication::translate("QtBoxes",
                                  "Auf dem Datenträger von %1 lässt sich kein Papierkorb anlegen. "
                                  "Endgültig löschen?")
          .arg(QString::fromStdString(dir)),
      QMessageBox::Ok | QMessageBox::Cancel, owner_);
  box.setObjectName(QStringLiteral("DeleteForGoodBox"));
  // Enter pressed at once lands on Cancel and deletes nothing.
  box.setDefaultButton(QMessageBox::Cancel);
  // Run() does not fit here: QMessageBox::exec() returns the button's value, 0x400 for Ok, and
  // Run() compares with QDialog::Accepted, which is 1, so a yes would come back as kCancel.
  if (!answers_.empty()) return answers_.AnswerWith(box);
  return box.exec() == QMessageBox::Ok ? ModalResult::kOk : ModalResult::kCancel;
}

// The text is localized while still in code page 850 and converted afterwards, since
// QString::fromStdString expects UTF-8.
void QtBoxes::ShowError(std::string_view text) {
  QApplication::beep();
  QMessageBox box(QMessageBox::Warning, QCoreApplication::translate("QtBoxes", "Fehler"),
                  QString::fromStdString(platform::Cp850ToUtf8(l10n::Localize(text))),
                  QMessageBox::Ok, owner_);
  box.setObjectName(QStringLiteral("ErrorBox"));
  if (!answers_.empty()) {
    answers_.AnswerWith(box);
    return;
  }
  box.exec();
}

std::unique_ptr<SettingsDialog> QtBoxes::CreateSettingsDialog() {
  auto dialog = std::make_unique<Tconfigform>(owner_);
  // The dialog uses the queue after this call has returned, so this QtBoxes must outlive it.
  dialog->SetAnswers(&answers_);
  return dialog;
}

}  // namespace dorventa::ui::qt

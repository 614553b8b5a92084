#pragma once

#include "ui/components.h"
#include "ui/qt/widgets/modal_box.h"

class QWidget;

namespace dorventa::ui::qt {

/// The boxes of the window program. Each call creates its box with the main
/// window as owner, runs it modally and destroys it. Answers queued in
/// `answers()` stand in for the operator, box by box (see AnswerQueue).
class QtBoxes : public ui::Boxes {
 public:
  explicit QtBoxes(QWidget* owner) : owner_(owner) {}

  /// The confirmation box TMsgBox, naming the file and its directory.
  ModalResult RunConfirmation(const std::string& name, const std::string& dir) override;
  /// The question before deleting several files, listing them.
  ModalResult RunBatchConfirmation(const std::vector<std::string>& names,
                                   const std::string& dir) override;
  /// The information box Tinfos.
  ModalResult RunInfo() override;
  /// "Kein Papierkorb ...": whether to delete for good where no trash can be made.
  ModalResult RunDeleteForGood(const std::string& dir) override;
  /// "Umbenennen".
  std::optional<std::string> RunRename(const std::string& name, const std::string& dir) override;
  /// "Beschreibung bearbeiten".
  std::optional<std::string> RunDescriptionEditor(const std::string& name, const std::string& text,
                                                  const DescriptionProblem& problem) override;
  /// The platform's warning box, with a beep; `text` is code page 850.
  void ShowError(std::string_view text) override;
  /// A new settings dialog Tconfigform; it takes its answers from the same queue.
  std::unique_ptr<SettingsDialog> CreateSettingsDialog() override;

  AnswerQueue& answers() { return answers_; }

 private:
  QWidget* owner_;
  /// Runs a dialog modally, or answers it from the queue.
  ModalResult Run(QDialog& box);

  AnswerQueue answers_;
};

}  // namespace dorventa::ui::qt

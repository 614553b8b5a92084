#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tui/display.h"
#include "ui/components.h"

namespace dorventa::ui {
class AreaCheckSession;
}

// The modal boxes of the terminal program. Each runs on the display until the
// operator answers it, with what lies below it still drawn.
namespace dorventa::tui {

/// The boxes the main window's handlers open (ui::Boxes), as boxes of the
/// terminal. The confirmation takes Enter, j or y for "Klar doch !" and Esc or
/// n for "Lieber doch nicht..."; the entry boxes Enter (F2 in the description
/// editor) for OK and Esc for "Abbruch".
class TuiBoxes : public ui::Boxes {
 public:
  explicit TuiBoxes(Display& display) : display_(display) {}

  ui::ModalResult RunConfirmation(const std::string& name, const std::string& dir) override;
  ui::ModalResult RunBatchConfirmation(const std::vector<std::string>& names,
                                       const std::string& dir) override;
  ui::ModalResult RunInfo() override;
  ui::ModalResult RunDeleteForGood(const std::string& dir) override;
  std::optional<std::string> RunRename(const std::string& name, const std::string& dir) override;
  std::optional<std::string> RunDescriptionEditor(const std::string& name, const std::string& text,
                                                  const ui::DescriptionProblem& problem) override;
  void ShowError(std::string_view text) override;
  std::unique_ptr<ui::SettingsDialog> CreateSettingsDialog() override;

  /// How many error boxes were shown.
  int errors_shown() const { return errors_shown_; }
  /// The name last entered in the rename box.
  const std::optional<std::string>& last_new_name() const { return last_new_name_; }

 private:
  Display& display_;
  std::optional<std::string> last_new_name_;
  int errors_shown_ = 0;
};

/// A box of lines (UTF-8) under `title` with one "OK"; Enter or Esc closes it.
void ShowMessage(Display& display, std::string_view title, const std::vector<std::string>& lines,
                 bool question_style = false);

/// Asks a question (UTF-8, wrapped to the box): true for Enter, j or y (or a
/// click on "OK"), false for Esc or n.
bool Ask(Display& display, std::string_view title, std::string_view question);

/// A line to enter under `label`: the text on Enter, nothing on Esc.
std::optional<std::string> AskLine(Display& display, std::string_view title, std::string_view label,
                                   std::string_view initial);

/// The list of `volumes` (mount points) with the cursor on `current`: the one
/// chosen with Enter, nothing on Esc.
std::optional<std::string> PickVolume(Display& display, const std::vector<std::string>& volumes,
                                      const std::string& current);

/// The area check of one pane (ui::AreaCheckSession): the findings to scroll
/// through and the repairs that can mend something, each asked before it runs.
void RunAreaCheck(Display& display, ui::AreaCheckSession& session);

}  // namespace dorventa::tui

// The main window's undo and redo, and the choice between the trash and a
// delete for good.

#include <chrono>
#include <optional>
#include <string>

#include "journal/journal.h"
#include "journal/recorder.h"
#include "journal/texts.h"
#include "l10n/localize.h"
#include "platform/codepage.h"
#include "platform/file_system.h"
#include "platform/io_error.h"
#include "transfer/trash.h"
#include "transfer/undo.h"
#include "ui/tform1.h"

namespace dorventa::ui {

namespace {

constexpr std::string_view kTitleUndo = "R\u00fcckg\u00e4ngig";
constexpr std::string_view kTitleRedo = "Wiederholen";

}  // namespace

bool TForm1::MayDelete(const std::string& dir, bool& permanently) {
  // A directory that is not there any more: the command says what is wrong.
  if (permanently || !fs_.Stat(dir) || transfer::TrashForArea(fs_, dir)) return true;
  if (boxes_.RunDeleteForGood(dir) != ModalResult::kOk) return false;
  permanently = true;
  return true;
}

std::optional<std::string> TForm1::UndoText(bool redo, l10n::Language language) {
  const std::string path = journal::JournalPath();
  if (path.empty() || busy_) return std::nullopt;
  try {
    const journal::Journal opened(fs_, path, std::chrono::milliseconds(200));
    const journal::Record* record = redo ? opened.ToRedo() : opened.ToUndo();
    if (record == nullptr) return std::nullopt;
    return journal::Say(redo ? journal::Text::kRedoMenu : journal::Text::kUndoMenu,
                        journal::Label(*record, language), language);
  } catch (const platform::IoError&) {
    return std::nullopt;  // a journal that cannot be read offers nothing
  }
}

void TForm1::UndoLast(bool redo) {
  if (busy_) return;  // one command at a time
  const std::string path = journal::JournalPath();
  if (path.empty()) return;
  Forget(Pane::kUpper);
  Forget(Pane::kLower);
  transfer::UndoResult result;
  const bool finished =
      RunCommand(redo ? kTitleRedo : kTitleUndo, [&](platform::Progress& progress) {
        transfer::UndoRequest request;
        request.journal = path;
        request.redo = redo;
        request.progress = &progress;
        request.language = l10n::CurrentLanguage();
        result = transfer::UndoLast(fs_, request);
      });
  if (!finished || result.outcome == transfer::UndoOutcome::kStopped) {
    ShowStopped({Pane::kUpper, Pane::kLower});
    return;
  }
  // The lists hold code page 850; a path that it cannot write stays as it is.
  const std::string line = platform::Utf8ToCp850(result.line).value_or(result.line);
  for (Pane pane : {Pane::kUpper, Pane::kLower}) {
    controls(pane).descriptions.Clear();
    controls(pane).descriptions.Append(line);
  }
  if (result.outcome != transfer::UndoOutcome::kDone) return;
  Reread(Pane::kUpper);
  Reread(Pane::kLower);
}

}  // namespace dorventa::ui

#pragma once

#include <string>

#include "journal/record.h"
#include "l10n/localize.h"

// What the undo and redo say, in German or English (UTF-8): they name paths,
// which are not code page 850, so they do not go through the message table.
namespace dorventa::journal {

/// What a command was, for the menu and the list: "Verschieben FILE.ZIP",
/// "Kopieren 50 Dateien", "Beschreiben FILE.ZIP".
std::string Label(const Record& record, l10n::Language language);

enum class Text {
  kNothingToUndo,   ///< "Nichts rückgängig zu machen"
  kNothingToRedo,   ///< "Nichts zu wiederholen"
  kUndone,          ///< "Rückgängig gemacht: " + label
  kRedone,          ///< "Wiederholt: " + label
  kWouldUndo,       ///< "Würde rückgängig machen: " + label
  kWouldRedo,       ///< "Würde wiederholen: " + label
  kUndoMenu,        ///< "Rückgängig: " + label
  kRedoMenu,        ///< "Wiederholen: " + label
  kChangedOrGone,   ///< "Datei geändert oder fort: " + path + ", nichts verändert !"
  kNameTaken,       ///< "Name vergeben: " + path + ", nichts verändert !"
  kListChanged,     ///< "Liste geändert: " + path + ", nichts verändert !"
  kDeletedForGood,  ///< "Endgültig gelöscht: " + path + ", nichts verändert !"
  kNotRedone,  ///< "Nicht zu wiederholen: " + path + ", nichts verändert !" (a repair's backup)
  kStopped,    ///< "Abgebrochen, nichts verändert !"
  kFailed,     ///< "Fehler aufgetreten, nichts verändert !"
};

/// The text with `what` (a label or a path) put in.
std::string Say(Text text, const std::string& what, l10n::Language language);

}  // namespace dorventa::journal

/*
 * Builds the undo and redo messages directly in UTF-8, in German or English. Label joins the verb
 * for the record's kind with the thing it acted on, so that the result can be passed to Say as
 * `what`. Say picks a fixed text by its enum value and decides from that value whether `what`, and
 * for refusals a closing clause, is appended. The functions keep no state; their tables hold views
 * of string literals, and what they return are strings of their own.
 */
#include "journal/texts.h"

#include <array>
#include <string_view>

namespace dorventa::journal {

namespace {

struct Pair {
  std::string_view german, english;
};

Pair KindWords(Kind kind) {
  switch (kind) {
    case Kind::kCopy:
      return {"Kopieren", "Copy"};
    case Kind::kMove:
      return {"Verschieben", "Move"};
    case Kind::kDelete:
      return {"L\xC3\xB6schen", "Delete"};
    case Kind::kRename:
      return {"Umbenennen", "Rename"};
    case Kind::kDescribe:
      return {"Beschreiben", "Describe"};
    case Kind::kRepair:
      return {"Reparieren", "Repair"};
  }
  // Reached for a value outside the enumerators above; Label then starts with an empty verb.
  return {"", ""};
}

// The name a describe changed: the name field of its first changed line.
std::string DescribedName(const Record& record) {
  for (const ListChange& list : record.lists) {
    for (const Hunk& hunk : list.hunks) {
      const std::string& line = hunk.added.empty() ? hunk.removed : hunk.added;
      // "FILE.ZIP  A game" gives end 8 and so "FILE.ZIP". An end of 0 means the line begins with a
      // blank and carries no name, so the search goes on. An empty line gives npos, hence the
      // second test below.
      const std::size_t end = line.find_first_of(" \t\r\n");
      if (end != 0 && !line.empty()) return line.substr(0, end);
    }
  }
  return {};
}

// What the label names: the file, the directory of a repair, or a count.
std::string Object(const Record& record, bool german) {
  if (record.kind == Kind::kRepair) {
    if (!record.lists.empty()) return DirectoryOf(record.lists.front().path);
    if (!record.files.empty()) {
      const FileStep& step = record.files.front();
      // A step without a source still has a target, and either path leads to the directory.
      return DirectoryOf(step.from.empty() ? step.to : step.from);
    }
    return {};
  }
  if (record.files.size() > 1) {
    return std::to_string(record.files.size()) + (german ? " Dateien" : " files");
  }
  if (record.files.size() == 1) return LastName(record.files.front().from);
  return DescribedName(record);
}

// Say indexes this table with the enum value, so the order must be that of Text in texts.h, one
// pair for each enumerator. Some literals are split after a hex escape because the next letter,
// such as the c in "ckg", would be read as a further hex digit.
constexpr std::array<Pair, 15> kTexts{{
    {"Nichts r\xC3\xBC"
     "ckg\xC3\xA4ngig zu machen",
     "Nothing to undo"},
    {"Nichts zu wiederholen", "Nothing to redo"},
    {"R\xC3\xBC"
     "ckg\xC3\xA4ngig gemacht: ",
     "Undone: "},
    {"Wiederholt: ", "Redone: "},
    {"W\xC3\xBCrde r\xC3\xBC"
     "ckg\xC3\xA4ngig machen: ",
     "Would undo: "},
    {"W\xC3\xBCrde wiederholen: ", "Would redo: "},
    {"R\xC3\xBC"
     "ckg\xC3\xA4ngig: ",
     "Undo: "},
    {"Wiederholen: ", "Redo: "},
    {"Datei ge\xC3\xA4ndert oder fort: ", "File changed or gone: "},
    {"Name vergeben: ", "Name taken: "},
    {"Liste ge\xC3\xA4ndert: ", "List changed: "},
    {"Endg\xC3\xBCltig gel\xC3\xB6scht: ", "Deleted for good: "},
    {"Nicht zu wiederholen: ", "Cannot be done again: "},
    {"Abgebrochen, nichts ver\xC3\xA4ndert !", "Stopped, nothing changed !"},
    {"Fehler aufgetreten, nichts ver\xC3\xA4ndert !", "An error occurred, nothing changed !"},
}};

}  // namespace

std::string Label(const Record& record, l10n::Language language) {
  const bool german = language == l10n::Language::kGerman;
  const Pair words = KindWords(record.kind);
  std::string label(german ? words.german : words.english);
  const std::string object = Object(record, german);
  // With no object the verb stands alone, without a trailing space.
  if (!object.empty()) label += " " + object;
  return label;
}

std::string Say(Text text, const std::string& what, l10n::Language language) {
  const Pair& pair = kTexts[static_cast<std::size_t>(text)];
  std::string said(language == l10n::Language::kGerman ? pair.german : pair.english);
  switch (text) {
    case Text::kChangedOrGone:
    case Text::kNameTaken:
    case Text::kListChanged:
    case Text::kDeletedForGood:
    case Text::kNotRedone:
      // A refusal is put together from three pieces: "Name taken: " + "/a/B.ZIP" + ", nothing
      // changed !".
      said += what;
      said += language == l10n::Language::kGerman ? ", nichts ver\xC3\xA4ndert !"
                                                  : ", nothing changed !";
      break;
    // These six texts end in ": " in both languages. An empty `what` cuts those two bytes, so
    // "Undo: " becomes "Undo"; a new text in this group must end the same way.
    case Text::kUndone:
    case Text::kRedone:
    case Text::kWouldUndo:
    case Text::kWouldRedo:
    case Text::kUndoMenu:
    case Text::kRedoMenu:
      // Without a command to name: the word alone.
      if (what.empty()) said.resize(said.size() - 2);
      said += what;
      break;
    default:
      break;
  }
  return said;
}

}  // namespace dorventa::journal

/*
 * Finds a word in a text that gives it away as English or German. Words cuts the text into
 * lower-case words and leaves out list names, words in capitals and option words. FirstOf then
 * returns the first of them that stands in a word list. The German side looks for an umlaut or ß
 * in the untouched text before it cuts words at all. Nothing is kept between calls.
 */
#include "support/language_words.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace dorventa::testing {

namespace {

// Entries are compared whole with what Words yields, so each has to be one word in lower case; an
// entry with a capital or a space would match nothing.
constexpr std::string_view kEnglish[] = {
    "the",       "and",     "of",        "is",          "are",    "not",       "no",
    "with",      "without", "for",       "from",        "to",     "on",        "at",
    "a",         "or",      "be",        "been",        "has",    "have",      "its",
    "it",        "this",    "that",      "which",       "file",   "files",     "delete",
    "deleted",   "deletes", "move",      "moved",       "copy",   "copied",    "rename",
    "entry",     "entries", "record",    "records",     "error",  "settings",  "checked",
    "area",      "areas",   "directory", "cancel",      "close",  "exit",      "question",
    "sure",      "remove",  "removed",   "line",        "lines",  "found",     "finding",
    "findings",  "done",    "nothing",   "changed",     "left",   "waiting",   "usage",
    "unknown",   "given",   "needs",     "names",       "del",    "return",    "ins",
    "home",      "end",     "space",     "backspace",   "ctrl",   "shift",     "description",
    "leftovers", "orphans", "add",       "placeholder", "mended", "stopped",   "interrupted",
    "warning",   "try",     "char",      "leading",     "lists",  "temporary", "than",
    "other",
};

// The same rule as for the English list holds here, with umlauts written as lower-case letters,
// since Words lowers ASCII letters alone.
constexpr std::string_view kGerman[] = {
    "der",
    "die",
    "das",
    "den",
    "dem",
    "des",
    "und",
    "nicht",
    "kein",
    "keine",
    "keinen",
    "mit",
    "ohne",
    "f\u00fcr",
    "von",
    "aus",
    "auf",
    "ist",
    "sind",
    "wird",
    "werden",
    "oder",
    "eine",
    "einen",
    "ein",
    "sich",
    "noch",
    "nur",
    "schon",
    "nach",
    "vor",
    "im",
    "zu",
    "bei",
    "datei",
    "dateien",
    "l\u00f6schen",
    "l\u00f6sche",
    "gel\u00f6scht",
    "verschieben",
    "kopieren",
    "umbenennen",
    "eintrag",
    "eintr\u00e4ge",
    "datensatz",
    "fehler",
    "einstellungen",
    "pr\u00fcfen",
    "gepr\u00fcft",
    "bereich",
    "bereiche",
    "verzeichnis",
    "abbruch",
    "abbrechen",
    "schlie\u00dfen",
    "ende",
    "frage",
    "entfernen",
    "zeile",
    "zeilen",
    "befund",
    "befunde",
    "erledigt",
    "nichts",
    "ver\u00e4ndert",
    "warte",
    "aufruf",
    "unbekannte",
    "unbekannter",
    "angegeben",
    "braucht",
    "namen",
    "entf",
    "eingabe",
    "einfg",
    "pos1",
    "strg",
    "umschalt",
    "leertaste",
    "beschreibung",
    "reste",
    "verwaiste",
    "erg\u00e4nzen",
    "hilfe",
    "warnung",
    "abgebrochen",
    "unterbrochen",
    "zwischenlisten",
    "zwischendateien",
};

// The words of `utf8`, lower case (ASCII letters only: the German ones with
// umlauts are listed in lower case), without the names of the lists.
std::vector<std::string> Words(std::string_view utf8) {
  // A copy to cut names out of; `utf8` itself stays whole, because the option test at the end
  // still reads it.
  std::string text(utf8);
  for (std::string_view list : {"FILESNEW.BBS", "FILESNEW.RDC", "FILESNEW.*", "FILES.BBS",
                                "FILES.RDC", "FILE_ID.DIZ", "dorventa-cli"}) {
    // The search starts from the front after each replacement and still ends, as the space put in
    // belongs to none of the names. It also keeps the neighbours apart: "in FILES.BBS of" gives
    // "in" and "of".
    for (std::size_t at = text.find(list); at != std::string::npos; at = text.find(list)) {
      text.replace(at, list.size(), " ");
    }
  }
  std::vector<std::string> words;
  std::string word;
  // Stays true until the word shows a lower-case letter or a non-ASCII byte, so a run of digits
  // alone is dropped like a word in capitals.
  bool upper = true;
  // A word in capitals (DIR, NAME, A.ZIP) stands for a value or is a name.
  auto end_word = [&] {
    if (!word.empty() && !upper) words.push_back(word);
    word.clear();
    upper = true;
  };
  for (char c : text) {
    // The character functions take an unsigned char value; a plain char of a UTF-8 sequence may be
    // negative, which is undefined for them.
    const auto byte = static_cast<unsigned char>(c);
    // Letters, and the bytes of UTF-8 sequences (ä, ö, ü, ß); a hyphen inside
    // a word keeps it whole (--add-missing, LongDesc-Char).
    if (std::isalnum(byte) != 0 || byte >= 0x80 || (c == '-' && !word.empty())) {
      if (std::islower(byte) != 0 || byte >= 0x80) upper = false;
      word += static_cast<char>(byte < 0x80 ? std::tolower(byte) : byte);
      continue;
    }
    end_word();
  }
  // The text may end inside a word, which no separator has closed yet.
  end_word();
  // An option (--add-missing) or a word that an option begins is no word.
  std::erase_if(words, [&utf8](const std::string& w) {
    // With "--add-missing" in the text both "add-missing" and a separate "add" go, because "--add"
    // is found in it too.
    return utf8.find("--" + w) != std::string_view::npos;
  });
  return words;
}

// The order of the text decides, not that of the list; a text without a hit gives an empty string.
template <std::size_t N>
std::string FirstOf(std::string_view utf8, const std::string_view (&list)[N]) {
  for (const std::string& word : Words(utf8)) {
    if (std::find(std::begin(list), std::end(list), word) != std::end(list)) return word;
  }
  return {};
}

}  // namespace

std::string EnglishWordIn(std::string_view utf8) {
  return FirstOf(utf8, kEnglish);
}

std::string GermanWordIn(std::string_view utf8) {
  for (std::string_view letter :
       {"\u00e4", "\u00f6", "\u00fc", "\u00df", "\u00c4", "\u00d6", "\u00dc"}) {
    // A text with "löschen" therefore gives "ö" and not the word, and a capital umlaut counts as
    // well.
    if (utf8.find(letter) != std::string_view::npos) return std::string(letter);
  }
  return FirstOf(utf8, kGerman);
}

}  // namespace dorventa::testing

#include "l10n/localize.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

#include "catalog/messages.h"

namespace dorventa::l10n {

namespace {

namespace messages = catalog::messages;

// The message lines and their English texts. The English texts are ASCII, so
// they are code page 850 too.
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kLines{{
    {messages::kNoFilesBbs, "No FILES.BBS in the current directory !"},
    {messages::kNoDescription, "File description not found in FILES.BBS !"},
    {messages::kTargetExists, "File already exists in the target directory !"},
    {messages::kMoved, "File moved successfully !"},
    {messages::kCopied, "File copied successfully !"},
    {messages::kDeleted, "File deleted"},
    {messages::kDeletedRdc, "File deleted and removed from FILES.RDC"},
    {messages::kDeletedBbs, "File deleted and removed from FILES.BBS"},
    {messages::kDeletedBoth, "File deleted and removed from FILES.BBS/FILES.RDC"},
    {messages::kFilesBbsUnchanged, "An error occurred, FILES.BBS was not changed !"},
    {messages::kOwnList, "The lists of the directory are not moved, copied or deleted !"},
    {messages::kOwnHiddenName,
     "The name is reserved for Dorventa's hidden files (.dorventa-), nothing changed !"},
    {messages::kFileReadOnly, "File is read-only, nothing changed !"},
    {messages::kFileIsLink, "A link, not a file, nothing changed !"},
    {messages::kTargetNotWritable, "Target directory takes no new file, nothing changed !"},
    {messages::kRenamed, "File renamed successfully !"},
    {messages::kDescriptionWritten, "Description saved successfully !"},
    {messages::kFileMissing, "File not found, nothing changed !"},
    {messages::kNameInvalid, "Invalid file name, nothing changed !"},
    {messages::kSameName, "The new name is the old one, nothing changed !"},
    {messages::kNameTooLong,
     "A name of more than 12 characters cannot stand in FILES.RDC, nothing changed !"},
    {messages::kNameNotCp850, "The name cannot be written in code page 850, nothing changed !"},
    {messages::kListNotRenamed, "The lists of the directory are not renamed, nothing changed !"},
    {messages::kNameExists, "A file of this name exists already, nothing changed !"},
    {messages::kNameLikeBackup,
     "The name of a backup of the lists (FILES.BBS.*, FILES.RDC.*), nothing changed !"},
    {messages::kLineTooLong, "Line longer than 255 characters, nothing changed !"},
    {messages::kLineBreakInText, "The description holds a line end or Ctrl-Z, nothing changed !"},
    {messages::kNoContinuation,
     "Without a LongDesc character a description has one line only, nothing changed !"},
    {messages::kStopped, "Stopped, nothing changed !"},
    {messages::kBatchFailed, "An error occurred, nothing changed !"},
}};

// The lines of commands over several files: "<n><German tail>" and its English tail.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kCountTails{{
    {" Dateien erfolgreich verschoben !", " files moved successfully !"},
    {" Dateien erfolgreich kopiert !", " files copied successfully !"},
    {" Dateien gel\x94scht", " files deleted"},
    {" Datei erfolgreich verschoben !", " file moved successfully !"},
    {" Datei erfolgreich kopiert !", " file copied successfully !"},
    {" Datei gel\x94scht", " file deleted"},
}};

// Splits the line after its leading digits and compares the whole remainder with the known tails.
// "12 Dateien erfolgreich kopiert !" has two digits, and the tail gives "12 files copied
// successfully !". Singular and plural are separate rows, so the number itself is not evaluated.
bool LocalizeCount(std::string_view text, std::string& english) {
  const std::size_t digits = text.find_first_not_of("0123456789");
  // 0 means the line does not begin with a number; npos means it is empty or digits alone, with no
  // tail to look up.
  if (digits == 0 || digits == std::string_view::npos) return false;
  for (const auto& [german, tail] : kCountTails) {
    if (text.substr(digits) != german) continue;
    english = std::string(text.substr(0, digits)) + std::string(tail);
    return true;
  }
  return false;
}

// The refusals that name a list: "<list><German tail>" and its English tail.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kListTails{{
    {" ist belegt, nichts ver\x84ndert !", " is in use, nothing changed !"},
    {" ist schreibgesch\x81tzt, nichts ver\x84ndert !", " is read-only, nothing changed !"},
    {" ist keine Datei, nichts ver\x84ndert !", " is not a file, nothing changed !"},
    {" l\x84\xE1t sich nicht \x94"
     "ffnen, nichts ver\x84ndert !",
     " cannot be opened, nothing changed !"},
    {" liegt noch im Verzeichnis, nichts ver\x84ndert !",
     " is left over in the directory, nothing changed !"},
    {" hat schon einen Eintrag dieses Namens, nichts ver\x84ndert !",
     " already holds an entry of this name, nothing changed !"},
    {" ist ein Link aus dem Verzeichnis hinaus, nichts ver\x84ndert !",
     " is a link out of the directory, nothing changed !"},
    {" ist ein Link auf die Datei eines anderen Besitzers, nichts ver\x84ndert !",
     " is a link to a file of another owner, nothing changed !"},
}};

// No name here is the beginning of another, so a line can start with one of them at most. The
// loops over this table rely on that.
constexpr std::array<std::string_view, 4> kListNames{"FILES.BBS", "FILES.RDC", "FILESNEW.BBS",
                                                     "FILESNEW.RDC"};

// The number of the process stands between these two parts. They are shared by the refusals for
// lists and for semaphore files.
constexpr std::string_view kBusyBefore = " ist belegt (Prozess ";
constexpr std::string_view kBusyAfter = "), nichts ver\x84ndert !";

// The refusals of a list with the process that holds it: "<list> ist belegt
// (Prozess <n>), nichts verändert !".
bool LocalizeBusy(std::string_view text, std::string_view name, std::string& english) {
  // `name` is what the line must begin with: a list name, or the semaphore name that the caller
  // has cut out. "FILES.BBS ist belegt (Prozess 4711), nichts ..." becomes "FILES.BBS is in use
  // (process 4711), nothing changed !".
  if (!text.starts_with(name)) return false;
  const std::string_view rest = text.substr(name.size());
  if (!rest.starts_with(kBusyBefore) || !rest.ends_with(kBusyAfter)) return false;
  // The subtraction cannot go below zero: the closing part begins with ')', which does not occur
  // in the opening part, so the two cannot overlap in the text.
  const std::string_view holder =
      rest.substr(kBusyBefore.size(), rest.size() - kBusyBefore.size() - kBusyAfter.size());
  // Requires a real number; "(Prozess )" or a word in its place leaves the line to the other
  // matchers.
  if (holder.empty() || holder.find_first_not_of("0123456789") != std::string_view::npos)
    return false;
  english =
      std::string(name) + " is in use (process " + std::string(holder) + "), nothing changed !";
  return true;
}

constexpr std::string_view kSemaphore = "Semaphordatei ";
constexpr std::string_view kBusy = " ist belegt, nichts ver\x84ndert !";
constexpr std::string_view kNotMade = " l\x84\xE1t sich nicht anlegen, nichts ver\x84ndert !";

// The refusals that name a busy file: "Semaphordatei <name> ist belegt ...",
// with or without the process, and "... läßt sich nicht anlegen, ...".
bool LocalizeSemaphoreRefusal(std::string_view text, std::string& english) {
  // The name between the opening word and the tail can be anything, so the line is recognised from
  // its two ends. The form with a process number is tried first, then the two fixed tails.
  if (!text.starts_with(kSemaphore)) return false;
  const std::string_view rest = text.substr(kSemaphore.size());
  std::string tail;
  // The search runs from the back because the file's name could contain the same words. `at > 0`
  // demands a name that is not empty. LocalizeBusy then receives the rest and its own beginning as
  // the name, checks the number and builds everything after "Semaphore ".
  if (const std::size_t at = rest.rfind(kBusyBefore);
      at != std::string_view::npos && at > 0 && LocalizeBusy(rest, rest.substr(0, at), tail)) {
    english = "Semaphore " + tail;
    return true;
  }
  for (const auto& [german, translated] :
       {std::pair{kBusy, std::string_view(" is in use, nothing changed !")},
        std::pair{kNotMade, std::string_view(" cannot be created, nothing changed !")}}) {
    // Greater, not equal: at least one character must be left over for the name.
    if (rest.size() > german.size() && rest.ends_with(german)) {
      english = "Semaphore " + std::string(rest.substr(0, rest.size() - german.size())) +
                std::string(translated);
      return true;
    }
  }
  return false;
}

constexpr std::string_view kStartBefore = "Startverzeichnis ";
constexpr std::string_view kStartAfter = " nicht gefunden, gezeigt wird / !";

bool LocalizeStartDir(std::string_view text, std::string& english) {
  // The length test does two things. It demands a directory that is not empty, and it rules out a
  // text in which the blank ending the first part is also the blank beginning the second; the
  // length computed below would then wrap around.
  if (text.size() <= kStartBefore.size() + kStartAfter.size() || !text.starts_with(kStartBefore) ||
      !text.ends_with(kStartAfter)) {
    return false;
  }
  english = "Start directory " +
            std::string(text.substr(kStartBefore.size(),
                                    text.size() - kStartBefore.size() - kStartAfter.size())) +
            " not found, showing / !";
  return true;
}

// Handles lines that begin with a list's name: first the form with a process number, then the
// fixed tails, which must match to the last byte. A line with a known list but an unknown tail
// gives false and goes on to the next matcher.
bool LocalizeListRefusal(std::string_view text, std::string& english) {
  for (std::string_view list : kListNames) {
    if (!text.starts_with(list)) continue;
    if (LocalizeBusy(text, list, english)) return true;
    for (const auto& [german, tail] : kListTails) {
      if (text.substr(list.size()) != german) continue;
      english = std::string(list) + std::string(tail);
      return true;
    }
  }
  return false;
}

// The file access line is translated for these locations alone. A location that is missing here
// leaves its line in German.
constexpr std::array kLocations{
    messages::Location::CFB1,  messages::Location::DFB1,  messages::Location::DFB2,
    messages::Location::CRDC1, messages::Location::DRDC1, messages::Location::DRDC2,
    messages::Location::CFD1,  messages::Location::CFD2,
};

constexpr std::string_view kProblemBefore = "Problem bei Dateizugriff an Stelle ";
constexpr std::string_view kProblemAfter = " !";

// The English file-access line, when `text` is the German one of a location
// that the operations report.
bool LocalizeProblem(std::string_view text, std::string& english) {
  // A quick look at both ends, so that the full lines are built and compared just for texts of
  // this shape.
  if (!text.starts_with(kProblemBefore) || !text.ends_with(kProblemAfter)) return false;
  for (messages::Location where : kLocations) {
    if (text != messages::FileAccessProblem(where)) continue;
    english = "Problem with file access at location ";
    // Takes over everything behind the German opening, so the location and the closing " !" need
    // no handling of their own.
    english += text.substr(kProblemBefore.size());
    return true;
  }
  return false;
}

constexpr std::string_view kOutsideBefore = "Zeichen nicht in Codepage 850: ";
constexpr std::string_view kOutsideAfter = ", nichts ver\x84ndert !";

bool LocalizeOutside(std::string_view text, std::string& english) {
  // No length test is needed: the second part begins with a comma and the first contains none, so
  // they cannot share characters. An empty list of characters would be accepted as well.
  if (!text.starts_with(kOutsideBefore) || !text.ends_with(kOutsideAfter)) return false;
  english = "Characters not in code page 850: ";
  english += text.substr(kOutsideBefore.size(),
                         text.size() - kOutsideBefore.size() - kOutsideAfter.size());
  english += ", nothing changed !";
  return true;
}

// A refusal that names a character of a file name: "<before><c><after>".
struct CharacterRefusal {
  // The text around the character in both languages. Before and after are kept apart because the
  // character stands in the middle of the sentence.
  std::string_view german_before, german_after, english_before, english_after;
};
constexpr std::array<CharacterRefusal, 3> kCharacterRefusals{{
    {"Steuerzeichen in der Beschreibung: ", ", nichts ver\x84ndert !",
     "Control characters in the description: ", ", nothing changed !"},
    {"Zeichen ", " kann in FILES.BBS nicht im Dateinamen stehen, nichts ver\x84ndert !",
     "Character ", " cannot stand in a file name of FILES.BBS, nothing changed !"},
    {"Ein Name mit ", " am Anfang ist in FILES.BBS kein Eintrag, nichts ver\x84ndert !",
     "A name beginning with ", " is no entry of FILES.BBS, nothing changed !"},
}};

bool LocalizeCharacterRefusal(std::string_view text, std::string& english) {
  for (const CharacterRefusal& r : kCharacterRefusals) {
    // Leaves room for at least one byte between the parts. It also keeps "Zeichen kann in ..."
    // out, where a single blank would serve as the end of one part and the start of the other.
    if (text.size() <= r.german_before.size() + r.german_after.size()) continue;
    if (!text.starts_with(r.german_before) || !text.ends_with(r.german_after)) continue;
    english = std::string(r.english_before);
    english += text.substr(r.german_before.size(),
                           text.size() - r.german_before.size() - r.german_after.size());
    english += r.english_after;
    return true;
  }
  return false;
}

// "<list> hält diese Datei mehrfach (<what> <numbers>), nichts verändert !"
bool LocalizeSeveral(std::string_view text, std::string& english) {
  constexpr std::string_view kMiddle = " h\x84lt diese Datei mehrfach (";
  constexpr std::string_view kEnd = "), nichts ver\x84ndert !";
  constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kWhat{{
      {"Zeilen ", "lines "},
      {"Datens\x84tze ", "records "},
  }};
  for (std::string_view list : kListNames) {
    if (!text.starts_with(list) || text.substr(list.size(), kMiddle.size()) != kMiddle) continue;
    // Giving up at once is right here, as no other list name could fit the beginning of this line.
    if (!text.ends_with(kEnd)) return false;
    std::string_view rest = text.substr(list.size() + kMiddle.size());
    // What is left still ends in kEnd: its ')' does not occur in kMiddle, so cutting off the front
    // did not touch it.
    rest.remove_suffix(kEnd.size());
    for (const auto& [german, translated] : kWhat) {
      if (!rest.starts_with(german)) continue;
      english = std::string(list) + " holds this file more than once (" + std::string(translated) +
                std::string(rest.substr(german.size())) + "), nothing changed !";
      return true;
    }
  }
  return false;
}

// The settings' refusals, German first. Code page 850; %1 is a path, %2 the
// system's cause.
constexpr std::pair<std::string_view, std::string_view> kSettingsPatterns[] = {
    {"%1 ist ein Verzeichnis", "%1 is a directory"},
    {"%1 ist keine gew\x94hnliche Datei", "%1 is not a regular file"},
    {"%1 ist ein symbolischer Link auf eine Datei, die es nicht gibt",
     "%1 is a symbolic link to a file that does not exist"},
    {"%1 ist schreibgesch\x81tzt", "%1 is read-only"},
    {"%1 ist keine Einstellungsdatei (ein Datensatz von 518 Bytes, der mit dem Byte 2 beginnt)",
     "%1 is not a settings file (one record of 518 bytes that begins with the byte 2)"},
    {"%1 l\x84sst sich von diesem Benutzer nicht schreiben: %2",
     "%1 cannot be written by this user: %2"},
};

// The settings dialog's rules and the labels of its fields.
constexpr std::pair<std::string_view, std::string_view> kRules[] = {
    {"ein LongDesc-Char oder eine Zahl von Spaces \x81"
     "ber 0 ist n\x94tig",
     "a LongDesc character or a number of spaces above 0 is needed"},
    {"beide Startverzeichnisse m\x81ssen angegeben sein", "both start directories must be given"},
    {"die Zahl der Spaces muss eine ganze Zahl sein (dezimal, oder $ und Hex-Ziffern)",
     "the number of spaces must be a whole number (decimal, or $ and hex digits)"},
    {"Startverzeichnis 1 muss mit '/' beginnen", "start directory 1 must begin with '/'"},
    {"Startverzeichnis 2 muss mit '/' beginnen", "start directory 2 must begin with '/'"},
};
// Labels as they stand in front of a rule. LocalizeSettings pairs them freely with kRules, so a
// label and a rule are each translated once and not in every combination.
constexpr std::pair<std::string_view, std::string_view> kFieldLabels[] = {
    {"LongDesc-Char", "LongDesc char"},
    {"Spaces vorweg", "Leading spaces"},
    {"Startverzeichnis 1", "Start directory 1"},
    {"Startverzeichnis 2", "Start directory 2"},
};

constexpr std::string_view kNotStored = "Einstellungen nicht gespeichert: ";

// Tries four shapes in turn: the "not stored" opening, a pattern with a path, a bare rule, and a
// rule behind a field label.
bool LocalizeSettings(std::string_view text, std::string& english) {
  if (text.starts_with(kNotStored)) {
    // The remainder goes through Localize again, since it may be any other known line: "...
    // gespeichert: /a ist ein Verzeichnis" becomes "settings not stored: /a is a directory". The
    // recursion ends because the remainder is shorter each time. If it is unknown, it stays in
    // German behind the English opening.
    english =
        "settings not stored: " + Localize(text.substr(kNotStored.size()), Language::kEnglish);
    return true;
  }
  for (const auto& [german, translated] : kSettingsPatterns) {
    if (std::optional<std::string> said = Rephrase(text, german, translated)) {
      english = std::move(*said);
      return true;
    }
  }
  for (const auto& [german, translated] : kRules) {
    if (text == german) {
      english = translated;
      return true;
    }
  }
  // "<label>: <rule>", as the dialog says it.
  for (const auto& [label, translated] : kFieldLabels) {
    // The two characters after the label must be the separator, so a rule that merely begins with
    // the same words, such as "Startverzeichnis 1 muss ...", is not split here.
    if (!text.starts_with(label) || text.substr(label.size(), 2) != ": ") continue;
    const std::string_view rule = text.substr(label.size() + 2);
    for (const auto& [german, rule_english] : kRules) {
      if (rule != german) continue;
      english = std::string(translated) + ": " + std::string(rule_english);
      return true;
    }
  }
  return false;
}

// An empty variable counts as not set, as is usual for the locale variables.
bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

}  // namespace

// Matches the whole of `text` against `from` and puts the values found into `to`, passing them
// through `each` if one is given. Values are identified by number, so `to` may use them in another
// order or repeat them. Precondition: every '%' in `from` is followed by a digit from 1 to 9. The
// result is nullopt if the text does not fit; an empty value does fit.
std::optional<std::string> Rephrase(std::string_view text, std::string_view from,
                                    std::string_view to,
                                    const std::function<std::string(std::string_view)>& each) {
  // Views into `text`, indexed by number less one. A number that `from` does not use stays an
  // empty view.
  std::array<std::string_view, 9> values;
  std::size_t at = 0;
  std::size_t p = 0;
  for (;;) {
    const std::size_t mark = from.find('%', p);
    const std::string_view literal =
        from.substr(p, mark == std::string_view::npos ? mark : mark - p);
    if (text.substr(at, literal.size()) != literal) return std::nullopt;
    at += literal.size();
    if (mark == std::string_view::npos) {
      // The pattern is used up, so the text must be too; otherwise a pattern would also accept
      // longer lines that merely begin like it.
      if (at != text.size()) return std::nullopt;
      break;
    }
    const auto index = static_cast<std::size_t>(from[mark + 1] - '1');
    p = mark + 2;
    const std::size_t next = from.find('%', p);
    // The literal between this value and the next one, or the end of the pattern. It decides where
    // the value stops, and the next round of the loop checks it again and steps over it.
    const std::string_view tail = from.substr(p, next == std::string_view::npos ? next : next - p);
    std::size_t end = text.size();
    if (next == std::string_view::npos) {
      // The last value: all up to the pattern's tail.
      if (text.size() - at < tail.size() || !text.ends_with(tail)) return std::nullopt;
      // The last value is bounded from the end of the text, so it may contain the words of the
      // tail itself. With the pattern "%1 is read-only" and the text "a is read-only is
      // read-only", %1 is "a is read-only".
      end = text.size() - tail.size();
    } else if (!tail.empty()) {
      // An earlier value stops at the first place its tail occurs, so it is as short as possible.
      // With "in %1: %2" and "in /a: b: c", %1 is "/a" and %2 is "b: c"; a path that contains ": "
      // would be cut at that point.
      end = text.find(tail, at);
      if (end == std::string_view::npos) return std::nullopt;
    }
    values.at(index) = text.substr(at, end - at);
    at = end;
  }
  std::string out;
  for (std::size_t i = 0; i < to.size(); ++i) {
    // A '%' without a digit from 1 to 9 behind it is ordinary text and is copied, also at the very
    // end of `to`.
    if (to[i] == '%' && i + 1 < to.size() && to[i + 1] >= '1' && to[i + 1] <= '9') {
      const std::string_view value = values.at(static_cast<std::size_t>(to[i + 1] - '1'));
      out += each ? each(value) : std::string(value);
      ++i;
    } else {
      out += to[i];
    }
  }
  return out;
}

// "en", "en_US.UTF-8" and "en@euro" are English. A longer language code that merely starts with
// those letters is not, and neither is "C" or "POSIX"; they give German.
Language LanguageOfLocale(std::string_view locale_name) {
  if (!locale_name.starts_with("en")) return Language::kGerman;
  // Must come before the look at the third character, which a name of two letters does not have.
  if (locale_name.size() == 2) return Language::kEnglish;
  const char next = locale_name[2];
  return next == '_' || next == '.' || next == '@' ? Language::kEnglish : Language::kGerman;
}

// The usual order of precedence for locale variables. The first one that is set decides alone:
// with LC_ALL=C and LANG=en_US the answer is German, because LANG is no longer looked at.
Language LanguageFromEnvironment(const char* lc_all, const char* lc_messages, const char* lang) {
  for (const char* value : {lc_all, lc_messages, lang}) {
    if (Set(value)) return LanguageOfLocale(value);
  }
  return Language::kGerman;
}

// Reads the environment anew on each call; nothing is cached.
Language CurrentLanguage() {
  return LanguageFromEnvironment(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                 std::getenv("LANG"));
}

// Expects code page 850 and returns it, for a complete line without its line end. German is the
// language of the source texts, so it is a plain copy. What is not recognised also comes back
// unchanged, which callers can use to see whether anything was translated.
std::string Localize(std::string_view cp850_text, Language language) {
  if (language == Language::kGerman) return std::string(cp850_text);
  for (const auto& [german, english] : kLines) {
    if (cp850_text == german) return std::string(english);
  }
  std::string english;
  if (LocalizeProblem(cp850_text, english)) return english;
  if (LocalizeListRefusal(cp850_text, english)) return english;
  if (LocalizeSemaphoreRefusal(cp850_text, english)) return english;
  if (LocalizeStartDir(cp850_text, english)) return english;
  if (LocalizeOutside(cp850_text, english)) return english;
  if (LocalizeCharacterRefusal(cp850_text, english)) return english;
  if (LocalizeSeveral(cp850_text, english)) return english;
  if (LocalizeCount(cp850_text, english)) return english;
  // Comes after the more specific matchers because its patterns begin with %1 and so accept any
  // beginning.
  if (LocalizeSettings(cp850_text, english)) return english;
  // "<file>: <reason>" of a batch: the reason is one of the lines above.
  for (std::size_t colon = cp850_text.find(": "); colon != std::string_view::npos;
       colon = cp850_text.find(": ", colon + 1)) {
    const std::string_view reason = cp850_text.substr(colon + 2);
    std::string translated = Localize(reason, language);
    // A changed reason shows that this was the right place to split. An unchanged one leads to the
    // next colon.
    if (translated != reason) return std::string(cp850_text.substr(0, colon + 2)) + translated;
  }
  return std::string(cp850_text);
}

// For callers that want the language of the environment, determined again at each call.
std::string Localize(std::string_view cp850_text) {
  return Localize(cp850_text, CurrentLanguage());
}

}  // namespace dorventa::l10n

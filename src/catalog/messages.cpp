/*
 * Builds the German message texts that have a variable part, such as a list name, a process id, a
 * count or a row of numbers. The public functions keep no state and return a new string, so the
 * views passed in need to live only for the call. Arguments are copied in byte for byte between
 * literals written in code page 850, so a caller has to pass them in that code page too, or one
 * text mixes two encodings. Small helpers in unnamed namespaces produce the parts that several
 * texts share or that need a case decision.
 */
#include "catalog/messages.h"

namespace dorventa::catalog::messages {

namespace {

// The views returned point at string literals and so stay valid for the whole run. The switch has
// no default, which lets a compiler warn when a new Location has no case here.
std::string_view Code(Location where) {
  switch (where) {
    case Location::CFB1:
      return "CFB-1";
    case Location::DFB1:
      return "DFB-1";
    case Location::DFB2:
      return "DFB-2";
    case Location::CRDC1:
      return "CRDC-1";
    case Location::DRDC1:
      return "DRDC-1";
    case Location::DRDC2:
      return "DRDC-2";
    case Location::CFD1:
      return "CFD-1";
    case Location::CFD2:
      return "CFD-2";
  }
  // Reached only by a value that is none of the enumerators, for instance one cast from an
  // integer.
  return "?";
}

}  // namespace

std::string FileAccessProblem(Location where) {
  std::string text = "Problem bei Dateizugriff an Stelle ";
  text += Code(where);
  text += " !";
  return text;
}

std::string ListReadOnly(std::string_view list) {
  return std::string(list) + " ist schreibgesch\x81tzt, nichts ver\x84ndert !";
}

std::string ListNotAFile(std::string_view list) {
  return std::string(list) + " ist keine Datei, nichts ver\x84ndert !";
}

std::string ListCannotBeOpened(std::string_view list) {
  // The literal is split after \x94 because a hex escape takes in every hex digit that follows,
  // and the f of "ffnen" is one. Joined, the escape would swallow both letters f. Elsewhere the
  // next letter, such as n, t or l, ends the escape by itself.
  return std::string(list) +
         " l\x84\xE1t sich nicht \x94"
         "ffnen, nichts ver\x84ndert !";
}

std::string LeftoverList(std::string_view list) {
  return std::string(list) + " liegt noch im Verzeichnis, nichts ver\x84ndert !";
}

std::string ListBusy(std::string_view list, long holder) {
  std::string text(list);
  text += " ist belegt";
  // A holder of 0 or less means the process is not known, and the bracket is left out.
  if (holder > 0) text += " (Prozess " + std::to_string(holder) + ")";
  return text + ", nichts ver\x84ndert !";
}

std::string StartDirMissing(std::string_view dir) {
  return "Startverzeichnis " + std::string(dir) + " nicht gefunden, gezeigt wird / !";
}

std::string SemaphoreBusy(std::string_view name, long holder) {
  return "Semaphordatei " + ListBusy(name, holder);
}

std::string SemaphoreNotMade(std::string_view name) {
  return "Semaphordatei " + std::string(name) +
         " l\x84\xE1t sich nicht anlegen, nichts ver\x84ndert !";
}

std::string ListLinkOutside(std::string_view list) {
  return std::string(list) + " ist ein Link aus dem Verzeichnis hinaus, nichts ver\x84ndert !";
}

std::string ListLinkForeign(std::string_view list) {
  return std::string(list) +
         " ist ein Link auf die Datei eines anderen Besitzers, nichts ver\x84ndert !";
}

std::string ListHasName(std::string_view list) {
  return std::string(list) + " hat schon einen Eintrag dieses Namens, nichts ver\x84ndert !";
}

namespace {

// Joins at most the first ten numbers, in the order given. Ten numbers are shown in full; with
// eleven, the tenth is followed by ", ...". An empty vector gives an empty text.
std::string Numbers(const std::vector<std::uint64_t>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size() && i < 10; ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(numbers[i]);
  }
  if (numbers.size() > 10) text += ", ...";
  return text;
}

}  // namespace

std::string SeveralEntries(std::string_view list, const std::vector<std::uint64_t>& lines) {
  return std::string(list) + " h\x84lt diese Datei mehrfach (Zeilen " + Numbers(lines) +
         "), nichts ver\x84ndert !";
}

std::string SeveralRecords(std::string_view list, const std::vector<std::uint64_t>& records) {
  return std::string(list) + " h\x84lt diese Datei mehrfach (Datens\x84tze " + Numbers(records) +
         "), nichts ver\x84ndert !";
}

std::string NameCharacterRefused(std::string_view character) {
  return "Zeichen " + std::string(character) +
         " kann in FILES.BBS nicht im Dateinamen stehen, nichts ver\x84ndert !";
}

std::string NameStartRefused(std::string_view character) {
  return "Ein Name mit " + std::string(character) +
         " am Anfang ist in FILES.BBS kein Eintrag, nichts ver\x84ndert !";
}

std::string ControlCharactersInText(std::string_view characters) {
  return "Steuerzeichen in der Beschreibung: " + std::string(characters) +
         ", nichts ver\x84ndert !";
}

std::string CharactersOutsideCodePage(std::string_view characters) {
  return "Zeichen nicht in Codepage 850: " + std::string(characters) + ", nichts ver\x84ndert !";
}

namespace {

// Only 1 takes the singular, so 0 gives "0 Dateien".
std::string Files(std::size_t files) {
  return std::to_string(files) + (files == 1 ? " Datei" : " Dateien");
}

}  // namespace

std::string BatchMoved(std::size_t files) {
  return Files(files) + " erfolgreich verschoben !";
}

std::string BatchCopied(std::size_t files) {
  return Files(files) + " erfolgreich kopiert !";
}

std::string BatchDeleted(std::size_t files) {
  return Files(files) + " gel\x94scht";
}

std::string BatchFileFailed(std::string_view name, std::string_view reason) {
  return std::string(name) + ": " + std::string(reason);
}

}  // namespace dorventa::catalog::messages

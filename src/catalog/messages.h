#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every text that the catalogue operations and commands show, in code page 850
// (0x84 is ä, 0x94 is ö, 0x81 is ü). The window converts them for display.
namespace dorventa::catalog::messages {

inline constexpr std::string_view kNoFilesBbs =
    "Keine FILES.BBS im aktuellem Verzeichnis vorhanden !";
inline constexpr std::string_view kNoDescription =
    "Dateibeschreibung nicht in FILES.BBS vorhanden !";
inline constexpr std::string_view kTargetExists = "Datei existiert im Zielverzeichnis bereits !";
inline constexpr std::string_view kMoved = "Datei erfolgreich verschoben !";
inline constexpr std::string_view kCopied = "Datei erfolgreich kopiert !";

inline constexpr std::string_view kDeleted = "Datei gel\x94scht";
inline constexpr std::string_view kDeletedRdc = "Datei gel\x94scht und aus FILES.RDC ausgetragen";
inline constexpr std::string_view kDeletedBbs = "Datei gel\x94scht und aus FILES.BBS ausgetragen";
inline constexpr std::string_view kDeletedBoth =
    "Datei gel\x94scht und aus FILES.BBS/FILES.RDC ausgetragen";
inline constexpr std::string_view kFilesBbsUnchanged =
    "Fehler aufgetreten, FILES.BBS nicht ver\x84ndert !";

// Why a command changed nothing: the checks before its first change.
inline constexpr std::string_view kOwnList =
    "Die Listen des Verzeichnisses werden nicht verschoben, kopiert oder gel\x94scht !";
/// A name of Dorventa's own hidden files: never a download, never a new name.
inline constexpr std::string_view kOwnHiddenName =
    "Name ist Dorventas versteckten Dateien vorbehalten (.dorventa-), nichts ver\x84ndert !";
inline constexpr std::string_view kFileReadOnly =
    "Datei ist schreibgesch\x81tzt, nichts ver\x84ndert !";
/// A download that is a symbolic link: copy and move take only the file itself.
inline constexpr std::string_view kFileIsLink = "Ein Link, keine Datei, nichts ver\x84ndert !";
inline constexpr std::string_view kTargetNotWritable =
    "Zielverzeichnis nimmt keine neue Datei auf, nichts ver\x84ndert !";
/// "<list> ist schreibgeschützt, nichts verändert !"
std::string ListReadOnly(std::string_view list);
/// "<list> ist keine Datei, nichts verändert !"
std::string ListNotAFile(std::string_view list);
/// "<list> läßt sich nicht öffnen, nichts verändert !"
std::string ListCannotBeOpened(std::string_view list);
/// "<list> liegt noch im Verzeichnis, nichts verändert !": a leftover temporary list.
std::string LeftoverList(std::string_view list);
/// Another program held the list locked for the whole wait; `holder` is its
/// process id where known, else 0.
std::string ListBusy(std::string_view list, long holder);
/// A start directory that is none: "Startverzeichnis <dir> nicht gefunden,
/// gezeigt wird / !", in the pane that shows the root instead.
std::string StartDirMissing(std::string_view dir);
/// A busy file (a semaphore) that another program held for the whole wait:
/// "Semaphordatei <name> ist belegt (Prozess <holder>), nichts verändert !",
/// without the process where its file names none.
std::string SemaphoreBusy(std::string_view name, long holder);
/// "Semaphordatei <name> läßt sich nicht anlegen, nichts verändert !"
std::string SemaphoreNotMade(std::string_view name);
/// "<list> ist ein Link aus dem Verzeichnis hinaus, nichts verändert !": a list
/// that is a symbolic link to a file outside the area.
std::string ListLinkOutside(std::string_view list);
/// "<list> ist ein Link auf die Datei eines anderen Besitzers, nichts verändert !":
/// a list that is a symbolic link to a file the area's owner does not own.
std::string ListLinkForeign(std::string_view list);

// Commands over several files, and stopped commands.
inline constexpr std::string_view kStopped = "Abgebrochen, nichts ver\x84ndert !";
inline constexpr std::string_view kBatchFailed = "Fehler aufgetreten, nichts ver\x84ndert !";
/// "<n> Dateien erfolgreich verschoben !" ("1 Datei ...")
std::string BatchMoved(std::size_t files);
/// "<n> Dateien erfolgreich kopiert !"
std::string BatchCopied(std::size_t files);
/// "<n> Dateien gelöscht"
std::string BatchDeleted(std::size_t files);
/// "<name>: <reason>": a file of a batch that did not go, and why.
std::string BatchFileFailed(std::string_view name, std::string_view reason);

// Renaming a file and editing its description.
inline constexpr std::string_view kRenamed = "Datei erfolgreich umbenannt !";
inline constexpr std::string_view kDescriptionWritten = "Beschreibung erfolgreich gespeichert !";
inline constexpr std::string_view kFileMissing = "Datei nicht vorhanden, nichts ver\x84ndert !";
inline constexpr std::string_view kNameInvalid = "Ung\x81ltiger Dateiname, nichts ver\x84ndert !";
inline constexpr std::string_view kSameName = "Neuer Name gleicht dem alten, nichts ver\x84ndert !";
inline constexpr std::string_view kNameTooLong =
    "Name mit mehr als 12 Zeichen kann in FILES.RDC nicht stehen, nichts ver\x84ndert !";
inline constexpr std::string_view kNameNotCp850 =
    "Name ist in Codepage 850 nicht darstellbar, nichts ver\x84ndert !";
inline constexpr std::string_view kListNotRenamed =
    "Die Listen des Verzeichnisses werden nicht umbenannt, nichts ver\x84ndert !";
inline constexpr std::string_view kNameLikeBackup =
    "Name einer Sicherung der Listen (FILES.BBS.*, FILES.RDC.*), nichts ver\x84ndert !";
inline constexpr std::string_view kNameExists =
    "Eine Datei dieses Namens existiert bereits, nichts ver\x84ndert !";
inline constexpr std::string_view kLineTooLong =
    "Zeile l\x84nger als 255 Zeichen, nichts ver\x84ndert !";
inline constexpr std::string_view kLineBreakInText =
    "Beschreibung enth\x84lt ein Zeilenende oder Strg-Z, nichts ver\x84ndert !";
inline constexpr std::string_view kNoContinuation =
    "Ohne LongDesc-Zeichen hat eine Beschreibung nur eine Zeile, nichts ver\x84ndert !";
/// "FILES.BBS hält diese Datei mehrfach (Zeilen 1, 4), nichts verändert !": a
/// file entered more than once cannot go whole. At most ten numbers are named.
std::string SeveralEntries(std::string_view list, const std::vector<std::uint64_t>& lines);
/// "FILES.RDC hält diese Datei mehrfach (Datensätze 1, 2), nichts verändert !"
std::string SeveralRecords(std::string_view list, const std::vector<std::uint64_t>& records);
/// "Zeichen <c> kann in FILES.BBS nicht im Dateinamen stehen, nichts verändert !";
/// the character as ShownCharacter gives it.
std::string NameCharacterRefused(std::string_view character);
/// "Ein Name mit <c> am Anfang ist in FILES.BBS kein Eintrag, nichts verändert !"
std::string NameStartRefused(std::string_view character);
/// "<list> hat schon einen Eintrag dieses Namens, nichts verändert !": the new
/// name of a rename is taken by another entry or record.
std::string ListHasName(std::string_view list);
/// "Steuerzeichen in der Beschreibung: <characters>, nichts verändert !"; the
/// characters as ShownCharacter gives them ("0x1B").
std::string ControlCharactersInText(std::string_view characters);
/// "Zeichen nicht in Codepage 850: <characters>, nichts verändert !"; the
/// characters are named by their code points ("U+20AC").
std::string CharactersOutsideCodePage(std::string_view characters);

/// Counter texts.
inline constexpr std::string_view kCounterNoList = "n/a";
inline constexpr std::string_view kCounterNotFound = "n/f";

/// Where a guarded file access failed.
enum class Location { CFB1, DFB1, DFB2, CRDC1, DRDC1, DRDC2, CFD1, CFD2 };

/// "Problem bei Dateizugriff an Stelle <code> !"
std::string FileAccessProblem(Location where);

}  // namespace dorventa::catalog::messages

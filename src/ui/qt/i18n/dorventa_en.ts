<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Application</name>
    <message>
        <source>Ein-/Ausgabefehler: %1 &apos;%2&apos;: %3</source>
        <translation>Input/output error: %1 &apos;%2&apos;: %3</translation>
    </message>
    <message>
        <source>Fehler: %1</source>
        <translation>Error: %1</translation>
    </message>
    <message>
        <source>Unbekannter Fehler</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>Das Programm wird beendet.</source>
        <translation>The program will be terminated.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Dorventa - Pflege der Dateibereiche</source>
        <translation>Dorventa - file area maintenance</translation>
    </message>
    <message>
        <source>Lösche Datei</source>
        <translation>Delete file</translation>
    </message>
    <message>
        <source>löscht die Datei physikalisch</source>
        <translation>deletes the file from the disk</translation>
    </message>
    <message>
        <source>ReqDLCnt:</source>
        <translation>ReqDLCnt:</translation>
    </message>
    <message>
        <source>Ende</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Beendet das Programm</source>
        <translation>Ends the program</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>Infos</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Konfiguration</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Verschieben</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Kopieren in die andere Hälfte</source>
        <translation>Copy to the other half</translation>
    </message>
    <message>
        <source>Verschieben in die andere Hälfte</source>
        <translation>Move to the other half</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Endgültig löschen</source>
        <translation>Delete for good</translation>
    </message>
    <message>
        <source>Umbenennen ...</source>
        <translation>Rename ...</translation>
    </message>
    <message>
        <source>Beschreibung bearbeiten ...</source>
        <translation>Edit description ...</translation>
    </message>
    <message>
        <source>Bereich prüfen ...</source>
        <translation>Check area ...</translation>
    </message>
</context>
<context>
    <name>QtBoxes</name>
    <message>
        <source>Fehler</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Endgültig löschen</source>
        <translation>Delete for good</translation>
    </message>
    <message>
        <source>Auf dem Datenträger von %1 lässt sich kein Papierkorb anlegen. Endgültig löschen?</source>
        <translation>No trash can be made on the volume of %1. Delete for good?</translation>
    </message>
</context>
<context>
    <name>TMsgBox</name>
    <message>
        <source>Frage</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Klar doch !</source>
        <translation>Yes, sure !</translation>
    </message>
    <message>
        <source>Lieber doch nicht...</source>
        <translation>Better not...</translation>
    </message>
    <message>
        <source>Sind Sie sich sicher ?</source>
        <translation>Are you sure ?</translation>
    </message>
    <message>
        <source>Datei löschen: %1 in %2</source>
        <translation>Delete file: %1 in %2</translation>
    </message>
</context>
<context>
    <name>Tconfigform</name>
    <message>
        <source>Konfiguration</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>LongDesc-Char:</source>
        <translation>LongDesc char:</translation>
    </message>
    <message>
        <source>Spaces vorweg:</source>
        <translation>Leading spaces:</translation>
    </message>
    <message>
        <source>Startverzeichnis 1:</source>
        <translation>Start directory 1:</translation>
    </message>
    <message>
        <source>Startverzeichnis 2:</source>
        <translation>Start directory 2:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>Tinfos</name>
    <message>
        <source>Dieses Programm darf frei kopiert werden.</source>
        <translation>This program may be copied freely.</translation>
    </message>
    <message>
        <source>Es wird keine Haftung für Schäden</source>
        <translation>No liability is accepted for damage</translation>
    </message>
    <message>
        <source>übernommen, die durch Nutzung</source>
        <translation>that is caused by the use</translation>
    </message>
    <message>
        <source>dieser Software entstehen !</source>
        <translation>of this software !</translation>
    </message>
    <message>
        <source>Dorventa - Pflege der Dateibereiche</source>
        <translation>Dorventa - file area maintenance</translation>
    </message>
    <message>
        <source>Fehler und Wünsche: siehe README</source>
        <translation>Faults and wishes: see README</translation>
    </message>
    <message>
        <source>Infos</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>QtCommandRunner</name>
    <message>
        <source>Verschieben</source>
        <translation>Move</translation>
    </message>
    <message>
        <source>Kopieren</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Löschen</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Beschreibung lesen</source>
        <translation>Read description</translation>
    </message>
    <message>
        <source>Beschreibung speichern</source>
        <translation>Save description</translation>
    </message>
</context>
<context>
    <name>ProgressBox</name>
    <message>
        <source>Warte auf %1 …</source>
        <translation>Waiting for %1 …</translation>
    </message>
    <message>
        <source>%1 Bytes</source>
        <translation>%1 bytes</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>%1 von %2</source>
        <translation>%1 of %2</translation>
    </message>
    <message>
        <source>, %1/s, noch %2</source>
        <translation>, %1/s, %2 left</translation>
    </message>
    <message>
        <source>Dateien: %1 von %2</source>
        <translation>Files: %1 of %2</translation>
    </message>
    <message>
        <source>Wird abgebrochen ...</source>
        <translation>Cancelling ...</translation>
    </message>
</context>
<context>
    <name>EditBoxes</name>
    <message>
        <source>Frage</source>
        <translation>Question</translation>
    </message>
    <message>
        <source>Sind Sie sich sicher ?</source>
        <translation>Are you sure ?</translation>
    </message>
    <message>
        <source>%1 Dateien in %2 löschen:</source>
        <translation>Delete %1 files in %2:</translation>
    </message>
    <message>
        <source>Klar doch !</source>
        <translation>Yes, sure !</translation>
    </message>
    <message>
        <source>Lieber doch nicht...</source>
        <translation>Better not...</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Neuer Name für %1 in %2:</source>
        <translation>New name for %1 in %2:</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Abbruch</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Beschreibung bearbeiten</source>
        <translation>Edit description</translation>
    </message>
    <message>
        <source>Beschreibung von %1:</source>
        <translation>Description of %1:</translation>
    </message>
    <message>
        <source>Diese Zeichen gibt es in Codepage 850 nicht: %1</source>
        <translation>These characters are not in code page 850: %1</translation>
    </message>
    <message>
        <source>Zeile %1 ist länger als %2 Bytes.</source>
        <translation>Line %1 is longer than %2 bytes.</translation>
    </message>
</context>
<context>
    <name>AreaCheckDialog</name>
    <message>
        <source>Bereich prüfen: %1</source>
        <translation>Check area: %1</translation>
    </message>
    <message>
        <source>Beschreibung neuer Einträge ohne FILE_ID.DIZ:</source>
        <translation>Description of new entries without FILE_ID.DIZ:</translation>
    </message>
    <message>
        <source>Einträge ergänzen</source>
        <translation>Add entries</translation>
    </message>
    <message>
        <source>Trägt jede Datei ohne Eintrag am Ende der FILES.BBS ein</source>
        <translation>Enters every file without an entry at the end of FILES.BBS</translation>
    </message>
    <message>
        <source>Verwaiste entfernen</source>
        <translation>Remove orphans</translation>
    </message>
    <message>
        <source>Entfernt Einträge und Zähler ohne Datei; alles Entfernte bleibt in einer datierten Sicherung</source>
        <translation>Removes entries and counters without a file; everything removed stays in a dated backup</translation>
    </message>
    <message>
        <source>Reste aufräumen</source>
        <translation>Clear up leftovers</translation>
    </message>
    <message>
        <source>Entfernt alte Zwischendateien und stellt eine abgeschnittene Liste aus FILESNEW.* wieder her</source>
        <translation>Removes old temporary files and restores a list cut short from FILESNEW.*</translation>
    </message>
    <message>
        <source>Schließen</source>
        <translation>Close</translation>
    </message>
</context>
</TS>

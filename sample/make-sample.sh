#!/usr/bin/env bash
# Makes the sample file areas and the settings file that points at their copies
# under /tmp/dorventa-sample (run.sh copies them there). The catalogues are code
# page 850 with CR LF line ends; continuation lines begin with 31 spaces and '|'.
# Usage: sample/make-sample.sh   (rewrites sample/areas and sample/KALDURIN.INI)
set -euo pipefail
cd "$(dirname "$0")"

target_root=/tmp/dorventa-sample
prefix="$(printf '%31s|' '')"

rm -rf areas
mkdir -p areas/neu areas/archiv areas/drift

# A FILES.BBS from UTF-8 lines on standard input: "@" at the start of a line
# stands for the continuation prefix.
write_bbs() {
  sed "s/^@/${prefix}/" | iconv -f UTF-8 -t CP850 | sed 's/$/\r/' > "$1"
}

# The 16-byte FILES.RDC record of a name with its counter (little-endian).
rdc_record() {
  local name=$1 count=$2
  printf '%s' "$name"
  head -c $((12 - ${#name})) /dev/zero
  printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((count & 255)) $(((count >> 8) & 255)) \
    $(((count >> 16) & 255)) $(((count >> 24) & 255)))"
}

# Small stand-ins for the files themselves.
make_files() {
  local dir=$1
  shift
  for name in "$@"; do
    printf 'Beispieldatei %s der Dorventa-Beispielbereiche.\r\n' "$name" > "$dir/$name"
  done
}

make_files areas/neu ASTRO12.ZIP BLAUPAUS.ARJ DFUE-TIP.TXT FAXTOOL.LZH GRUSSKRT.ZIP \
  KALENDER.ZIP MODEM33.ZIP PACKER2.ZIP README.1ST SCHACH.ZIP TERMIN.ARJ ZEITUNG.TXT

write_bbs areas/neu/FILES.BBS <<'BBS'
; Neue Dateien - bitte vor dem Verschieben prüfen
ASTRO12.ZIP  Sternkarte für den Nachthimmel, Version 1.2
@Zeigt Planeten, Sterne und Sternbilder für jeden Ort
@und jede Uhrzeit. Mit Druckfunktion.
BLAUPAUS.ARJ Grundrisse zeichnen leicht gemacht
DFUE-TIP.TXT Tipps für die Datenfernübertragung
@Modembefehle, Protokolle und Gebühren im Überblick
FAXTOOL.LZH  Faxe senden und empfangen mit dem Modem
GRUSSKRT.ZIP Grußkarten für alle Anlässe
@Über 200 Motive, auch zum Ausdrucken
KALENDER.ZIP Ewiger Kalender mit Feiertagen
MODEM33.ZIP  Treiber und Init-Strings für 33.600er Modems
PACKER2.ZIP  Packt und entpackt ZIP, ARJ und LZH
@Mit deutscher Oberfläche
@Shareware, Registrierung 30 DM
README.1ST   Bitte zuerst lesen: Regeln des Dateibereichs
SCHACH.ZIP   Schach gegen den Rechner, fünf Spielstärken
TERMIN.ARJ   Terminplaner mit Erinnerungen
BBS
# ZEITUNG.TXT has no entry, TERMIN.ARJ and ZEITUNG.TXT no record, on purpose.

for record in "ASTRO12.ZIP 17" "BLAUPAUS.ARJ 3" "DFUE-TIP.TXT 42" "FAXTOOL.LZH 8" \
  "GRUSSKRT.ZIP 125" "KALENDER.ZIP 0" "MODEM33.ZIP 64" "PACKER2.ZIP 310" \
  "README.1ST 1024" "SCHACH.ZIP 77"; do
  rdc_record $record
done > areas/neu/FILES.RDC

make_files areas/archiv ADRESSEN.ZIP BRIEFE.ARJ DIASHOW.ZIP FONTS1.ZIP HILFE.TXT \
  MAILER.LZH MUSIK.ZIP NOTIZEN.ZIP QWKLESER.ZIP SPIEL2.ZIP UHR.ZIP WETTER.ZIP

write_bbs areas/archiv/FILES.BBS <<'BBS'
ADRESSEN.ZIP Adressverwaltung mit Etikettendruck
BRIEFE.ARJ   Briefvorlagen für Behörden und Vereine
@Kündigungen, Anträge, Einsprüche
DIASHOW.ZIP  Bilder als Diaschau zeigen (GIF, PCX)
FONTS1.ZIP   Schriften für Windows und OS/2, Teil 1
HILFE.TXT    Hilfe zur Mailbox: Befehle und Menüs
MAILER.LZH   Mailer für das Fido-Netz
@Mit Anleitung für die Einrichtung
@Stand: Herbst 1996
MUSIK.ZIP    MOD-Dateien aus dem Süden
NOTIZEN.ZIP  Zettelkasten für Notizen und Ideen
QWKLESER.ZIP Offline-Leser für QWK-Pakete
SPIEL2.ZIP   Geschicklichkeitsspiel, Level 1 bis 30
@Größere Level ab Version 3
UHR.ZIP      Uhr in der Menüzeile, stellt sich per Modem
BBS
# WETTER.ZIP has no entry; NOTIZEN.ZIP, UHR.ZIP and WETTER.ZIP no record.

for record in "ADRESSEN.ZIP 12" "BRIEFE.ARJ 5" "DIASHOW.ZIP 33" "FONTS1.ZIP 250" \
  "HILFE.TXT 901" "MAILER.LZH 48" "MUSIK.ZIP 19" "QWKLESER.ZIP 61" "SPIEL2.ZIP 140"; do
  rdc_record $record
done > areas/archiv/FILES.RDC

# The drifted area: what years of other tools leave behind, one of each thing
# 'dorventa-cli check' finds (and SCHACH.ZIP, the same file as in neu, left
# there with its entry by an interrupted move).
make_files areas/drift DOPPELT.ZIP KURZ.ZIP LANG.TXT MODEMTIP.TXT OHNE.TXT SCHACH.ZIP STEUER.ZIP \
  UTF8.TXT LANGERNAME2024.ZIP
# NEUZUGANG.ZIP: an upload nobody described; its FILE_ID.DIZ gives the description.
python3 - areas/drift/NEUZUGANG.ZIP <<'PY'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in (("NEUZUGANG.EXE", b"MZ" + bytes(64)),
                       ("FILE_ID.DIZ", "Neuzugang 1.0 - Dateien sortieren\r\n"
                        "  nach Datum, Größe und Namen\r\n  Freeware\r\n".encode("cp850"))):
        info = zipfile.ZipInfo(name, date_time=(1996, 11, 2, 20, 15, 0))
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
PY
# KAPUTT.ZIP: an upload cut short; ALT.ARJ: a kind of archive nothing here reads.
head -c 120 areas/drift/NEUZUGANG.ZIP > areas/drift/KAPUTT.ZIP
printf '\x60\xea\x29\x00Altes ARJ-Archiv' > areas/drift/ALT.ARJ
write_bbs areas/drift/FILES.BBS <<'BBS'
; Bereich mit Altlasten - 'dorventa-cli check' zeigt sie
DOPPELT.ZIP  Ein Eintrag zu viel
KURZ.ZIP Beschreibung beginnt zu früh
MODEMTIP.TXT Modem-Tipps aus einem anderen Programm
   > Dieses Programm rückte Fortsetzungen anders ein
   > und sie gehen mit dem Eintrag verloren
SCHACH.ZIP   Schach gegen den Rechner, fünf Spielstärken
WEG.ZIP      Diese Datei gibt es nicht mehr
@und ihre Fortsetzung auch nicht
DOPPELT.ZIP  Derselbe Name noch einmal
LANGERNAME2024.ZIP Langer Name, kann keinen Zähler haben
BBS
{
  printf 'LANG.TXT     %s\r\n' "$(printf 'Sehr lang %.0s' $(seq 1 30))"
  # UTF-8 where code page 850 belongs, a control character, a line with LF only.
  printf 'UTF8.TXT     Gr\xc3\xbc\xc3\x9fe aus dem Editor\r\n'
  printf 'STEUER.ZIP   Mit Steuerzeichen \x1b[1mfett\x1b[0m\r\n'
  printf '; nur LF am Ende\n'
  printf '\x1aRest eines alten Programms hinter dem Textende\r\n'
} >> areas/drift/FILES.BBS
# FILESNEW.BBS: every line of FILES.BBS and one more, as a rewrite cut short leaves it.
{
  head -c "$(($(grep -abo "$(printf '\x1a')" areas/drift/FILES.BBS | cut -d: -f1)))" areas/drift/FILES.BBS
  printf 'OHNE.TXT     Notizen, die der Eintrag verloren hatte\r\n'
  tail -c +"$(($(grep -abo "$(printf '\x1a')" areas/drift/FILES.BBS | cut -d: -f1) + 1))" areas/drift/FILES.BBS
} > areas/drift/FILESNEW.BBS
# A stale temporary file of Dorventa's own.
cp areas/drift/FILES.BBS areas/drift/.dorventa-FILES.BBS.k3Xw9Q

for record in "DOPPELT.ZIP 4" "KURZ.ZIP 9" "WEG.ZIP 31" "DOPPELT.ZIP 2" "MODEMTIP.TXT 7"; do
  rdc_record $record
done > areas/drift/FILES.RDC
printf 'REST' >> areas/drift/FILES.RDC

# KALDURIN.INI: marker 2, LongDesc '|', 31 spaces, the drive bytes, then the
# two start directories as a length byte and 255 bytes each.
path_field() {
  printf "\\x$(printf '%02x' ${#1})%s" "$1"
  head -c $((255 - ${#1})) /dev/zero
}
{
  printf '\x02|\x1f\x00//'
  path_field "$target_root/neu"
  path_field "$target_root/archiv"
} > KALDURIN.INI

#!/usr/bin/env bash
# dorventa-tui end to end: the real program in a tmux session of its own, driven
# by send-keys and read by capture-pane. Each step waits for what the screen
# shows (polling, with a generous limit), never for a fixed time, and compares
# the areas' bytes afterwards: copy, move, delete with its question (no and
# yes), rename, a description edited, the area check with a repair, a stop in
# the progress box while a catalogue is locked, a resize from 120x40 to 80x24,
# and quitting; then the same screen on a terminal without colours (vt100) in
# the C locale.
# Usage: tui_tmux_test.sh DORVENTA-TUI DORVENTA-CLI
set -euo pipefail
tui=$1
cli=$2

command -v tmux >/dev/null || { echo "tmux is not installed (tools/install-deps.sh test)"; exit 1; }

work=$(mktemp -d)
# Each start gets a tmux server of its own, so that none waits for the last to go.
runs=0
socket="dorventa-tui-test-$$-0"
cleanup() {
  local n
  for ((n = 0; n <= runs; n++)); do tmux -L "dorventa-tui-test-$$-$n" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# The program's journal and trash in the scratch folder, never in the home of
# whoever runs the tests.
export XDG_STATE_HOME="$work/state" XDG_DATA_HOME="$work/data"

left="$work/areas/left"
right="$work/areas/right"
mkdir -p "$left/SUB" "$right"
printf 'game data\n' >"$left/GAME.ZIP"
printf 'tool data\n' >"$left/TOOL.ZIP"
printf 'demo data\n' >"$left/DEMO.ZIP"
printf 'new upload\n' >"$left/UPLOAD.ZIP"
printf 'DEMO.ZIP     Eine Demo\r\nGAME.ZIP     Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\nTOOL.ZIP     Werkzeug\r\n' >"$left/FILES.BBS"
# Three records: DEMO.ZIP 1, GAME.ZIP 42, TOOL.ZIP 5.
record() { printf '%s' "$1"; head -c $((12 - ${#1})) /dev/zero; printf "$2"; }
{ record DEMO.ZIP '\x01\x00\x00\x00'; record GAME.ZIP '\x2a\x00\x00\x00'; record TOOL.ZIP '\x05\x00\x00\x00'; } >"$left/FILES.RDC"
printf '' >"$right/FILES.BBS"
settings="$work/KALDURIN.INI"
"$cli" --settings "$settings" config set --longdesc '|' --spaces 31 --dir1 "$left" --dir2 "$right" >/dev/null

status_file="$work/status"
screen() { tmux -L "$socket" capture-pane -p -t tui; }
show() { echo "----- screen: $1"; screen; echo "-----"; }
keys() { tmux -L "$socket" send-keys -t tui "$@"; }
fail() {
  echo "FAIL: $*"
  screen || true
  exit 1
}
# wait_for TEXT: until the screen shows TEXT; 60 seconds at most.
wait_for() {
  local i
  for ((i = 0; i < 600; i++)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed \"$1\""
}
# wait_gone TEXT: until the screen no longer shows TEXT.
wait_gone() {
  local i
  for ((i = 0; i < 600; i++)); do
    screen | grep -qF -- "$1" || return 0
    sleep 0.1
  done
  fail "the screen kept showing \"$1\""
}
# The areas' bytes: one line per file, its path and checksum.
bytes() { (cd "$work/areas" && find . -type f -print0 | sort -z | xargs -0 md5sum); }
same_bytes() { [ "$(bytes)" = "$1" ] || { diff <(echo "$1") <(bytes) || true; fail "$2"; }; }
expect_file() { cmp -s <(printf "$2") "$1" || { od -c "$1" | head; fail "$1 is not as expected"; }; }

start() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  runs=$((runs + 1))
  socket="dorventa-tui-test-$$-$runs"
  rm -f "$status_file"
  tmux -L "$socket" -f /dev/null new-session -d -s tui -x "$1" -y "$2" \
    "env LANG=${4:-C.UTF-8} LC_ALL= TERM=$3 '$tui' --settings '$settings'; echo \$? >'$status_file'; sleep 600"
}
quit() {
  keys F10
  local i
  for ((i = 0; i < 600; i++)); do
    [ -s "$status_file" ] && break
    sleep 0.1
  done
  [ "$(cat "$status_file" 2>/dev/null)" = 0 ] || fail "dorventa-tui did not end with status 0"
}

start 120 40 tmux-256color
wait_for "$left"
wait_for "GAME.ZIP"
# Cursor order in the left pane: .., SUB/, DEMO.ZIP, FILES.BBS, FILES.RDC, GAME.ZIP, TOOL.ZIP, UPLOAD.ZIP
keys Down Down Down Down Down
wait_for "Ein Spiel für zwei"
wait_for "ReqDLCnt: 42"
show "GAME.ZIP under the cursor"

# Copy: F5, at once.
before=$(bytes)
keys F5
wait_for "Datei erfolgreich kopiert !"
cmp -s "$left/GAME.ZIP" "$right/GAME.ZIP" || fail "the copy differs"
expect_file "$right/FILES.BBS" 'GAME.ZIP     Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\n'
[ "$(od -An -tx1 "$right/FILES.RDC" | tr -d ' \n')" = "47414d452e5a49500000000002a000000" ] ||
  [ "$(od -An -tx1 "$right/FILES.RDC" | tr -d ' \n')" = "47414d452e5a4950000000002a000000" ] ||
  fail "the record of GAME.ZIP is not in the right FILES.RDC"
same_left=$(cd "$work/areas" && find ./left -type f -print0 | sort -z | xargs -0 md5sum)
[ "$same_left" = "$(echo "$before" | grep ' ./left/')" ] || fail "the copy changed the left area"

# Move: TOOL.ZIP (cursor one down), F6.
keys Down
wait_for "ReqDLCnt: 5"
keys F6
wait_for "Datei erfolgreich verschoben !"
[ ! -e "$left/TOOL.ZIP" ] && [ -e "$right/TOOL.ZIP" ] || fail "TOOL.ZIP did not move"
expect_file "$left/FILES.BBS" 'DEMO.ZIP     Eine Demo\r\nGAME.ZIP     Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\n'
grep -q 'TOOL.ZIP     Werkzeug' "$right/FILES.BBS" || fail "the entry of TOOL.ZIP did not move"

# Delete, declined: F8, the question names the file, n.
keys Home Down Down
wait_for "ReqDLCnt: 1"
before=$(bytes)
keys F8
wait_for "Sind Sie sich sicher ?"
wait_for "Datei löschen: DEMO.ZIP in $left"
show "the question before a delete"
keys n
wait_gone "Sind Sie sich sicher ?"
same_bytes "$before" "a declined delete changed the areas"

# Delete, confirmed: F8, j (the cursor stayed on DEMO.ZIP).
keys Down Up
wait_for "Eine Demo"
keys F8
wait_for "Sind Sie sich sicher ?"
keys j
wait_for "Datei gelöscht und aus FILES.BBS/FILES.RDC ausgetragen"
[ ! -e "$left/DEMO.ZIP" ] || fail "DEMO.ZIP was not deleted"
expect_file "$left/FILES.BBS" 'GAME.ZIP     Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\n'

# Rename GAME.ZIP to SPIEL.ZIP: F2, the entry.
keys Home
keys /
keys G
wait_for "Ein Spiel für zwei"
keys Enter
keys F2
wait_for "Neuer Name für GAME.ZIP"
keys BSpace BSpace BSpace BSpace BSpace BSpace BSpace BSpace
keys -l SPIEL.ZIP
keys Enter
wait_for "Datei erfolgreich umbenannt !"
[ -e "$left/SPIEL.ZIP" ] && [ ! -e "$left/GAME.ZIP" ] || fail "GAME.ZIP was not renamed"
expect_file "$left/FILES.BBS" 'SPIEL.ZIP    Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\n'

# The description: F4, a line added, F2 saves.
keys F4
wait_for "Beschreibung von SPIEL.ZIP:"
show "the description editor"
keys Down End Enter
keys -l "Dritte Zeile: Grüße"
keys F2
wait_for "Beschreibung erfolgreich gespeichert !"
expect_file "$left/FILES.BBS" 'SPIEL.ZIP    Ein Spiel f\x81r zwei\r\n                               |zweite Zeile\r\n                               |Dritte Zeile: Gr\x81\xe1e\r\n'

# The area check: UPLOAD.ZIP has no entry; "1" adds one after two questions.
keys F9
wait_for "UPLOAD.ZIP"
show "the area check"
keys 1
wait_for "FILE_ID.DIZ"
keys -l "Neu hochgeladen"
keys Enter
wait_for "[ OK ]  [ Abbruch ]"
keys j
wait_for "erledigt: Eintrag für UPLOAD.ZIP"
keys Escape
wait_gone "Bereich prüfen"
grep -q 'UPLOAD.ZIP   Neu hochgeladen' "$left/FILES.BBS" || fail "the check added no entry"

# A stop in the progress box: the right FILES.BBS is locked by another
# program (this script, on a descriptor of its own, as a board locks it), so
# the copy of UPLOAD.ZIP waits and says so; Esc calls it off.
exec 9<>"$right/FILES.BBS"
flock 9
keys End
wait_for "ReqDLCnt: n/f"
before=$(bytes)
keys F5
wait_for "Warte auf FILES.BBS …"
show "the progress box waiting for a locked catalogue"
keys Escape
wait_for "Abgebrochen, nichts verändert !"
same_bytes "$before" "a stopped copy changed the areas"
flock -u 9
exec 9>&-

# The resize: 120x40 to 80x24; every line within 80 columns, the key bar whole.
tmux -L "$socket" resize-window -t tui -x 80 -y 24
wait_for "F2Umbenennen F4Beschreibung F5Kopieren F6Verschieben F8Löschen F9Prüfen F10Ende"
show "80x24 after the resize"
[ "$(screen | wc -l)" -eq 24 ] || fail "the screen is not 24 lines high"
screen | while IFS= read -r line; do
  [ "${#line}" -le 80 ] || fail "a line is wider than 80 columns: $line"
done
keys Home
wait_for "$left"
before=$(bytes)
quit
same_bytes "$before" "quitting changed the areas"

# Without colours and without UTF-8: the same screen in plain attributes, the
# terminal's own line characters, and "?" for what the character set lacks.
start 80 24 vt100 C
wait_for "F10Ende"
wait_for "SPIEL.ZIP"
keys Down Down Down Down
wait_for "Ein Spiel f?r zwei"
wait_for "F8L?schen"
show "80x24 on a vt100 in the C locale"
# Alt-F1: the left pane on a mounted volume, the list of the window's drive box;
# "/" is always its first.
keys M-F1
wait_for "Laufwerk w?hlen"
keys Up Up Up Up Up Up Up Up Up Up Up Up Enter  # a vt100 has no Home key
for ((i = 0; i < 600; i++)); do
  screen | head -1 | grep -qE '^/ +[x|]' && break
  sleep 0.1
done
screen | head -1 | grep -qE '^/ +[x|]' || fail "Alt-F1 did not put the left pane on /"
keys q
for ((i = 0; i < 600; i++)); do
  [ -s "$status_file" ] && break
  sleep 0.1
done
[ "$(cat "$status_file")" = 0 ] || fail "q did not end dorventa-tui with status 0"
same_bytes "$before" "the vt100 run changed the areas"
echo "dorventa-tui end to end: all steps passed"

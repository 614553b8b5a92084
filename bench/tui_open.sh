#!/usr/bin/env bash
# dorventa-tui on a pane of 100,000 files, with a warm page cache:
#
#   the first screen (dorventa-tui-first-screen)   ls -f of the directory     <= 1.2
#   stat calls while the pane opens (strace)       the files                  < 100
#   a page down the whole pane, the screen drawn   per key                    <= 5 ms
#
# Usage: bench/tui_open.sh      (RUNS=n timed runs, default 30; FILES=n files, default 100000)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${DORVENTA_BENCH_BUILD:-$repo/build/compare}
runs=${RUNS:-30}
files=${FILES:-100000}
for tool in hyperfine strace; do
  command -v "$tool" >/dev/null || { echo "tui_open.sh: needs $tool (apt-get install $tool)" >&2; exit 2; }
done

cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVENTA_BUILD_GUI=OFF \
  -DDORVENTA_BUILD_TESTS=OFF -DDORVENTA_BUILD_BENCHMARKS=ON >/dev/null
ninja -C "$build" dorventa-cli dorventa-tui-first-screen >/dev/null
first="$build/bench/dorventa-tui-first-screen"

work=$(mktemp -d "${TMPDIR:-/tmp}/dorventa-tui-open.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" "$work/small"
(cd "$work/files" && seq -f 'F%06g.ZIP' 1 "$files" | xargs touch)
settings="$work/KALDURIN.INI"
"$build/src/dorventa-cli" --settings "$settings" config set --longdesc '|' --spaces 31 \
  --dir1 "$work/files" --dir2 "$work/small" >/dev/null

hyperfine -N --style basic --warmup 5 --runs "$runs" --export-json "$work/open.json" \
  -n ls "ls -f $work/files" -n dorventa-tui "$first $settings $work/files $work/small" >/dev/null
median() {
  python3 -c "import json,sys; r={x['command']: x['median'] for x in json.load(open(sys.argv[1]))['results']}; print(r[sys.argv[2]])" \
    "$work/open.json" "$1"
}
d=$(median dorventa-tui)
s=$(median ls)
ratio=$(awk -v d="$d" -v s="$s" 'BEGIN { printf "%.2f", d / s }')
failed=0
verdict() { if awk -v v="$1" -v t="$2" 'BEGIN { exit !(v <= t) }'; then echo ok; else failed=1; echo MISSED; fi; }
printf '%-44s %9.1f ms %9.1f ms %6s %8s  %s\n' "first screen, $files files / ls -f" \
  "$(awk -v x="$d" 'BEGIN { print x * 1000 }')" "$(awk -v x="$s" 'BEGIN { print x * 1000 }')" \
  "$ratio" "<= 1.2" "$(verdict "$ratio" 1.2)"

stats=$(strace -f -qq -c -e trace=stat,lstat,newfstatat,statx,fstatat64 \
  "$first" "$settings" "$work/files" "$work/small" 2>&1 >/dev/null |
  awk '$NF ~ /stat/ { n += $4 } END { print n + 0 }')
printf '%-44s %9s calls %23s  %s\n' "stat calls while the pane opens" "$stats" "< 100" \
  "$(verdict "$stats" 99)"

per_key=$("$first" --scroll "$settings" "$work/files" "$work/small")
printf '%-44s %9.1f us %23s  %s\n' "page down through the pane, per key" "$per_key" "<= 5000 us" \
  "$(verdict "$per_key" 5000)"
exit $failed

#!/usr/bin/env bash
# Times dorventa-cli against the standard tools on large catalogues, in one run:
#
#   show of a name near the end of a 100 MB FILES.BBS      grep -a -i -c '^NAME '     <= 1.2
#   delete of one entry (FILES.BBS only)                   sed -i, then sync          <= 1.0
#   show of the counter in a 4,000,000-record FILES.RDC    dd bs=1M of the list       <= 1.3
#   copy of a 1 GiB file                                   cp                         <= 1.1
#   copy of a 1 GiB file, 900 MiB of it holes              cp --sparse=always         <= 1.1
#     (and the copy takes no more blocks than cp's)
#   copy of a 1 GiB file, progress line on a terminal      cp, both under script -qec <= 1.1
#   move of one file with its entry                        mv, sed -i, sync           <= 1.0
#   check of an area: 100,000 files, 100 MB FILES.BBS      grep -c '' + ls -f | wc -l <= 1.2
#
# The page cache is warm: every read command has warm-up runs, and every command
# that changes its input gets a fresh copy from --prepare, written and flushed
# before the timing starts, for both sides alike. The flushes to disk of delete,
# move and copy are part of their time; their share is measured once more with
# the flushes turned into no-ops (an LD_PRELOAD shim built here, for measuring
# only), and strace shows where one copy spends its time.
#
# Then the area rows: show, copy, move and delete in an area of 100,000 files
# against the same command in an area of 10 files, with the same 10 MB FILES.BBS
# and FILES.RDC (a command's cost must not grow with the directory), and the
# window started offscreen on a pane of 100,000 files against one of 10, with
# the number of stat calls it makes (strace).
#
# Then the batch rows: a move of 500 files (each with an entry and a record) in
# one command, against 500 single commands (<= 0.05) and against mv of the files
# plus one pass over each source list (<= 1.5); 10 MB FILES.BBS; and a move of
# 10,000 files in one command against mv of them, one sed pass over FILES.BBS
# and one pass over FILES.RDC (<= 1.0).
#
# Then where users wait: show on an area of one file against grep of its line,
# in wall time and in processor time (<= 1.2 each); the window offscreen on two
# panes of 100,000 files against ls -f of both directories (<= 2.0), and on a
# pane of 1,000,000 files: filled within 2 s, its memory grown by at most
# 100 MB, End, Home, PgDn and type-ahead each within 50 ms
# (bench/window_pane.cpp). And check of a 10,000,000-record FILES.RDC of one
# name against dd bs=1M of it (<= 2.0), the peak resident size of check and of
# check --repair --all on it under 100 MB and within 1 MB of the same on
# 1,000,000 records.
#
# Then the lock rows: a move of one file with its entry and record, 10 MB
# FILES.BBS, with the catalogue locks against the same move without them (an
# LD_PRELOAD shim, built here for measuring only, makes every file system answer
# as FUSE, where no lock is kept; <= 2 % more), and the locks of the move's four
# lists alone, timed in process by Google Benchmark, against the whole move
# (<= 2 %); and how soon a describe waiting for FILES.BBS goes on once a board
# lets go (this script holds the lock as a board, until the command says
# "Warte auf"): the time from the release until it exits, less the time of the
# same command with no lock held (<= 50 ms).
#
# Then the memory check: the peak resident size of show and delete on a 1 GB list
# holding one 100 MB line must stay within 1 MB of the same command on a 1 MB list;
# and that of check of the 100,000-file area with its 100 MB list within 1 MB of
# the same area with a 10 MB list (it may grow with the files, not with the list).
#
# Prints one table with both medians and the ratio, and exits 1 when a ratio
# misses its target or the memory check fails.
#
# Usage: bench/compare.sh            (RUNS=n sets the timed runs per command, default 10;
#                                     ONLY=area runs only the area rows, ONLY=batch only the rows
#                                     of many files, ONLY=copy only the copy rows, ONLY=catalogues
#                                     the catalogue and copy rows, ONLY=locks the lock rows,
#                                     ONLY=startup the start-up rows, ONLY=window the window's
#                                     big panes, ONLY=counter the FILES.RDC show row, ONLY=check
#                                     the check row and the rows of a FILES.RDC of one name)
# The data (about 5 GB at the peak) goes to a temporary folder in $TMPDIR or /tmp,
# removed at the end. Installs hyperfine, GNU time, gcc and strace when they are
# missing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(dirname "$here")
build=${DORVENTA_BENCH_BUILD:-$repo/build/compare}
runs=${RUNS:-10}
only=${ONLY:-all}
jobs=$(($(nproc) < 2 ? $(nproc) : 2))

# --- tools -------------------------------------------------------------------

need_packages=()
command -v hyperfine >/dev/null || need_packages+=(hyperfine)
[ -x /usr/bin/time ] || need_packages+=(time)
command -v gcc >/dev/null || need_packages+=(gcc)
command -v strace >/dev/null || need_packages+=(strace)
for p in cmake ninja-build g++ libbenchmark-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need_packages+=("$p")
done
if [ ${#need_packages[@]} -gt 0 ]; then
  echo "Installing missing packages: ${need_packages[*]}"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${need_packages[@]}"
fi

echo "Building dorventa-cli (Release) in $build"
# Quiet when it works; the compiler's words when it does not.
quietly() {
  local log
  log=$(mktemp)
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "compare.sh: the build failed: $*" >&2
    exit 1
  fi
  rm -f "$log"
}
# DORVENTA_BENCH_CMAKE_ARGS: more options for that build, e.g.
# -DDORVENTA_STATIC_CXX_RUNTIME=OFF (the start-up rows with the C++ runtime of the system).
# shellcheck disable=SC2086
quietly cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDORVENTA_BUILD_GUI=ON \
  -DDORVENTA_BUILD_TESTS=OFF -DDORVENTA_BUILD_BENCHMARKS=ON ${DORVENTA_BENCH_CMAKE_ARGS:-}
if [ "$only" = copy ]; then
  quietly ninja -C "$build" -j "$jobs" dorventa-cli
elif [ "$only" = locks ]; then
  quietly ninja -C "$build" -j "$jobs" dorventa-cli dorventa-bench-data lock_benchmarks dorventa-lock-wake
elif [ "$only" = startup ] || [ "$only" = counter ] || [ "$only" = check ] || [ "$only" = batch ]; then
  quietly ninja -C "$build" -j "$jobs" dorventa-cli dorventa-bench-data
elif [ "$only" = window ]; then
  quietly ninja -C "$build" -j "$jobs" dorventa-cli dorventa-window-pane
else
  quietly ninja -C "$build" -j "$jobs" dorventa-cli dorventa-bench-data dorventa-window-start lock_benchmarks \
    dorventa-lock-wake dorventa-window-pane
fi
cli="$build/src/dorventa-cli"
gen="$build/bench/dorventa-bench-data"

work=$(mktemp -d "${TMPDIR:-/tmp}/dorventa-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
free_kb=$(df -Pk "$work" | awk 'NR == 2 { print $4 }')
if { [ "$only" = all ] || [ "$only" = catalogues ] || [ "$only" = copy ]; } && [ "$free_kb" -lt $((6 * 1024 * 1024)) ]; then
  echo "compare.sh: needs 6 GB free in $work" >&2
  exit 2
fi
fs_type=$(findmnt -n -o FSTYPE -T "$work" 2>/dev/null || stat -f -c %T "$work")

gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/no_flush.so" "$here/no_flush.c"
no_flush="env LD_PRELOAD=$work/no_flush.so"
gcc -O2 -Wall -Wextra -Werror -shared -fPIC -o "$work/no_locks.so" "$here/no_locks.c" -ldl
no_locks="env LD_PRELOAD=$work/no_locks.so"

settings="$work/KALDURIN.INI"
"$cli" --settings "$settings" config set --longdesc '|' --spaces 31 --dir1 "$work" --dir2 "$work" >/dev/null
dv="$cli --settings $settings"
# For the looks at what a command reported: its texts in English, whatever the
# environment says.
dv_en="env LC_ALL=en_US.UTF-8 $dv"

# --- timing ------------------------------------------------------------------

rows=()
failed=0

# median NAME CSV: the median of the named command, in seconds.
median() { awk -F, -v n="$1" '$1 == n { print $4 }' "$2"; }

# add_row LABEL TARGET CSV
add_row() {
  local label=$1 target=$2 csv=$3 d s ratio verdict
  d=$(median dorventa "$csv")
  s=$(median standard "$csv")
  ratio=$(awk -v d="$d" -v s="$s" 'BEGIN { printf "%.2f", d / s }')
  if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  rows+=("$(printf '%-46s %11.1f ms %11.1f ms %7s %8s  %s' "$label" \
    "$(awk -v x="$d" 'BEGIN { print x * 1000 }')" "$(awk -v x="$s" 'BEGIN { print x * 1000 }')" \
    "$ratio" "<= $target" "$verdict")")
}

flush_rows=()
# add_flush_row LABEL CSV: dorventa with and without its flushes.
add_flush_row() {
  local d n
  d=$(median dorventa "$2")
  n=$(median no-flush "$2")
  flush_rows+=("$(awk -v l="$1" -v d="$d" -v n="$n" 'BEGIN {
    printf "%-46s %11.1f ms %11.1f ms %6.0f %%", l, d * 1000, n * 1000, (d - n) / d * 100 }')")
}

# Commands that are one program run without a shell (-N), both sides alike; the
# pairs with a shell pipeline on the standard side run both sides through the
# shell, whose start hyperfine takes off again.
hf() { hyperfine --style basic "$@" >/dev/null; }

# hf_rounds CSV ROUNDS ARGS...: runs hyperfine ROUNDS times and keeps, for each
# command, the median of the rounds' medians: a burst of load from elsewhere
# then moves one round, not the result. For the short commands.
hf_rounds() {
  local csv=$1 rounds=$2 r
  shift 2
  for ((r = 1; r <= rounds; r++)); do hf "$@" --export-csv "$csv.$r"; done
  # name,,,median of the medians,median of the processor times (user + system)
  awk -F, 'function mid(list,   k, v, i, j, t) { k = split(substr(list, 2), v, " ")
      for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return v[int((k + 1) / 2)] }
    FNR > 1 { m[$1] = m[$1] " " $4; c[$1] = c[$1] " " ($5 + $6) }
    END { for (n in m) printf "%s,,,%s,%s\n", n, mid(m[n]), mid(c[n]) }' "$csv".* >"$csv"
}

check_same() {
  if ! cmp -s "$1" "$2"; then
    echo "compare.sh: $1 is not as expected ($2)" >&2
    exit 2
  fi
}


# --- area rows -----------------------------------------------------------------

area_rows=()
# add_area_row LABEL TARGET CSV: the big area ("big") against the small ("small").
add_area_row() {
  local label=$1 target=$2 csv=$3 b s ratio verdict
  b=$(median big "$csv")
  s=$(median small "$csv")
  ratio=$(awk -v b="$b" -v s="$s" 'BEGIN { printf "%.2f", b / s }')
  if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  area_rows+=("$(printf '%-46s %11.1f ms %11.1f ms %7s %8s  %s' "$label" \
    "$(awk -v x="$b" 'BEGIN { print x * 1000 }')" "$(awk -v x="$s" 'BEGIN { print x * 1000 }')" \
    "$ratio" "<= $target" "$verdict")")
}

# --- copy rows -------------------------------------------------------------------

# The copy of a file with holes, and the plain copy with the progress line drawn.
# ONLY=copy runs only these; otherwise they come before
# the catalogue rows.
copy_rows() {
  local c="$work/copies" runs_here=$((runs < 5 ? runs : 5))
  mkdir -p "$c/src" "$c/dv" "$c/cp"
  # 1 GiB with four data segments of 31 MiB each: 900 MiB of holes.
  local i
  for i in 0 1 2 3; do
    dd if=/dev/urandom of="$c/src/SPARSE.IMG" bs=1M count=31 seek=$((i * 256)) conv=notrunc status=none
  done
  truncate -s 1G "$c/src/SPARSE.IMG"
  head -c 1G /dev/urandom >"$c/src/BIG.DAT"
  sync

  echo "copy of a 1 GiB file with 900 MiB of holes ($fs_type)"
  local prep_dv="rm -f $c/dv/SPARSE.IMG && sync $c/dv"
  local prep_cp="rm -f $c/cp/SPARSE.IMG && sync $c/cp"
  hf -N --warmup 1 --runs "$runs_here" --export-csv "$work/sparse.csv" \
    -p "sh -c '$prep_dv'" -n dorventa "$dv copy SPARSE.IMG $c/src $c/dv" \
    -p "sh -c '$prep_cp'" -n standard "cp --sparse=always $c/src/SPARSE.IMG $c/cp/"
  check_same "$c/dv/SPARSE.IMG" "$c/src/SPARSE.IMG"
  check_same "$c/cp/SPARSE.IMG" "$c/src/SPARSE.IMG"
  add_row "copy, 1 GiB file, 900 MiB holes ($fs_type)" 1.1 "$work/sparse.csv"
  sync
  local dv_kib cp_kib src_kib verdict
  dv_kib=$(du -k "$c/dv/SPARSE.IMG" | cut -f1)
  cp_kib=$(du -k "$c/cp/SPARSE.IMG" | cut -f1)
  src_kib=$(du -k "$c/src/SPARSE.IMG" | cut -f1)
  if [ "$dv_kib" -le "$cp_kib" ]; then verdict=ok; else verdict=MISSED; failed=1; fi
  copy_extra_rows+=("$(printf 'allocated: source %s KiB, dorventa copy %s KiB, cp --sparse=always %s KiB  %s' \
    "$src_kib" "$dv_kib" "$cp_kib" "$verdict")")

  echo "copy of a 1 GiB file with the progress line on a terminal ($fs_type)"
  # script(1) gives both sides a terminal; the line must really be drawn.
  local tty_line
  tty_line=$(script -qec "$dv_en copy BIG.DAT $c/src $c/dv" /dev/null | tr '\r' '\n' | grep -c ' left' || true)
  if [ "$tty_line" -ge 1 ]; then verdict=ok; else verdict=MISSED; failed=1; fi
  copy_extra_rows+=("progress line drawn under script: $tty_line times  $verdict")
  prep_dv="rm -f $c/dv/BIG.DAT && sync $c/dv"
  prep_cp="rm -f $c/cp/BIG.DAT && sync $c/cp"
  hf --warmup 1 --runs "$runs_here" --export-csv "$work/tty-copy.csv" \
    -p "$prep_dv" -n dorventa "script -qec '$dv copy BIG.DAT $c/src $c/dv' /dev/null" \
    -p "$prep_cp" -n standard "script -qec 'cp $c/src/BIG.DAT $c/cp/' /dev/null"
  check_same "$c/dv/BIG.DAT" "$c/src/BIG.DAT"
  add_row "copy, 1 GiB file, progress line ($fs_type)" 1.1 "$work/tty-copy.csv"
  rm -rf "$c"
}
copy_extra_rows=()
if [ "$only" = copy ] || [ "$only" = all ] || [ "$only" = catalogues ]; then
  command -v script >/dev/null || { echo "compare.sh: needs script (bsdutils)" >&2; exit 2; }
  copy_rows
fi

if [ "$only" = copy ]; then
  echo
  echo "copies (medians of up to 5 runs)"
  printf '%-46s %14s %14s %7s %8s\n' "row" "dorventa" "standard" "ratio" "target"
  for r in "${rows[@]}"; do echo "$r"; done
  for r in "${copy_extra_rows[@]}"; do echo "$r"; done
  echo
  [ "$failed" -ne 0 ] && { echo "compare.sh: a target was missed"; exit 1; }
  echo "compare.sh: every target holds"
  exit 0
fi

if [ "$only" = all ] || [ "$only" = area ]; then
  echo "area rows: 100,000 files against 10, with a 10 MB FILES.BBS and FILES.RDC"
  a="$work/area"
  mkdir -p "$a/master"
  aname=$("$gen" bbs "$a/master/FILES.BBS" 70000 10000000)
  "$gen" rdc "$a/master/FILES.RDC" 200000 >/dev/null
  # The generated records carry the entries' names: the file's record is among
  # them, once (a second one would make copy and move refuse the file).
  head -c 64K /dev/urandom >"$a/master/file"
  for size in big small; do
    count=99999
    [ "$size" = small ] && count=9
    for side in src dst; do
      d="$a/$size-$side"
      mkdir -p "$d"
      (cd "$d" && seq -f "other-$side-%06g.dat" 1 "$count" | xargs touch)
      cp "$a/master/FILES.BBS" "$a/master/FILES.RDC" "$d/"
    done
    cp "$a/master/file" "$a/$size-src/$aname"
  done
  sync
  # restore SIZE: both areas of SIZE as they were before a command.
  restore() {
    echo "cp $a/master/FILES.BBS $a/master/FILES.RDC $a/$1-src/ && cp $a/master/FILES.BBS $a/master/FILES.RDC $a/$1-dst/ && cp $a/master/file $a/$1-src/$aname && rm -f $a/$1-dst/$aname && sync $a/$1-src $a/$1-dst"
  }
  grep -q "ReqDLCnt: [0-9]" <($dv show "$a/big-src" "$aname") || { echo "compare.sh: $aname has no record" >&2; exit 2; }

  hf_rounds "$work/area-show.csv" 3 -N --warmup 3 --runs "$runs" \
    -n big "$dv show $a/big-src $aname" \
    -n small "$dv show $a/small-src $aname"
  add_area_row "show" 1.2 "$work/area-show.csv"
  for command in copy move; do
    hf --warmup 1 --runs "$runs" --export-csv "$work/area-$command.csv" \
      -p "$(restore big)" -n big "$dv $command $aname $a/big-src $a/big-dst" \
      -p "$(restore small)" -n small "$dv $command $aname $a/small-src $a/small-dst"
    add_area_row "$command" 1.5 "$work/area-$command.csv"
  done
  hf --warmup 1 --runs "$runs" --export-csv "$work/area-delete.csv" \
    -p "$(restore big)" -n big "$dv delete $a/big-src $aname --yes" \
    -p "$(restore small)" -n small "$dv delete $a/small-src $aname --yes"
  add_area_row "delete" 1.5 "$work/area-delete.csv"

  # The window on a pane of the big area against one of the small.
  ws="$build/bench/dorventa-window-start"
  for size in big small; do
    "$cli" --settings "$a/$size.ini" config set --longdesc '|' --spaces 31 \
      --dir1 "$a/$size-src" --dir2 "$a/$size-dst" >/dev/null
  done
  # The program prints the milliseconds until the window is shown and until
  # both panes' lists are filled (read on the side); the row compares the first.
  for size in big small; do
    env QT_QPA_PLATFORM=offscreen "$ws" "$a/$size.ini" >/dev/null  # warm-up
    for ((r = 1; r <= 3 * runs; r++)); do
      env QT_QPA_PLATFORM=offscreen "$ws" "$a/$size.ini"
    done >"$work/window-$size.txt"
  done
  awk -v b="$work/window-big.txt" -v s="$work/window-small.txt" 'function med(f, col,   n, v, i, j, t, line) {
      n = 0; while ((getline line < f) > 0) { split(line, x, " "); v[++n] = x[col] }
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      close(f); return v[int((n + 1) / 2)] / 1000 }
    BEGIN { printf "big,,,%s\nsmall,,,%s\n", med(b, 1), med(s, 1)
            printf "big,,,%s\nsmall,,,%s\n", med(b, 2), med(s, 2) > "/dev/stderr" }' \
    >"$work/area-window.csv" 2>"$work/area-window-filled.csv"
  add_area_row "window start until shown, offscreen" 1.5 "$work/area-window.csv"
  filled=$(awk -F, '{ printf "%s %.1f ms", $1, $4 * 1000; if (NR == 1) printf ", " }' "$work/area-window-filled.csv")
  area_rows+=("window start until both lists are filled: $filled (not a target)")
  window_stats=$(QT_QPA_PLATFORM=offscreen strace -f -c -e trace=stat,lstat,newfstatat,statx \
    "$ws" "$a/big.ini" 2>&1 >/dev/null | awk '$NF ~ /^(stat|lstat|newfstatat|statx)$/ { n += $4 } END { print n + 0 }')
  if [ "$window_stats" -ge 10000 ]; then
    area_rows+=("window start: $window_stats stat calls on 2 x 100,000 files  MISSED (a stat per file)")
    failed=1
  else
    area_rows+=("window start: $window_stats stat calls on 2 x 100,000 files  ok (no stat per file)")
  fi
  rm -rf "$a"
fi

# --- where users wait: start-up and the window on big panes ------------------------

goal_rows=()
# add_goal_row LABEL DORVENTA STANDARD TARGET: the ratio of two times in seconds.
add_goal_row() {
  local ratio verdict
  ratio=$(awk -v d="$2" -v s="$3" 'BEGIN { printf "%.2f", d / s }')
  if awk -v r="$ratio" -v t="$4" 'BEGIN { exit !(r <= t) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  goal_rows+=("$(printf '%-52s %11.2f ms %11.2f ms %7s %10s  %s' "$1" \
    "$(awk -v x="$2" 'BEGIN { print x * 1000 }')" "$(awk -v x="$3" 'BEGIN { print x * 1000 }')" \
    "$ratio" "<= $4" "$verdict")")
}
# add_limit_row LABEL VALUE UNIT LIMIT: a value that must stay at or under LIMIT.
add_limit_row() {
  local verdict
  if awk -v v="$2" -v l="$4" 'BEGIN { exit !(v <= l) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  goal_rows+=("$(printf '%-52s %14s %14s %7s %10s  %s' "$1" "$2 $3" "" "" "<= $4 $3" "$verdict")")
}

if [ "$only" = all ] || [ "$only" = startup ]; then
  echo "start-up: show on an area of one file against grep of its line"
  st="$work/startup"
  mkdir -p "$st"
  printf 'ONE.ZIP      the one file\r\n' >"$st/FILES.BBS"
  : >"$st/ONE.ZIP"
  grep -q "the one file" <($dv show "$st" ONE.ZIP) || { echo "compare.sh: show does not find ONE.ZIP" >&2; exit 2; }
  hf_rounds "$work/startup.csv" 3 -N --warmup 20 --runs $((runs * 10)) \
    -n dorventa "$dv show $st ONE.ZIP" \
    -n standard "grep -a -i -c ^ONE\.ZIP $st/FILES.BBS"
  add_goal_row "start-up: show, one file / grep, wall" "$(median dorventa "$work/startup.csv")" \
    "$(median standard "$work/startup.csv")" 1.2
  add_goal_row "start-up: show, one file / grep, processor" \
    "$(awk -F, '$1 == "dorventa" { print $5 }' "$work/startup.csv")" \
    "$(awk -F, '$1 == "standard" { print $5 }' "$work/startup.csv")" 1.2
  rm -rf "$st"
fi

if [ "$only" = all ] || [ "$only" = window ]; then
  echo "window rows: two panes of 100,000 files, a pane of 1,000,000 (offscreen)"
  w="$work/window"
  mkdir -p "$w/a" "$w/b" "$w/big" "$w/small"
  (cd "$w/a" && seq -f "upper-%06g.dat" 1 100000 | xargs touch)
  (cd "$w/b" && seq -f "lower-%06g.dat" 1 100000 | xargs touch)
  (cd "$w/big" && seq -f "many-%07.0f.dat" 1 1000000 | xargs touch)
  (cd "$w/small" && seq -f "few-%02g.dat" 1 10 | xargs touch)
  wp="$build/bench/dorventa-window-pane"
  "$cli" --settings "$w/two.ini" config set --longdesc '|' --spaces 31 --dir1 "$w/a" --dir2 "$w/b" >/dev/null
  "$cli" --settings "$w/big.ini" config set --longdesc '|' --spaces 31 --dir1 "$w/big" --dir2 "$w/small" >/dev/null
  # window_runs SETTINGS OUT: the program's lines, one a run, after a warm-up.
  window_runs() {
    env QT_QPA_PLATFORM=offscreen "$wp" "$1" >/dev/null
    for ((r = 1; r <= $3; r++)); do env QT_QPA_PLATFORM=offscreen "$wp" "$1"; done >"$2"
  }
  # column_median FILE COLUMN
  column_median() {
    awk -v c="$2" '{ v[NR] = $c } END { for (i = 1; i <= NR; i++) for (j = i + 1; j <= NR; j++)
      if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }; print v[int((NR + 1) / 2)] }' "$1"
  }
  window_runs "$w/two.ini" "$work/window-two.txt" "$runs"
  hf -N --warmup 3 --runs "$((runs * 3))" --export-csv "$work/window-ls.csv" -n standard "ls -f $w/a $w/b"
  add_goal_row "window: two panes of 100,000 files / ls -f of both" \
    "$(awk -v x="$(column_median "$work/window-two.txt" 1)" 'BEGIN { print x / 1000 }')" \
    "$(median standard "$work/window-ls.csv")" 2.0
  big_runs=$((runs < 5 ? runs : 5))
  window_runs "$w/big.ini" "$work/window-big.txt" "$big_runs"
  add_limit_row "window: a pane of 1,000,000 files filled" "$(column_median "$work/window-big.txt" 1)" ms 2000
  # The memory the pane takes: against the same window on two panes of 10 files.
  "$cli" --settings "$w/small.ini" config set --longdesc '|' --spaces 31 --dir1 "$w/small" --dir2 "$w/small" >/dev/null
  window_runs "$w/small.ini" "$work/window-small.txt" "$big_runs"
  add_limit_row "window: memory growth for it (against 10 files)" \
    "$(awk -v b="$(column_median "$work/window-big.txt" 2)" -v s="$(column_median "$work/window-small.txt" 2)" \
      'BEGIN { printf "%.1f", (b - s) / 1024 }')" MB 100
  add_limit_row "window: End in it" "$(column_median "$work/window-big.txt" 3)" ms 50
  add_limit_row "window: Home in it" "$(column_median "$work/window-big.txt" 4)" ms 50
  add_limit_row "window: PgDn in it" "$(column_median "$work/window-big.txt" 5)" ms 50
  add_limit_row "window: type-ahead in it (longest key)" "$(column_median "$work/window-big.txt" 6)" ms 50
  rm -rf "$w"
fi

# --- catalogue locks ----------------------------------------------------------------

lock_rows=()
# add_lock_row LABEL WITH_S WITHOUT_S TARGET: what the locks add to the command,
# as a share of it without them.
add_lock_row() {
  local share verdict
  share=$(awk -v w="$2" -v n="$3" 'BEGIN { printf "%.1f", (w - n) / n * 100 }')
  if awk -v s="$share" -v t="$4" 'BEGIN { exit !(s <= t) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  lock_rows+=("$(printf '%-52s %11.3f ms %11.3f ms %7s %% %6s  %s' "$1" \
    "$(awk -v x="$2" 'BEGIN { print x * 1000 }')" "$(awk -v x="$3" 'BEGIN { print x * 1000 }')" \
    "$share" "<= $4 %" "$verdict")")
}

if [ "$only" = all ] || [ "$only" = locks ]; then
  echo "lock rows: a move's catalogue locks in an area with a 10 MB FILES.BBS, and a waiting command"
  l="$work/locks"
  mkdir -p "$l/master"
  lname=$("$gen" bbs "$l/master/FILES.BBS" 70000 10000000)
  # The generated records carry the entries' names: the file's record is among them.
  "$gen" rdc "$l/master/FILES.RDC" 200000 >/dev/null
  "$gen" bbs "$l/master/TARGET.BBS" 2000 300000 >/dev/null
  "$gen" rdc "$l/master/TARGET.RDC" 2000 >/dev/null
  head -c 1M /dev/urandom >"$l/master/moved"
  # restore_locks SIDE: the source area with the file, the target without it.
  restore_locks() {
    echo "rm -rf $l/$1-from $l/$1-to && mkdir $l/$1-from $l/$1-to && cp $l/master/FILES.BBS $l/master/FILES.RDC $l/$1-from/ && cp $l/master/moved $l/$1-from/$lname && cp $l/master/TARGET.BBS $l/$1-to/FILES.BBS && cp $l/master/TARGET.RDC $l/$1-to/FILES.RDC && sync $l/$1-from/FILES.BBS $l/$1-from/FILES.RDC $l/$1-from/$lname $l/$1-to/FILES.BBS $l/$1-to/FILES.RDC $l/$1-from $l/$1-to"
  }
  # Without the locks: no_locks.so makes every file system answer as FUSE, where
  # no lock is kept over a list; the command still opens and looks at each list.
  hf --warmup 1 --runs "$runs" --export-csv "$work/locks-move.csv" \
    -p "$(restore_locks with)" -n dorventa "$dv move $lname $l/with-from $l/with-to" \
    -p "$(restore_locks without)" -n no-locks "$no_locks $dv move $lname $l/without-from $l/without-to"
  for f in FILES.BBS FILES.RDC; do
    check_same "$l/with-from/$f" "$l/without-from/$f"
    check_same "$l/with-to/$f" "$l/without-to/$f"
  done
  move_with=$(median dorventa "$work/locks-move.csv")
  move_without=$(median no-locks "$work/locks-move.csv")
  add_lock_row "move, 1 MiB file, 10 MB FILES.BBS: with / without" "$move_with" "$move_without" 2

  # The locks alone (transfer::LockLists of the move's four lists), in process.
  eval "$(restore_locks with)"
  DORVENTA_LOCK_AREAS="$l/with-from:$l/with-to" "$build/bench/lock_benchmarks" \
    --benchmark_repetitions=9 --benchmark_report_aggregates_only=true --benchmark_format=json \
    >"$work/locks-gbench.json" 2>/dev/null
  # The median of a benchmark in seconds, from Google Benchmark's JSON.
  gbench_median() {
    awk -v n="\"$1_median\"," '$1 == "\"name\":" { name = $2 }
      name == n && $1 == "\"real_time\":" { t = $2 + 0 }
      name == n && $1 == "\"time_unit\":" { u = $2; gsub(/[",]/, "", u)
        print t * (u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1); exit }' "$2"
  }
  locks_alone=$(gbench_median MoveLocks "$work/locks-gbench.json")
  lock_call=$(gbench_median LockCatalogue "$work/locks-gbench.json")
  # The move with the locks' time taken off, against the whole move.
  add_lock_row "move: its four lists' locks alone (Google Benchmark)" "$move_with" \
    "$(awk -v m="$move_with" -v k="$locks_alone" 'BEGIN { print m - k }')" 2
  lock_rows+=("$(printf '  the locks of the four lists: %.1f us; one LockCatalogue call: %.1f us' \
    "$(awk -v x="$locks_alone" 'BEGIN { print x * 1e6 }')" "$(awk -v x="$lock_call" 'BEGIN { print x * 1e6 }')")")

  # How soon a command waiting for FILES.BBS goes on once a board lets go: the
  # time from the release until it exits, less the time of the command alone.
  mkdir -p "$l/wake"
  "$gen" bbs "$l/wake/FILES.BBS" 2000 300000 >"$l/wake-name"
  wname=$(cat "$l/wake-name")
  : >"$l/wake/$wname"
  sync
  "$build/bench/dorventa-lock-wake" "$cli" "$settings" "$l/wake" "$wname" "$runs" >"$work/wake.txt"
  wake=$(awk 'function med(col,   n, v, i, j, t) { n = 0; for (i = 1; i <= NR; i++) v[++n] = c[i, col]
      for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return v[int((n + 1) / 2)] }
    { c[NR, 1] = $1; c[NR, 2] = $2 }
    END { printf "%.1f %.1f %.1f", med(2), med(1), med(2) - med(1) }' "$work/wake.txt")
  read -r wake_after wake_alone wake_extra <<<"$wake"
  if awk -v x="$wake_extra" 'BEGIN { exit !(x <= 50) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  lock_rows+=("$(printf '%-52s %11s ms %11s ms %7s ms %5s  %s' "describe waiting for FILES.BBS: after release / alone" \
    "$wake_after" "$wake_alone" "$wake_extra" "<= 50 ms" "$verdict")")
  rm -rf "$l"
fi

# --- many files in one command ------------------------------------------------

batch_rows=()
# add_batch_row LABEL TARGET CSV OTHER: dorventa's one command against OTHER.
add_batch_row() {
  local label=$1 target=$2 csv=$3 d o ratio verdict
  d=$(median batch "$csv")
  o=$(median "$4" "$csv")
  ratio=$(awk -v d="$d" -v o="$o" 'BEGIN { printf "%.3f", d / o }')
  if awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  batch_rows+=("$(printf '%-46s %11.1f ms %11.1f ms %7s %8s  %s' "$label" \
    "$(awk -v x="$d" 'BEGIN { print x * 1000 }')" "$(awk -v x="$o" 'BEGIN { print x * 1000 }')" \
    "$ratio" "<= $target" "$verdict")")
}

# batch_area COUNT STEP: the master area of a batch move in $b: COUNT files
# (B00001.ZIP ...), each with an entry among the others of a 10 MB FILES.BBS
# (in front of an entry line, every STEP lines or so) and a record at the end
# of FILES.RDC.
batch_area() {
  mkdir -p "$b/master/files"
  "$gen" bbs "$b/master/FILES.BBS" 70000 10000000 >/dev/null
  "$gen" rdc "$b/master/FILES.RDC" 200000 >/dev/null
  seq -f "B%05g.ZIP" 1 "$1" >"$b/names"
  awk -v step="$2" 'NR == FNR { name[n++] = $0; next }
       FNR >= next_at && k < n && $0 !~ /^ / { printf "%-12s an upload of the batch\r\n", name[k++]; next_at = FNR + step }
       { print }
       END { while (k < n) printf "%-12s an upload of the batch\r\n", name[k++] }' \
    "$b/names" "$b/master/FILES.BBS" >"$b/master/FILES.BBS.new"
  mv "$b/master/FILES.BBS.new" "$b/master/FILES.BBS"
  # 12 bytes of name, NUL-padded, then a count of 1.
  perl -ne 'chomp; print pack("a12 V", $_, 1)' "$b/names" >>"$b/master/FILES.RDC"
  (cd "$b/master/files" && while read -r n; do head -c 4K /dev/urandom >"$n"; done <"$b/names")
  names=$(tr '\n' ' ' <"$b/names")
}
# restore_batch SIDE: the source area with the files, an empty target.
restore_batch() {
  echo "rm -rf $b/$1-src $b/$1-dst && mkdir $b/$1-src $b/$1-dst && cp $b/master/FILES.BBS $b/master/FILES.RDC $b/$1-src/ && cp -r $b/master/files/. $b/$1-src/ && sync $b/$1-src $b/$1-dst"
}
# The standard tools: mv of the files, then one pass over each source list
# that drops their lines (FILES.RDC has records, not lines: perl drops them).
batch_standard() {
  cat >"$b/drop.pl" <<'PERL'
BEGIN { open(my $n, "<", $ENV{DROP_NAMES}) or die; while (<$n>) { chomp; $drop{$_} = 1 } $/ = \16 }
print unless length($_) == 16 && $drop{unpack("Z12", $_)};
PERL
  echo "cd $b/std-src && mv $names $b/std-dst/ && sed -i -E '/^B[0-9]{5}\.ZIP /d' FILES.BBS && DROP_NAMES=$b/names perl -i -n $b/drop.pl FILES.RDC && sync FILES.BBS FILES.RDC . $b/std-dst"
}
# check_batch: both sides left the same lists and moved the same files.
check_batch() {
  check_same "$b/one-src/FILES.BBS" "$b/std-src/FILES.BBS"
  check_same "$b/one-src/FILES.RDC" "$b/std-src/FILES.RDC"
  local moved
  moved=$(find "$b/one-dst" -name 'B*.ZIP' | wc -l)
  [ "$moved" -eq "$(wc -l <"$b/names")" ] || { echo "compare.sh: the batch moved $moved files" >&2; exit 2; }
}

if [ "$only" = all ] || [ "$only" = batch ]; then
  echo "batch rows: 500 files with entries and records, 10 MB FILES.BBS"
  b="$work/batch"
  batch_area 500 140
  batch_runs=$((runs < 3 ? runs : 3))
  hf --warmup 1 --runs "$batch_runs" --export-csv "$work/batch-single.csv" \
    -p "$(restore_batch one)" -n batch "$dv move $names $b/one-src $b/one-dst" \
    -p "$(restore_batch single)" -n single "for n in $names; do $dv move \$n $b/single-src $b/single-dst; done"
  check_same "$b/one-src/FILES.BBS" "$b/single-src/FILES.BBS"
  check_same "$b/one-dst/FILES.BBS" "$b/single-dst/FILES.BBS"
  check_same "$b/one-dst/FILES.RDC" "$b/single-dst/FILES.RDC"
  add_batch_row "move 500 files: one command / 500 commands" 0.05 "$work/batch-single.csv" single
  hf --warmup 1 --runs "$runs" --export-csv "$work/batch-std.csv" \
    -p "$(restore_batch one)" -n batch "$dv move $names $b/one-src $b/one-dst" \
    -p "$(restore_batch std)" -n standard "$(batch_standard)"
  check_batch
  add_batch_row "move 500 files: dorventa / mv + sed -i" 1.5 "$work/batch-std.csv" standard
  rm -rf "$b"

  echo "batch rows: 10,000 files with entries and records, 10 MB FILES.BBS"
  batch_area 10000 7
  hf --warmup 1 --runs "$batch_runs" --export-csv "$work/batch-10k.csv" \
    -p "$(restore_batch one)" -n batch "$dv move $names $b/one-src $b/one-dst" \
    -p "$(restore_batch std)" -n standard "$(batch_standard)"
  check_batch
  add_batch_row "move 10,000 files: dorventa / mv + sed + perl" 1.0 "$work/batch-10k.csv" standard
  rm -rf "$b"
fi

# --- rows the catalogue rows share with ONLY=counter and ONLY=check -------------

# counter_row DIR NAME: show of the counter NAME in DIR's 4,000,000-record
# FILES.RDC against reading the list with dd bs=1M.
counter_row() {
  grep -q "ReqDLCnt: [-0-9]" <($dv show "$1" "$2") || { echo "compare.sh: $2 not found" >&2; exit 2; }
  hf_rounds "$work/counter.csv" 3 -N --warmup 3 --runs "$runs" \
    -n dorventa "$dv show $1 $2" \
    -n standard "dd if=$1/FILES.RDC of=/dev/null bs=1M status=none"
  add_row "show, 4,000,000-record FILES.RDC / dd bs=1M" 1.3 "$work/counter.csv"
}

# make_check_area DIR BYTES: 100,000 files, an entry for each in a FILES.BBS of
# BYTES; the generated lines are long, so the check reports lines longer than
# 255 bytes (exit status 1).
make_check_area() {
  mkdir -p "$1"
  "$gen" bbs "$1/FILES.BBS" 100000 "$2" >/dev/null
  # Entry lines only: the separator lines of dashes name no file.
  (cd "$1" && awk '/^[^ -]/ { print $1 }' FILES.BBS | xargs touch)
}

# check_row: check of $work/check (made here) against grep -c '' of the list
# and ls -f | wc -l of the directory. grep writes its count into a file: with
# its output on /dev/null, GNU grep stops at the first line and counts nothing.
check_row() {
  make_check_area "$work/check" 100000000
  sync
  $dv_en check "$work/check" >"$work/check.out" || true
  if grep -q -E "without an entry|without a file|Names entered twice" "$work/check.out"; then
    echo "compare.sh: the check's area is not as made:" >&2
    grep -E "^  [A-Z]" "$work/check.out" >&2
    exit 2
  fi
  hf_rounds "$work/check.csv" 3 -i --warmup 3 --runs "$runs" \
    -n dorventa "$dv check $work/check >/dev/null" \
    -n standard "grep -c '' $work/check/FILES.BBS >$work/check.lines; ls -f $work/check | wc -l >/dev/null"
  add_row "check, 100,000 files, 100 MB FILES.BBS" 1.2 "$work/check.csv"
}

# peak_kb COMMAND...: the peak resident size in KiB, whatever the command's exit
# status (check exits 1 on findings; what the others did is checked elsewhere).
peak_kb() {
  { /usr/bin/time -v "$@" 2>&1 >/dev/null || true; } |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

# one_name_rdc FILE RECORDS: a FILES.RDC of RECORDS records, all of ONE.DAT.
one_name_rdc() {
  perl -e 'my $r = pack("a12 V", "ONE.DAT", 1) x 65536; my $n = shift;
    while ($n >= 65536) { print $r; $n -= 65536 } print substr($r, 0, 16 * $n)' "$2" >"$1"
}

if [ "$only" = counter ]; then
  echo "show of a counter near the end of a 4,000,000-record FILES.RDC"
  mkdir -p "$work/counter"
  counter_name=$("$gen" rdc "$work/counter/FILES.RDC" 4000000)
  : >"$work/counter/$counter_name"
  sync
  counter_row "$work/counter" "$counter_name"
  rm -rf "$work/counter"
fi
if [ "$only" = check ]; then
  echo "check of an area (100,000 files, 100 MB FILES.BBS)"
  check_row
  rm -rf "$work/check"
fi

# --- check of a FILES.RDC of one name -------------------------------------------

# A check and a repair grow with the distinct names, not with the records.
records_rows=()
if [ "$only" = all ] || [ "$only" = check ]; then
  echo "records rows: check of a 10,000,000-record FILES.RDC of one name"
  r="$work/records"
  mkdir -p "$r/big" "$r/small" "$r/repair"
  one_name_rdc "$r/big/FILES.RDC" 10000000
  one_name_rdc "$r/small/FILES.RDC" 1000000
  for d in big small; do : >"$r/$d/ONE.DAT"; printf 'ONE.DAT      the one file\r\n' >"$r/$d/FILES.BBS"; done
  sync
  grep -q "Record keys found twice: 9999999" <($dv_en check "$r/big" || true) ||
    { echo "compare.sh: the check does not count the records" >&2; exit 2; }
  hf -i --warmup 1 --runs "$((runs < 5 ? runs : 5))" --export-csv "$work/records.csv" \
    -n dorventa "$dv check $r/big" \
    -n standard "dd if=$r/big/FILES.RDC of=/dev/null bs=1M status=none"
  records_d=$(median dorventa "$work/records.csv")
  records_s=$(median standard "$work/records.csv")
  records_ratio=$(awk -v d="$records_d" -v s="$records_s" 'BEGIN { printf "%.2f", d / s }')
  if awk -v x="$records_ratio" 'BEGIN { exit !(x <= 2.0) }'; then verdict=ok; else verdict=MISSED; failed=1; fi
  records_rows+=("$(printf '%-52s %11.1f ms %11.1f ms %7s %8s  %s' "check, 10,000,000 records of one name / dd bs=1M" \
    "$(awk -v x="$records_d" 'BEGIN { print x * 1000 }')" "$(awk -v x="$records_s" 'BEGIN { print x * 1000 }')" \
    "$records_ratio" "<= 2.0" "$verdict")")
  # record_peak LABEL BIG_KB SMALL_KB: under 100 MB, and within 1 MB of the
  # same command on a tenth of the records.
  record_peak() {
    local v=ok
    [ "$2" -lt 102400 ] && [ $(($2 - $3)) -le 1024 ] || { v=MISSED; failed=1; }
    records_rows+=("$(printf '%-52s %11s kB %11s kB %7s kB   < 100 MB, growth <= 1 MB  %s' "$1" "$2" "$3" "$(($2 - $3))" "$v")")
  }
  record_peak "peak: check, 10,000,000 / 1,000,000 records" "$(peak_kb $dv check "$r/big")" "$(peak_kb $dv check "$r/small")"
  # The repair on a copy; nothing is to mend but the list is read by each part.
  cp "$r/big/FILES.RDC" "$r/big/FILES.BBS" "$r/big/ONE.DAT" "$r/repair/"
  big_kb=$(peak_kb $dv check --repair --all "$r/repair")
  cp "$r/small/FILES.RDC" "$r/repair/"
  record_peak "peak: check --repair --all, 10,000,000 / 1,000,000" "$big_kb" "$(peak_kb $dv check --repair --all "$r/repair")"
  cmp -s "$r/small/FILES.RDC" "$r/repair/FILES.RDC" || { echo "compare.sh: the repair changed the list" >&2; exit 2; }
  rm -rf "$r"
fi

if [ "$only" = all ] || [ "$only" = catalogues ]; then

# --- data --------------------------------------------------------------------

echo "Writing the data in $work ($fs_type)"
m="$work/master"
mkdir -p "$m"
name=$("$gen" bbs "$m/FILES.BBS" 700000 100000000)
counter_name=$("$gen" rdc "$m/FILES.RDC" 4000000)
"$gen" bbs "$m/TARGET.BBS" 2000 300000 >/dev/null  # the target area's own list
head -c 1M /dev/urandom >"$m/moved"
# The big file has an area of its own, without catalogues: its row measures the copy.
mkdir -p "$work/big"
head -c 1G /dev/urandom >"$work/big/BIG.DAT"
name_re=${name//./\\.}
# What the list is to look like without the entry: its entry line and the
# continuation lines behind it gone, every other byte unchanged.
awk -v entry="$name " -v prefix="$(printf '%31s|' '')" '
  dropping && index($0, prefix) == 1 { next }
  { dropping = 0 }
  index($0, entry) == 1 { dropping = 1; next }
  { print }' "$m/FILES.BBS" >"$m/EXPECTED.BBS"

for d in show counter del sed mv_from mv_to std_from std_to copy_to cp_to; do mkdir -p "$work/$d"; done
cp "$m/FILES.BBS" "$work/show/"
: >"$work/show/$name"
cp "$m/FILES.RDC" "$work/counter/"
: >"$work/counter/$counter_name"
sync

echo "1/6 show (description lookup)"
grep -q "nicht in FILES.BBS" <($dv show "$work/show" "$name") && { echo "compare.sh: $name not found" >&2; exit 2; }
hf_rounds "$work/show.csv" 3 -N --warmup 3 --runs "$runs" \
  -n dorventa "$dv show $work/show $name" \
  -n standard "grep -a -i -c '^$name_re ' $work/show/FILES.BBS"
add_row "show, 100 MB FILES.BBS" 1.2 "$work/show.csv"

echo "2/6 delete (FILES.BBS only)"
prep_del="cp $m/FILES.BBS $work/del/FILES.BBS && : > $work/del/$name && sync $work/del/FILES.BBS $work/del/$name $work/del"
prep_sed="cp $m/FILES.BBS $work/sed/FILES.BBS && : > $work/sed/$name && sync $work/sed/FILES.BBS $work/sed/$name $work/sed"
hf --warmup 1 --runs "$runs" --export-csv "$work/delete.csv" \
  -p "$prep_del" -n dorventa "$dv delete $work/del $name --yes" \
  -p "$prep_del" -n no-flush "$no_flush $dv delete $work/del $name --yes" \
  -p "$prep_sed" -n standard "sed -i '/^$name_re /d' $work/sed/FILES.BBS && sync $work/sed/FILES.BBS"
check_same "$work/del/FILES.BBS" "$m/EXPECTED.BBS"
add_row "delete, 100 MB FILES.BBS" 1.0 "$work/delete.csv"
add_flush_row "delete, 100 MB FILES.BBS" "$work/delete.csv"

echo "3/6 show (counter lookup)"
counter_row "$work/counter" "$counter_name"

echo "4/6 copy of a 1 GiB file"
copy_runs=$((runs < 5 ? runs : 5))
prep_copy="rm -f $work/copy_to/BIG.DAT && sync $work/copy_to"
prep_cp="rm -f $work/cp_to/BIG.DAT && sync $work/cp_to"
hf -N --warmup 1 --runs "$copy_runs" --export-csv "$work/copy.csv" \
  -p "sh -c '$prep_copy'" -n dorventa "$dv copy BIG.DAT $work/big $work/copy_to" \
  -p "sh -c '$prep_copy'" -n no-flush "$no_flush $dv copy BIG.DAT $work/big $work/copy_to" \
  -p "sh -c '$prep_cp'" -n standard "cp $work/big/BIG.DAT $work/cp_to/"
check_same "$work/copy_to/BIG.DAT" "$work/cp_to/BIG.DAT"
add_row "copy, 1 GiB file ($fs_type)" 1.1 "$work/copy.csv"
add_flush_row "copy, 1 GiB file ($fs_type)" "$work/copy.csv"
# Where a copy's time goes: the kernel copy against the flush to the disk.
eval "$prep_copy"
copy_profile=$(strace -f -w -c -e trace=copy_file_range,sync_file_range,fsync \
  $dv copy BIG.DAT "$work/big" "$work/copy_to" 2>&1 >/dev/null | grep -E 'syscall|----|copy_file_range|sync_file_range|fsync|total')
rm -f "$work/copy_to/BIG.DAT" "$work/cp_to/BIG.DAT"

echo "5/6 move of a file with its entry"
prep_mv="cp $m/FILES.BBS $work/mv_from/FILES.BBS && cp $m/moved $work/mv_from/$name && rm -f $work/mv_to/$name && cp $m/TARGET.BBS $work/mv_to/FILES.BBS && sync $work/mv_from/FILES.BBS $work/mv_from/$name $work/mv_to/FILES.BBS $work/mv_from $work/mv_to"
prep_std="cp $m/FILES.BBS $work/std_from/FILES.BBS && cp $m/moved $work/std_from/$name && rm -f $work/std_to/$name && cp $m/TARGET.BBS $work/std_to/FILES.BBS && sync $work/std_from/FILES.BBS $work/std_from/$name $work/std_to/FILES.BBS $work/std_from $work/std_to"
hf --warmup 1 --runs "$runs" --export-csv "$work/move.csv" \
  -p "$prep_mv" -n dorventa "$dv move $name $work/mv_from $work/mv_to" \
  -p "$prep_mv" -n no-flush "$no_flush $dv move $name $work/mv_from $work/mv_to" \
  -p "$prep_std" -n standard "mv $work/std_from/$name $work/std_to/ && sed -i '/^$name_re /d' $work/std_from/FILES.BBS && sync $work/std_from/FILES.BBS"
check_same "$work/mv_from/FILES.BBS" "$m/EXPECTED.BBS"
check_same "$work/mv_to/$name" "$work/std_to/$name"
add_row "move, 1 MiB file, 100 MB FILES.BBS" 1.0 "$work/move.csv"
add_flush_row "move, 1 MiB file, 100 MB FILES.BBS" "$work/move.csv"

echo "6/6 check of an area (100,000 files, 100 MB FILES.BBS)"
check_row

rm -rf "$work/master" "$work/big" "$work/show" "$work/counter" "$work/del" "$work/sed" \
  "$work/mv_from" "$work/mv_to" "$work/std_from" "$work/std_to" "$work/copy_to" "$work/cp_to"

# --- memory ------------------------------------------------------------------

echo "memory: 1 GB list with one 100 MB line, and a 1 MB list"
mkdir -p "$work/mem_big" "$work/mem_small"
big_name=$("$gen" bbs "$work/mem_big/FILES.BBS" 7000000 1000000000 100000000)
small_name=$("$gen" bbs "$work/mem_small/FILES.BBS" 7000 1000000)
: >"$work/mem_big/$big_name"
: >"$work/mem_small/$small_name"

mem_rows=()
# mem_row COMMAND: compares the peak on both lists.
mem_row() {
  local big small verdict
  if [ "$1" = show ]; then
    big=$(peak_kb $dv show "$work/mem_big" "$big_name")
    small=$(peak_kb $dv show "$work/mem_small" "$small_name")
  else
    big=$(peak_kb $dv delete "$work/mem_big" "$big_name" --yes)
    small=$(peak_kb $dv delete "$work/mem_small" "$small_name" --yes)
  fi
  if [ $((big - small)) -le 1024 ]; then verdict=ok; else verdict=MISSED; failed=1; fi
  mem_rows+=("$(printf '%-46s %11s kB %11s kB %7s kB %s' "$1" "$big" "$small" "$((big - small))" "$verdict")")
}
mem_row show
mem_row delete
# check: the same 100,000 files with a 100 MB and with a 10 MB list.
make_check_area "$work/check_small" 10000000
check_big=$(peak_kb $dv check "$work/check")
check_small=$(peak_kb $dv check "$work/check_small")
if [ $((check_big - check_small)) -le 1024 ]; then verdict=ok; else verdict=MISSED; failed=1; fi
mem_rows+=("$(printf '%-46s %11s kB %11s kB %7s kB %s' "check, 100,000 files (100 MB / 10 MB list)" \
  "$check_big" "$check_small" "$((check_big - check_small))" "$verdict")")
if [ -e "$work/mem_big/$big_name" ] || [ -e "$work/mem_small/$small_name" ]; then
  echo "compare.sh: the memory check's delete did not delete" >&2
  exit 2
fi

fi

# --- report ------------------------------------------------------------------

if [ ${#lock_rows[@]} -gt 0 ]; then
  echo
  echo "catalogue locks (medians of $runs runs; the locks alone: Google Benchmark, median of 9)"
  printf '%-52s %14s %14s %9s %8s\n' "row" "with locks" "without" "added" "target"
  for r in "${lock_rows[@]}"; do echo "$r"; done
fi

if [ ${#batch_rows[@]} -gt 0 ]; then
  echo
  echo "500 and 10,000 files in one command against 500 commands and against mv + sed -i (medians)"
  printf '%-46s %14s %14s %7s %8s\n' "row" "one command" "other" "ratio" "target"
  for r in "${batch_rows[@]}"; do echo "$r"; done
fi
if [ ${#area_rows[@]} -gt 0 ]; then
  echo
  echo "the same command in an area of 100,000 files and of 10 files (medians of $runs runs, of 3 x $runs for show and the window)"
  printf '%-46s %14s %14s %7s %8s\n' "row" "100,000 files" "10 files" "ratio" "target"
  for r in "${area_rows[@]}"; do echo "$r"; done
fi
if [ ${#goal_rows[@]} -gt 0 ]; then
  echo
  echo "start-up and the window on big panes (medians; start-up of 3 x $((runs * 10)) runs)"
  printf '%-52s %14s %14s %7s %10s\n' "row" "dorventa" "standard" "ratio" "target"
  for r in "${goal_rows[@]}"; do echo "$r"; done
fi
if [ ${#records_rows[@]} -gt 0 ]; then
  echo
  echo "a FILES.RDC of one name (medians; peak resident size by GNU time -v)"
  printf '%-52s %14s %14s %7s\n' "row" "10,000,000" "other" ""
  for r in "${records_rows[@]}"; do echo "$r"; done
fi
if [ ${#rows[@]} -gt 0 ] && [ "$only" != all ] && [ "$only" != catalogues ]; then
  echo
  echo "dorventa-cli against the standard tools (medians of 3 x $runs runs)"
  printf '%-46s %14s %14s %7s %8s\n' "row" "dorventa" "standard" "ratio" "target"
  for r in "${rows[@]}"; do echo "$r"; done
  rows=()
fi
if [ ${#rows[@]} -eq 0 ]; then
  echo
  [ "$failed" -ne 0 ] && { echo "compare.sh: a target was missed"; exit 1; }
  echo "compare.sh: every target holds"
  exit 0
fi
echo
echo "dorventa-cli against the standard tools (medians of $runs runs, of 3 x $runs for the shows; copy: $copy_runs runs)"
printf '%-46s %14s %14s %7s %8s\n' "row" "dorventa" "standard" "ratio" "target"
for r in "${rows[@]}"; do echo "$r"; done
for r in "${copy_extra_rows[@]}"; do echo "$r"; done
echo
echo "flushes to disk (fsync); the copy's is that of the copied file"
printf '%-46s %14s %14s %8s\n' "row" "with" "without" "share"
for r in "${flush_rows[@]}"; do echo "$r"; done
echo
echo "system calls of one dorventa-cli copy, wall-clock time (strace -w -c)"
echo "$copy_profile"
echo
echo "peak resident size (GNU time -v), within 1 MB (check: 100 MB against 10 MB list, both 100,000 files)"
printf '%-46s %14s %14s %10s\n' "command" "1 GB list" "1 MB list" "growth"
for r in "${mem_rows[@]}"; do echo "$r"; done
echo
if [ "$failed" -ne 0 ]; then
  echo "compare.sh: a target was missed"
  exit 1
fi
echo "compare.sh: every target holds"

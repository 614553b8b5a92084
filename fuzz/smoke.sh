#!/usr/bin/env bash
# Runs a fuzz harness briefly: first every seed of its corpus, then mutated
# inputs from a fixed random seed, up to RUNS executions or SECONDS seconds. An
# input that takes two minutes hangs, however busy the machine is.
# New inputs go to a scratch directory; the corpus in the repository stays as it is.
# Usage: smoke.sh HARNESS CORPUS_DIR SCRATCH_DIR RUNS SECONDS
set -euo pipefail
harness=$1 corpus=$2 scratch=$3 runs=$4 seconds=$5
rm -rf "$scratch"
mkdir -p "$scratch"
exec "$harness" -seed=1 -runs="$runs" -max_total_time="$seconds" -max_len=4096 -timeout=120 -rss_limit_mb=2048 \
  -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch" "$corpus"

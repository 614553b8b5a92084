#!/usr/bin/env bash
# Builds Dorventa and runs every test. Installs what it needs on Debian 12.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

jobs=$(nproc)
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir build/release --output-on-failure -j "$jobs"

# The same suite again under AddressSanitizer and UndefinedBehaviorSanitizer: the
# first report ends the test that made it, with its stack.
export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:print_stacktrace=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cmake -S . -B build/asan -G Ninja -DDORVENTA_SANITIZE=ON -DDORVENTA_BUILD_GUI=OFF >/dev/null
cmake --build build/asan -j "$jobs"
ctest --test-dir build/asan --output-on-failure -j "$jobs"

# The fuzz harnesses (clang and libFuzzer): every seed of each corpus, then a
# short run of mutated inputs (fuzz/CMakeLists.txt).
cmake -S . -B build/fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DDORVENTA_BUILD_FUZZERS=ON \
  -DDORVENTA_BUILD_TESTS=OFF -DDORVENTA_BUILD_GUI=OFF >/dev/null
cmake --build build/fuzz -j "$jobs" --target fuzzers
ctest --test-dir build/fuzz --output-on-failure -j "$jobs"

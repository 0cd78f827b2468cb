#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   tools/test.sh                     optimised build with debug information (build/release)
#   tools/test.sh --sanitize address  AddressSanitizer + UndefinedBehaviorSanitizer (build/asan)
#   tools/test.sh --sanitize thread   ThreadSanitizer (build/tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
sanitize=""
if [ "${1:-}" = "--sanitize" ]; then sanitize="${2:?address or thread}"; fi
tools/install-deps.sh --tests

jobs=${JOBS:-$(nproc)}  # JOBS limits the build's parallel jobs
case "$sanitize" in
  "")      dir=build/release; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
  address) dir=build/asan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address -DBUILD_BENCH=OFF) ;;
  thread)  dir=build/tsan;    flags=(-DCMAKE_BUILD_TYPE=Debug -DSANITIZE=thread -DBUILD_BENCH=OFF) ;;
  *) echo "unknown sanitizer: $sanitize" >&2; exit 2 ;;
esac
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/tsan.supp"
cmake --build "$dir" -j "$jobs"
ctest --test-dir "$dir" --output-on-failure -j "$jobs"

#!/usr/bin/env bash
# The fuzz build (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer, leaks checked) and
# its runs. Each target is the program build/fuzz/fuzz/fuzz_<name>, started on its seeds
# (fuzz/corpus/<name>) and its regressions (fuzz/regressions/<name>).
#   tools/fuzz.sh build                 builds every target
#   tools/fuzz.sh smoke [SECONDS]       each target for SECONDS (20), seeded, new inputs kept apart (CI)
#   tools/fuzz.sh campaign [SECONDS]    each target for SECONDS (3600), going on from the last
#                                       campaign's inputs (build/fuzz/work/<name>); what adds
#                                       coverage is merged back into fuzz/corpus/<name>
# FUZZ_TARGETS="a b" limits the runs to those targets; FUZZ_PARALLEL runs that many targets at once
# (1); JOBS limits the build's parallel jobs. A finding stops the run: its input is written to
# build/fuzz/findings/<name>/ and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
mode="${1:-smoke}"
case "$mode" in
  build)    seconds=0 ;;
  smoke)    seconds="${2:-20}" ;;
  campaign) seconds="${2:-3600}" ;;
  *) echo "usage: tools/fuzz.sh build | smoke [SECONDS] | campaign [SECONDS]" >&2; exit 2 ;;
esac
tools/install-deps.sh

dir=build/fuzz
jobs=${JOBS:-$(nproc)}
CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DFUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_CONSOLE=OFF -DBUILD_TESTS=OFF -DBUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
[ "$mode" = build ] && exit 0

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
targets=${FUZZ_TARGETS:-$(cd fuzz/targets && ls -- *.cpp | sed 's/\.cpp$//')}
parallel=${FUZZ_PARALLEL:-1}

# Runs one target; its log goes to build/fuzz/logs/<name>.log, the last stats line to the terminal.
run_target() {
  local name=$1 work="$dir/work/$1" findings="$dir/findings/$1" log="$dir/logs/$1.log"
  # A smoke run starts afresh from the seeds; a campaign goes on from what the last one found.
  [ "$mode" = smoke ] && rm -rf "$work"
  mkdir -p "$work" "$findings" "$dir/logs" "fuzz/corpus/$name" "fuzz/regressions/$name"
  local options=(-seed=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=4096
                 -print_final_stats=1 -artifact_prefix="$findings/")
  case "$name" in config_files|managed_list) options+=(-dict=fuzz/dict/xml.dict) ;; esac
  [ "$mode" = campaign ] && options=("${options[@]/#-seed=1/-seed=0}")
  local status=0
  "$dir/fuzz/fuzz_$name" "${options[@]}" "$work" "fuzz/corpus/$name" "fuzz/regressions/$name" >"$log" 2>&1 || status=$?
  if [ "$mode" = campaign ] && [ "$status" = 0 ]; then
    "$dir/fuzz/fuzz_$name" -merge=1 "fuzz/corpus/$name" "$work" >>"$log" 2>&1 || status=$?
  fi
  local last; last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  local runs; runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}' || true)
  if [ "$status" = 0 ]; then
    echo "$name: ok, ${runs:-?} runs; ${last:-no stats}"
  else
    echo "$name: FINDING (exit $status), see $log and $findings/"
  fi
  return "$status"
}

failed=0
pids=()
for name in $targets; do
  run_target "$name" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit "$failed"

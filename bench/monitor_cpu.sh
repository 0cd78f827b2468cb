#!/usr/bin/env bash
# The console monitoring one emulated K500 receiver: CPU time and resident memory, once for a
# receiver that the console asks for each report and once for one whose status broadcasts it
# listens to.
#
#   bench/monitor_cpu.sh [build directory] [seconds]     (defaults: build/release, 60 each)
#
# Runs receiver-emulator and console-monitor inside a private network namespace that has only
# the loopback interface (unshare -r -n), so that the console's search broadcast stays on the
# machine. console-monitor picks the receiver (from the managed list, or among those the search
# heard broadcasting), logs in, waits for the first report and then measures the given time of
# monitoring. Target: under 0.3 % of one core each.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/release}"
seconds="${2:-60}"
emulator="$build/tests/emulator/receiver-emulator"
monitor="$build/bench/monitor/console-monitor"
for program in "$emulator" "$monitor"; do
  [ -x "$program" ] || { echo "missing $program: build the project first" >&2; exit 2; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
echo sesame > "$work/password"

export BENCH_EMULATOR="$emulator" BENCH_MONITOR="$monitor" BENCH_WORK="$work" BENCH_SECONDS="$seconds"
for status in ask listen; do
  BENCH_STATUS="$status" unshare -r -n sh -c '
    ip link set lo up || exit 90
    unasked=""
    # A listening receiver sends its report to the port the search listens on, twice a second.
    [ "$BENCH_STATUS" = listen ] && unasked="--status-to 127.0.0.1:6516 --status-every 500"
    "$BENCH_EMULATOR" --address 127.0.0.5 --personality k500 --type-code 0x70 --mac 02-51-73-00-00-05 \
        --password-file "$BENCH_WORK/password" $unasked >"$BENCH_WORK/emulator.log" 2>&1 &
    emulator=$!
    XDG_DATA_HOME="$BENCH_WORK/$BENCH_STATUS" QT_QPA_PLATFORM=offscreen \
        "$BENCH_MONITOR" --address 127.0.0.5 --password-file "$BENCH_WORK/password" --seconds "$BENCH_SECONDS" \
        --status "$BENCH_STATUS"
    status=$?
    kill $emulator
    wait $emulator 2>/dev/null
    exit $status'
done

#!/usr/bin/env bash
# Installs what is missing, builds the optimised console and the receiver emulator (build/release)
# and starts the console; with --build-only it stops after the build. JOBS limits the build's
# parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = "--build-only" ]; then
  build_only=true
  shift
fi
tools/install-deps.sh
dir=build/release
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target receiver-console receiver-emulator
if $build_only; then exit 0; fi
exec "$dir/console/receiver-console" "$@"

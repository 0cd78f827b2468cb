#!/usr/bin/env bash
# Installs what is missing, builds the optimised console and the receiver emulator (build/release)
# and starts the console. JOBS limits the build's parallel jobs (all cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
dir=build/release
jobs=${JOBS:-$(nproc)}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$jobs" --target receiver-console receiver-emulator
exec "$dir/console/receiver-console" "$@"

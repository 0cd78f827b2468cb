#!/usr/bin/env bash
# Installs what is missing, builds the optimised console (build/release) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$dir" -j "$(nproc)" --target receiver-console
exec "$dir/console/receiver-console" "$@"

#!/usr/bin/env bash
# Installs the Debian 12 packages the build needs, where they are missing; with --tests also what
# only the tests need (Qt's private GUI headers, through which the console's tests queue input).
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libtinyxml-dev libssl-dev qt6-base-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev locales iproute2 util-linux
          clang libclang-rt-14-dev)  # clang and its fuzzer runtime: the fuzz build (tools/fuzz.sh)
if [ "${1:-}" = "--tests" ]; then packages+=(qt6-base-private-dev); fi
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

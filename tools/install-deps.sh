#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, where they are missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config libtinyxml-dev libssl-dev qt6-base-dev qt6-base-private-dev libgl-dev
          libgtest-dev libgmock-dev libbenchmark-dev locales iproute2 util-linux
          clang libclang-rt-14-dev)  # clang and its fuzzer runtime: the fuzz build (tools/fuzz.sh)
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

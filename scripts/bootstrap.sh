#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and
# fuzzing Ruvex need (the -dev packages also bring the static archives the
# program is linked with, cmake/dependencies.cmake). As root it runs
# apt-get; otherwise it prints the command.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libtomlplusplus-dev libzip-dev zlib1g-dev
  libcurl4-openssl-dev libcpp-httplib-dev libncurses-dev libfontconfig-dev libfreetype-dev libpng-dev
  libexpat1-dev libbrotli-dev
  fonts-dejavu-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq "${missing[@]}"
else
  echo "Ruvex needs these packages; run as root:" >&2
  echo "  sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

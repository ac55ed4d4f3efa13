#!/usr/bin/env bash
# Builds Ruvex, shows the bundled sample network and computes a route on it.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
./build/ruvex info
echo
./build/ruvex route --day Mon --hour 10 Westmoor Airport

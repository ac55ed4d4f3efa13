#!/usr/bin/env bash
# Fuzzes the network file reader and loader under ASan and UBSan.
#   scripts/fuzz.sh [SECONDS]   (default 600)
# The corpus starts from the network files built from the bundled sources
# (the sample city and the test fixtures); findings go to fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
jobs=$(nproc 2>/dev/null || echo 2)
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRUVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target fuzz_network ruvex sample_network
mkdir -p fuzz-corpus fuzz-findings
cp build-fuzz/data/*.pdb fuzz-corpus/ 2>/dev/null || true
for source in tests/data/networks/*.toml; do
  [ -e "$source" ] || continue
  ./build-fuzz/ruvex build "$source" -o "fuzz-corpus/$(basename "$source" .toml).pdb" >/dev/null 2>&1 || true
done
ASAN_OPTIONS=detect_leaks=1 ./build-fuzz/fuzz_network -max_total_time="$seconds" -max_len=200000 \
  -artifact_prefix=fuzz-findings/ -print_final_stats=1 fuzz-corpus

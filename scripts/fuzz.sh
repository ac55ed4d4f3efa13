#!/usr/bin/env bash
# Fuzzes one reader of the program under ASan and UBSan.
#   scripts/fuzz.sh [SECONDS] [TARGET]   (default 600 s, target network)
# TARGET is network (the network file reader and loader), registry (the
# settings file reader) or gtfs_csv (the feed table reader). The network
# corpus starts from the network files built from the bundled sources (the
# sample city and the test fixtures), the registry corpus from a settings
# file the program writes, the feed corpus from the tables of the bundled
# test feeds. Corpora are fuzz-corpus/ (network) and fuzz-corpus-TARGET/;
# findings go to fuzz-findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
target=${2:-network}
jobs=$(nproc 2>/dev/null || echo 2)
case "$target" in
  network | registry | gtfs_csv) ;;
  *) echo "usage: scripts/fuzz.sh [SECONDS] [network|registry|gtfs_csv]" >&2; exit 2 ;;
esac
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DRUVEX_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" --target "fuzz_$target" ruvex sample_network
mkdir -p fuzz-findings
case "$target" in
  network)
    corpus=fuzz-corpus
    mkdir -p "$corpus"
    cp build-fuzz/data/*.pdb "$corpus"/ 2>/dev/null || true
    for source in tests/data/networks/*.toml; do
      [ -e "$source" ] || continue
      ./build-fuzz/ruvex build "$source" -o "$corpus/$(basename "$source" .toml).pdb" >/dev/null 2>&1 || true
    done
    max_len=200000
    ;;
  registry)
    corpus=fuzz-corpus-registry
    mkdir -p "$corpus"
    printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Ruvex\\Ruvex]\n"Language"="English"\n"Current Database"="\\\\My Documents\\\\Harbourton.pdb"\n"Option"=hex:00,00,00,00,00,00,00,00,03,48,00,00\n"Quit"=dword:00000001\n"F0"=hex(1):41,00,\\\n  42,00,00,00\n\n' \
      >"$corpus/seed.reg"
    max_len=20000
    ;;
  gtfs_csv)
    corpus=fuzz-corpus-gtfs_csv
    mkdir -p "$corpus"
    for table in tests/data/gtfs/*/*.txt; do
      [ -e "$table" ] || continue
      head -c 20000 "$table" >"$corpus/$(basename "$(dirname "$table")")-$(basename "$table")"
    done
    max_len=20000
    ;;
esac
ASAN_OPTIONS=detect_leaks=1 "./build-fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
  -artifact_prefix=fuzz-findings/ -print_final_stats=1 "$corpus"

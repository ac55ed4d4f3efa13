#!/usr/bin/env bash
# Builds Ruvex and draws the PNG screens of docs/screens/ from the bundled
# sample through the script player: the lines browser, a route with its
# icons, a line's stations as a track and a station's details.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target ruvex sample_network
out=docs/screens
mkdir -p "$out"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# Each screen starts a fresh device: the sample is opened from the
# catalogue on Monday 9:00.
play() {
  rm -rf "$root"/*
  { printf 'clock 2026-05-04 09:00\nscreen 240x320\nwait 20\npress action\nwait 20\n'; cat; } |
    ./build/ruvex --device-root "$root" play >/dev/null
}

# The lines browser with T2 closed (the empty square) and the night bus
# not running (the red cross).
play <<EOS
menu Lines
press down 4
menu Close/Open
press up 4
screenshot $out/lines.png
EOS

# A route from Westmoor to Glassworks: stations, lines, directions, a place.
play <<EOS
press down
type Westmoor
press down
type Glassworks
press left-soft
screenshot $out/route.png
EOS

# The tram T2 (a one-way pair) drawn as a track.
play <<EOS
menu Lines
press down 4
press action
screenshot $out/track.png
EOS

# The details of Opéra: its place, itself, its lines.
play <<EOS
press down
type Opéra
menu Details
screenshot $out/details.png
EOS

echo "screens written to $out/"

#!/usr/bin/env bash
# Start-up cost of the command line, as whole processes timed side by side
# (median, 99th percentile and maximum over ROUNDS rounds, default 300, and
# each as a ratio to the first command of its group):
#   - `ruvex route` on the sample against `ruvex info` on the sample;
#   - `ruvex route` on a 500-station metro against `ruvex info` on it;
#   - `echo print | ruvex play` against a trivial process (`true`).
# Usage: bash scripts/bench-startup.sh [BUILD_DIR] [ROUNDS]
# With BEFORE=path/to/an/older/ruvex the older program runs in the same
# rounds (lines marked "before"), for before-and-after figures of one run.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-300}
cmake --build "$build" -j "${jobs:-4}" --target ruvex ruvex_startup_timer sample_network >/dev/null
timer=$build/ruvex_startup_timer
sample=$build/data/Harbourton.pdb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Both programs run from copies made the same way: the file the linker has
# just written starts measurably slower (0.3 to 0.6 ms here, the same bytes
# held differently in the page cache) than a copy of it, which is how an
# installed program is read.
cp "$build/ruvex" "$work/ruvex"
ruvex=$work/ruvex
before=${BEFORE:-}
if [ -n "$before" ]; then
  cp "$before" "$work/ruvex-before"
  before=$work/ruvex-before
fi

# The metro: a 25 x 20 grid of stations, a line along every row and every
# column, a change wherever two lines cross (500 stations, 45 lines).
awk 'BEGIN {
  print "[network]\ntitle = \"Gridville\"\n"
  for (r = 0; r < 20; ++r) {
    printf "[[line]]\nname = \"R%d\"\nride = 2\nwait = 3\nstations = [", r
    for (c = 0; c < 25; ++c) printf "%s\"Stop %03d\"", (c ? ", " : ""), r * 25 + c
    print "]\n"
  }
  for (c = 0; c < 25; ++c) {
    printf "[[line]]\nname = \"C%d\"\nride = 3\nwait = 4\nstations = [", c
    for (r = 0; r < 20; ++r) printf "%s\"Stop %03d\"", (r ? ", " : ""), r * 25 + c
    print "]\n"
  }
}' >"$work/metro.toml"
"$ruvex" build "$work/metro.toml" -o "$work/metro.pdb" >/dev/null
echo print >"$work/print.txt"

# The settings and the font cache of the user running the script stay out
# of the figures; the timer's untimed first rounds fill the font cache, so
# the figures are those of every start after the first. The older program
# keeps a font cache of its own (its file format may differ).
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

# The older program's lines of a group, when there is one.
older() {
  [ -n "$before" ] || return 0
  case $1 in
    sample) printf '%s\n' ";;" "before-info" "$before" info "$sample" ";;" "before-route" "$before" route \
              --network "$sample" --day 2 --hour 9 "Kiln Lane" "Harbour Gate" ;;
    metro) printf '%s\n' ";;" "before-info" "$before" info "$work/metro.pdb" ";;" "before-route" "$before" route \
             --network "$work/metro.pdb" --day 2 --hour 9 "Stop 000" "Stop 499" ;;
    play) printf '%s\n' ";;" "before-play" "<$work/print.txt" "XDG_CACHE_HOME=$work/cache-before" "$before" play ;;
  esac
}
mapfile -t olderSample < <(older sample)
mapfile -t olderMetro < <(older metro)
mapfile -t olderPlay < <(older play)

echo "== route against info, sample"
"$timer" "$rounds" info "$ruvex" info "$sample" ";;" \
  route "$ruvex" route --network "$sample" --day 2 --hour 9 "Kiln Lane" "Harbour Gate" "${olderSample[@]}"
echo "== route against info, 500-station metro"
"$timer" "$rounds" info "$ruvex" info "$work/metro.pdb" ";;" \
  route "$ruvex" route --network "$work/metro.pdb" --day 2 --hour 9 "Stop 000" "Stop 499" "${olderMetro[@]}"
echo "== play against a trivial process"
"$timer" "$rounds" true true ";;" play "<$work/print.txt" "$ruvex" play "${olderPlay[@]}"

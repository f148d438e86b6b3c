#!/usr/bin/env bash
# The largest gap between two data events of the input link inside one telegram, at each
# speed from 1200 to 115200 baud, on the control-centre simulator's pace over a socat line:
# the figures that the pause "TelegrammPause" (default 1000 ms) must stay well above. Not
# part of the test suite: timings depend on the machine; run it on a quiet one.
#
#   bench/luecken.sh [ANZAHL]      (default 20 telegrams per speed)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELVORAD_BUILD:-$top/build}"
anzahl="${1:-20}"
cmake --build "$build" --target melvorad-luecken
"$build/bench/luecken/melvorad-luecken" --anzahl "$anzahl"

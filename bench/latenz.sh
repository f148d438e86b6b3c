#!/usr/bin/env bash
# Latency of the real program: from the NUL of a telegram on the input line to the output
# command on the output line and to the print jobs in CUPS, without and with the map.
# Not part of the test suite: timings depend on the machine.
#
#   bench/latenz.sh [ANZAHL]      (default 100 dispatches per run)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELVORAD_BUILD:-$top/build}"
anzahl="${1:-100}"
cmake --build "$build" --target melvorad-latenz melvorad
programm="$build/bench/latenz/melvorad-latenz"
"$programm" --anzahl "$anzahl"
echo
"$programm" --anzahl "$anzahl" --karte

#!/usr/bin/env bash
# Latency of the real program: from the NUL of a telegram on the input line to the output
# command on the output line, to the print jobs in CUPS and to the page on screen, with a map
# service that answers at once and with one that answers after 200 ms; and the start-up time
# to the welcome page. Prints a table of medians and 95th percentiles beside the telegram's
# line time at 9600 baud. Not part of the test suite: timings depend on the machine; run it
# on a quiet one.
#
#   bench/latenz.sh [ANZAHL]      (default 200 dispatches per run)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELVORAD_BUILD:-$top/build}"
anzahl="${1:-200}"
cmake --build "$build" --target melvorad-latenz melvorad
"$build/bench/latenz/melvorad-latenz" --anzahl "$anzahl" --verzoegerung 200

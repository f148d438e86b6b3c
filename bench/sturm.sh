#!/usr/bin/env bash
# A storm night on the real program: ten full dispatches back to back at the pace of a 9600
# baud line, with a map service that answers at once, after 200 ms and after 1000 ms per
# answer. Prints a table per case: for each telegram the time from its NUL to the output
# command, to the first and the last print job and to the page on screen; the time from the
# last NUL to the last page; the resident memory before and after each burst. Not part of the
# test suite: timings depend on the machine; run it on a quiet one.
#
#   bench/sturm.sh [LAEUFE]      (default 3 bursts per case)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELVORAD_BUILD:-$top/build}"
laeufe="${1:-3}"
cmake --build "$build" --target melvorad-sturm melvorad
"$build/bench/sturm/melvorad-sturm" --laeufe "$laeufe"

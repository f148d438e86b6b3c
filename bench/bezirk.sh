#!/usr/bin/env bash
# A district on one machine: one receiver passing telegrams on over a Mosquitto broker to
# twenty stations (Eingang=1). Prints the latency from the NUL to each station's log line and
# to a subscriber, the memory of broker and programs, and the figures of a broker restart.
# Not part of the test suite: timings depend on the machine; run it on a quiet one.
#
#   bench/bezirk.sh [WACHEN] [ALARME]      (default 20 stations, 50 alarms; 100 at the subscriber)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MELVORAD_BUILD:-$top/build}"
cmake --build "$build" --target melvorad-bezirk melvorad
"$build/bench/bezirk/melvorad-bezirk" --wachen "${1:-20}" --alarme "${2:-50}" --abonnent 100

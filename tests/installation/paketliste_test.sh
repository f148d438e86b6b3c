#!/usr/bin/env bash
# What scripts/paket asks of a fresh Debian 12 PC: only the packages for building (never the
# test stack), a build without tests and benchmarks, its own help. apt, dpkg-query, cmake and
# cpack are stand-ins on PATH that record their calls; nothing is installed or built. Then a
# real configure with the package's switches finds none of the test stack's libraries.
set -euo pipefail
quellen="$(cd "$1" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/pruefhilfe.sh"

mkdir "$tmp/bin"
for werkzeug in apt-get sudo cmake cpack; do
    cat > "$tmp/bin/$werkzeug" <<STANDIN
#!/usr/bin/env bash
printf '%s\n' "\$*" >> "$tmp/$werkzeug.aufrufe"
[ "$werkzeug" != sudo ] || exec "\$@"
if [ "$werkzeug" = cpack ]; then mkdir -p paket && : > paket/melvorad_0.1.0.0_amd64.deb; fi
STANDIN
    chmod +x "$tmp/bin/$werkzeug"
done
mkdir "$tmp/bau" # what the real cmake would make
printf '#!/bin/sh\nexit 1\n' > "$tmp/bin/dpkg-query" # a fresh PC: nothing is installed
chmod +x "$tmp/bin/dpkg-query"
printf '#!/bin/sh\necho 1000\n' > "$tmp/bin/id" # not root: apt goes through sudo
chmod +x "$tmp/bin/id"

ausgabe="$(PATH="$tmp/bin:$PATH" MELVORAD_PAKET_BUILD="$tmp/bau" "$quellen/scripts/paket" 2>&1)"
pruefe "scripts/paket läuft durch" grep -qF "melvorad_0.1.0.0_amd64.deb" <<< "$ausgabe"
installiert="$(grep '^env DEBIAN_FRONTEND=noninteractive apt-get install' "$tmp/sudo.aufrufe" || true)"
for paket in build-essential cmake ninja-build qt6-base-dev qt6-serialport-dev libcurl4-openssl-dev \
    libsqlite3-dev libcups2-dev libsystemd-dev libpaho-mqttpp-dev file; do
    pruefe "verlangt $paket" grep -qw -- "$paket" <<< "$installiert"
done
for paket in libgtest-dev libgmock-dev libbenchmark-dev clang-14 llvm-14 socat cups cups-client \
    poppler-utils xvfb xdotool lintian chromium mosquitto mosquitto-clients; do
    pruefe "verlangt kein $paket" bash -c '! grep -qw -- "$1" <<< "$2"' _ "$paket" "$installiert"
done
konfiguriert="$(head -n1 "$tmp/cmake.aufrufe")"
for schalter in -DMELVORAD_TESTS=OFF -DMELVORAD_BENCH=OFF "-B $tmp/bau"; do
    pruefe "cmake mit $schalter" grep -qF -- "$schalter" <<< "$konfiguriert"
done
pruefe "cpack baut das DEB" grep -qxF -- "-G DEB" "$tmp/cpack.aufrufe"

# The full setup asks for the test stack as well, as CI needs it.
liste="$(MELVORAD_NUR_PAKETLISTE=1 "$quellen/scripts/setup")"
pruefe "scripts/setup verlangt den Test-Stapel" grep -qx mosquitto <<< "$liste"
liste="$(MELVORAD_NUR_PAKETLISTE=1 "$quellen/scripts/setup" --nur-bauen)"
pruefe "--nur-bauen ohne Test-Stapel" bash -c '! grep -qxE "mosquitto|chromium|libgtest-dev" <<< "$1"' _ "$liste"

hilfe="$("$quellen/scripts/paket" --help)"
pruefe "--help ist die eigene Hilfe" grep -qF "Aufruf: scripts/paket" <<< "$hilfe"
pruefe "--help nennt keine cmake-Hilfe" bash -c '! grep -q "^Usage" <<< "$1"' _ "$hilfe"

# The package's configure finds no test library: building it needs none.
cmake -S "$quellen" -B "$tmp/echt" -G Ninja -DMELVORAD_TESTS=OFF -DMELVORAD_BENCH=OFF > "$tmp/echt.log" 2>&1 ||
    { cat "$tmp/echt.log" >&2; exit 1; }
pruefe "ohne Tests kein GTest" bash -c '! grep -qiE "^(GTest|benchmark)_DIR:PATH=/" "$1"' _ "$tmp/echt/CMakeCache.txt"

if [ "$fehler" -ne 0 ]; then exit 1; fi
echo "scripts/paket geprüft"

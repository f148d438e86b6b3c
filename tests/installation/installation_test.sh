#!/usr/bin/env bash
# Installs the build twice into temporary directories and checks the tree: once staged with
# DESTDIR for /opt/melvorad (what a package would do), once straight into a station directory,
# whose installed tools must then find the station's files beside themselves.
set -euo pipefail
build="$1"
quellen="$2"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/pruefhilfe.sh"
png_groesse() { # width of a PNG from its IHDR chunk
    od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'
}

DESTDIR="$tmp/paket" cmake --install "$build" --prefix /opt/melvorad > "$tmp/paket.log"
p="$tmp/paket/opt/melvorad"
for programm in melvorad melvorad-pruefen melvorad-leitstelle; do
    pruefe "$programm ausführbar" test -x "$p/bin/$programm"
done
for datei in StichwortInfo.txt OrtInfo.txt; do
    pruefe "$datei neben dem Programm" cmp -s "$quellen/data/$datei" "$p/bin/$datei"
    pruefe "$datei als Beispiel" cmp -s "$quellen/data/$datei" "$p/share/melvorad/beispiel/$datei"
done
for n in 16 32 48; do
    icon="$p/share/icons/hicolor/${n}x${n}/apps/melvorad.png"
    pruefe "Icon $n" test "$(png_groesse "$icon")" = "$n"
done
menue="$p/share/applications/melvorad.desktop"
pruefe "Menüeintrag Exec" enthaelt "$menue" "Exec=/opt/melvorad/bin/melvorad"
pruefe "Menüeintrag Icon" enthaelt "$menue" \
    "Icon=/opt/melvorad/share/icons/hicolor/48x48/apps/melvorad.png"
pruefe "Menüeintrag einrichten" enthaelt "$menue" "Exec=/opt/melvorad/bin/melvorad /setup"
autostart="$p/share/melvorad/autostart/melvorad-autostart.desktop"
pruefe "Autostart Exec" enthaelt "$autostart" "Exec=/opt/melvorad/bin/melvorad"
dienst="$p/share/melvorad/systemd/melvorad.service"
for zeile in "ExecStart=/opt/melvorad/bin/melvorad" "Restart=on-failure" "RestartSec=5" \
    "Type=notify" "WatchdogSec=30" \
    "Environment=MELVORAD_DIR=/opt/melvorad/bin/" "PartOf=graphical-session.target" \
    "After=graphical-session.target" "WantedBy=graphical-session.target"; do
    pruefe "Dienst: $zeile" enthaelt "$dienst" "$zeile"
done
pruefe "kein Staging-Pfad in den Vorlagen" \
    bash -c '! grep -rqF "$1" "$2/share/applications" "$2/share/melvorad"' _ "$tmp/paket" "$p"
if command -v desktop-file-validate > /dev/null; then
    pruefe "Menüeintrag gültig" desktop-file-validate "$menue"
    pruefe "Autostart gültig" desktop-file-validate "$autostart"
fi

# A reinstall keeps the station's edited tables and refreshes the samples.
printf 'F1;eigene Zeile;LF 1;11\r\n' > "$p/bin/StichwortInfo.txt"
printf 'veraltet' > "$p/share/melvorad/beispiel/StichwortInfo.txt"
DESTDIR="$tmp/paket" cmake --install "$build" --prefix /opt/melvorad > "$tmp/paket2.log"
pruefe "eigene Tabelle behalten" enthaelt "$p/bin/StichwortInfo.txt" $'F1;eigene Zeile;LF 1;11\r'
pruefe "Beispiel erneuert" cmp -s "$quellen/data/StichwortInfo.txt" \
    "$p/share/melvorad/beispiel/StichwortInfo.txt"

# Straight into a station's directory: the installed tools use the files beside them.
w="$tmp/wache"
cmake --install "$build" --prefix "$w" > "$tmp/wache.log"
pruefe "Exec im Stationsverzeichnis" enthaelt "$w/share/applications/melvorad.desktop" \
    "Exec=$w/bin/melvorad"
ausgabe="$(env -u MELVORAD_DIR "$w/bin/melvorad-pruefen" stichwort "F BMA")"
pruefe "Prüfwerkzeug liest die Tabelle neben sich" grep -q "AusgangCode: 15" <<< "$ausgabe"
if command -v systemd-analyze > /dev/null; then
    pruefe "Dienst gültig" systemd-analyze verify "$w/share/melvorad/systemd/melvorad.service"
fi
pruefe "Leitstelle läuft installiert" "$w/bin/melvorad-leitstelle" --anzeigen --beispiel 1

if [ "$fehler" -ne 0 ]; then
    echo "--- Installationsprotokoll ---" >&2
    cat "$tmp/paket.log" >&2
    exit 1
fi
echo "Installation geprüft"

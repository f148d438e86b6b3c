#!/usr/bin/env bash
# The Debian package as a station administrator meets it: built with CPack from this build,
# looked at with dpkg-deb and lintian, installed with dpkg into a throw-away root (no
# container: dpkg --root with an empty database of its own, dependencies not checked as the
# root holds no other package; the executables run against this machine's libraries), started
# twice from there for a user of its own, and removed again. The station's files stay.
set -euo pipefail
build="$1"
quellen="$2"
tmp="$(mktemp -d)"
programm=""
aufraeumen() {
    [ -n "$programm" ] && kill -KILL "$programm" 2> /dev/null || true
    rm -rf "$tmp"
}
trap aufraeumen EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/pruefhilfe.sh"
for werkzeug in cpack dpkg-deb dpkg lintian; do
    command -v "$werkzeug" > /dev/null || { echo "FEHLER: $werkzeug fehlt (scripts/setup)" >&2; exit 1; }
done

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$tmp/bau" > "$tmp/cpack.log" 2>&1 ||
    { cat "$tmp/cpack.log" >&2; exit 1; }
deb="$(ls "$tmp"/bau/melvorad_*_*.deb)"
pruefe "Dateiname melvorad_VERSION_ARCH.deb" \
    test "$(basename "$deb")" = "melvorad_$(dpkg-deb -f "$deb" Version)_$(dpkg --print-architecture).deb"

# The file list: the three executables and nothing else in /usr/bin, nothing outside /usr.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' > "$tmp/liste"
for datei in /usr/bin/melvorad /usr/bin/melvorad-pruefen /usr/bin/melvorad-leitstelle \
    /usr/share/applications/melvorad.desktop \
    /usr/share/icons/hicolor/16x16/apps/melvorad.png /usr/share/icons/hicolor/32x32/apps/melvorad.png \
    /usr/share/icons/hicolor/48x48/apps/melvorad.png \
    /usr/share/melvorad/autostart/melvorad-autostart.desktop \
    /usr/share/melvorad/systemd/melvorad.service \
    /usr/share/melvorad/beispiel/StichwortInfo.txt /usr/share/melvorad/beispiel/OrtInfo.txt \
    /usr/share/doc/melvorad/handbuch.md /usr/share/doc/melvorad/copyright \
    /usr/share/doc/melvorad/changelog.gz /usr/sbin/wache-einrichten; do
    pruefe "im Paket: $datei" enthaelt "$tmp/liste" "$datei"
done
pruefe "nur die Programme in /usr/bin" \
    test "$(grep -c '^/usr/bin/.' "$tmp/liste")" = 3
pruefe "nichts außerhalb von /usr" bash -c '! grep -v "^/usr/\|^/$" "$1"' _ "$tmp/liste"

# Dependencies: the shared libraries' packages, the fonts and Qt's German texts.
abhaengig="$(dpkg-deb -f "$deb" Depends)"
for paket in fonts-liberation qt6-translations-l10n libc6 libqt6widgets6 libqt6printsupport6 \
    libqt6serialport6 libcurl4 libsystemd0; do
    pruefe "hängt ab von $paket" grep -qE "(^|, )$paket( |,|$)" <<< "$abhaengig"
done

# No lintian errors; the warnings that remain are printed with the test's output.
lintian --tag-display-limit 0 "$deb" > "$tmp/lintian.log" 2>&1 || true
cat "$tmp/lintian.log"
pruefe "lintian ohne Fehler" bash -c '! grep -q "^E: " "$1"' _ "$tmp/lintian.log"

# Installed into a throw-away root.
w="$tmp/wurzel"
mkdir -p "$w/var/lib/dpkg/info" "$w/var/lib/dpkg/updates"
touch "$w/var/lib/dpkg/status"
dpkg_w() {
    local nicht_root=()
    [ "$(id -u)" -eq 0 ] || nicht_root=(--force-not-root)
    dpkg --root="$w" --log="$tmp/dpkg.log" --force-depends "${nicht_root[@]}" "$@"
}
dpkg_w -i "$deb" > "$tmp/dpkg-i.log" 2>&1 || { cat "$tmp/dpkg-i.log" >&2; exit 1; }
# Every library an installed executable links (its NEEDED entries, as dpkg-shlibdeps reads
# them) comes from a package named in Depends, so apt brings it along on a bare station.
namen="$(tr ',' '\n' <<< "$abhaengig" | sed 's/^ *//; s/[ (].*//')"
for programm_datei in "$w"/usr/bin/*; do
    for bibliothek in $(readelf -d "$programm_datei" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
        pfad="$(ldd "$programm_datei" | awk -v n="$bibliothek" '$1 == n && $3 ~ /^\// { print $3 }')"
        [ -n "$pfad" ] || continue # the dynamic loader itself
        paket="$(dpkg -S "$(readlink -f "$pfad")" 2> /dev/null || dpkg -S "$pfad" 2> /dev/null || true)"
        paket="${paket%%:*}"
        pruefe "$(basename "$programm_datei"): $bibliothek aus ${paket:-?} steht in Depends" \
            grep -qxF "${paket:-?}" <<< "$namen"
    done
done
dienst="$w/usr/share/melvorad/systemd/melvorad.service"
for zeile in "Type=notify" "WatchdogSec=30" "Restart=on-failure" "ExecStart=/usr/bin/melvorad"; do
    pruefe "Dienst: $zeile" enthaelt "$dienst" "$zeile"
done
pruefe "Dienst ohne MELVORAD_DIR" bash -c '! grep -q "^Environment=MELVORAD_DIR" "$1"' _ "$dienst"
pruefe "Menüeintrag Exec" enthaelt "$w/usr/share/applications/melvorad.desktop" "Exec=/usr/bin/melvorad"
pruefe "keine Tabellen neben den Programmen" bash -c '! ls "$1"/usr/bin/*.txt 2> /dev/null' _ "$w"

# A user of its own: the program directory is ~/.local/share/melvorad/.
heim="$tmp/heim"
mkdir -p "$heim"
benutzer=(env -u MELVORAD_DIR -u XDG_DATA_HOME HOME="$heim" LANG=de_DE.UTF-8
    QT_QPA_PLATFORM=offscreen CUPS_SERVER="$tmp/kein-cups.sock")
d="$heim/.local/share/melvorad"
"${benutzer[@]}" "$w/usr/bin/melvorad-pruefen" --help > "$tmp/hilfe.txt"
pruefe "melvorad-pruefen --help nennt das Verzeichnis" \
    grep -qF "Programmverzeichnis (ohne --verzeichnis): $d/" "$tmp/hilfe.txt"

# Starts the installed program, waits for its start-up check in the event log, stops it as
# systemd does.
starten() {
    rm -f "$d/FehlerLog.txt"
    "${benutzer[@]}" "$w/usr/bin/melvorad" > "$tmp/konsole.txt" 2>&1 &
    programm=$!
    local i
    for i in $(seq 1 300); do
        grep -q "Startpr" "$d/FehlerLog.txt" 2> /dev/null && break
        sleep 0.1
    done
    kill -TERM "$programm"
    local status=0
    wait "$programm" || status=$?
    programm=""
    pruefe "Programm beendet sich auf SIGTERM" test "$status" = 0
    pruefe "Startprüfung protokolliert" grep -q "Kein Drucker eingetragen" "$d/FehlerLog.txt"
}
starten
for datei in StichwortInfo.txt OrtInfo.txt; do
    pruefe "erster Start: $datei angelegt" cmp -s "$quellen/data/$datei" "$d/$datei"
done
printf 'F BMA;eigene Zeile;LF 1;77\r\n' > "$d/StichwortInfo.txt"
starten
pruefe "zweiter Start: eigene Tabelle behalten" enthaelt "$d/StichwortInfo.txt" $'F BMA;eigene Zeile;LF 1;77\r'
ausgabe="$("${benutzer[@]}" "$w/usr/bin/melvorad-pruefen" stichwort "F BMA")"
pruefe "Prüfwerkzeug liest die Tabelle des Benutzers" grep -q "AusgangCode: 77" <<< "$ausgabe"

# Reinstalling (an upgrade) and removing leave the station's files alone.
dpkg_w -i "$deb" > /dev/null 2>&1
pruefe "nach erneuter Installation behalten" enthaelt "$d/StichwortInfo.txt" $'F BMA;eigene Zeile;LF 1;77\r'
dpkg_w --purge melvorad > "$tmp/dpkg-r.log" 2>&1 || { cat "$tmp/dpkg-r.log" >&2; exit 1; }
pruefe "entfernt" test ! -e "$w/usr/bin/melvorad"
pruefe "Dateien der Wache bleiben" enthaelt "$d/StichwortInfo.txt" $'F BMA;eigene Zeile;LF 1;77\r'
pruefe "Protokoll bleibt" test -s "$d/FehlerLog.txt"

if [ "$fehler" -ne 0 ]; then
    echo "--- Konsole des Programms ---" >&2
    cat "$tmp/konsole.txt" >&2
    exit 1
fi
echo "Paket geprüft: $(basename "$deb"), $(stat -c %s "$deb") Bytes"

#!/usr/bin/env bash
# scripts/wache-einrichten on throw-away roots (--wurzel) made of copies of Debian 12's files
# (tests/wache/wurzel) plus a staged cmake --install of this build for the templates. Checks
# each edit, that --nur-zeigen changes nothing and lists exactly what the real run then changes,
# that a second run changes nothing, and that nothing outside the listed files is touched.
# Needs root (useradd --prefix, chown); skipped otherwise.
set -euo pipefail
build="$1"
quellen="$(cd "$2" && pwd)"
skript="$quellen/scripts/wache-einrichten"
[ "$(id -u)" -eq 0 ] || { echo "Übersprungen: braucht root"; exit 77; }
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
source "$(dirname "${BASH_SOURCE[0]}")/../support/pruefhilfe.sh"

DESTDIR="$tmp/installiert" cmake --install "$build" --prefix /opt/melvorad > /dev/null
vorlage="/opt/melvorad/share/melvorad/autostart/melvorad-autostart.desktop"
einheit_vorlage="/opt/melvorad/share/melvorad/systemd/melvorad.service"

neue_wurzel() { # neue_wurzel NAME: the Debian files plus the installed templates
    local w="$tmp/$1"
    cp -a "$quellen/tests/wache/wurzel" "$w"
    mkdir -p "$w/opt/melvorad/share/melvorad"
    cp -a "$tmp/installiert/opt/melvorad/share/melvorad/." "$w/opt/melvorad/share/melvorad/"
    printf '%s' "$w"
}
# Every path with its type, mode, owner, link target and content checksum.
bestand() {
    (cd "$1" && find . -printf '%p %y %m %U:%G %l ' -exec sh -c \
        'if [ -f "$1" ] && [ ! -L "$1" ]; then sha256sum < "$1"; else echo; fi' _ {} \; | sort)
}
geaenderte_pfade() { # geaenderte_pfade VORHER NACHHER: the station paths that differ
    { diff <(printf '%s\n' "$1") <(printf '%s\n' "$2") || true; } | sed -n 's/^[<>] \.\([^ ]*\) .*/\1/p' | sort -u
}
aenderungen() { grep -E '^(Befehl|Datei|alt|neu):' <<< "$1" || true; }
genannte_pfade() { sed -n 's/^Datei: //p' <<< "$1" | sed 's#/$##' | sort -u; }
# Beside the named paths, what the standard tools write: shadow's backups ("/etc/passwd-"), the
# files useradd copies from /etc/skel into a new home, and the user tables, which a shown
# useradd or usermod command writes.
nebenbei() { # nebenbei NEUES_HEIM AUSGABE: drops those from a list of paths
    local muster='^/etc/(passwd|group|shadow|gshadow|subuid|subgid)-$'
    [ -z "$1" ] || muster="$muster|^$1/."
    ! grep -qE '^Befehl: (useradd|usermod) ' <<< "$2" ||
        muster="$muster|^/etc/(passwd|group|shadow|gshadow|subuid|subgid)$"
    grep -vE "$muster" || true
}

# One full round on a root: --nur-zeigen, the real run, a second run. Leaves the outputs in
# $gezeigt, $lauf, $zweiter, and the paths the real run changed in $geaendert.
runde() { # runde WURZEL NEUES_HEIM ARGUMENTE... (NEUES_HEIM empty for an existing user)
    local w="$1" heim="$2"
    shift 2
    local vor nach rc=0
    vor="$(bestand "$w")"
    gezeigt="$("$skript" --wurzel "$w" --nur-zeigen "$@")" || rc=$?
    pruefe "--nur-zeigen $* Rückgabe $rc" test "$rc" = 0
    gleich "--nur-zeigen $* ändert nichts" "$vor" "$(bestand "$w")"
    lauf="$("$skript" --wurzel "$w" "$@")" || rc=$?
    pruefe "Lauf $* Rückgabe $rc" test "$rc" = 0
    nach="$(bestand "$w")"
    gleich "--nur-zeigen $* nennt genau die Änderungen des Laufs" \
        "$(aenderungen "$gezeigt")" "$(aenderungen "$lauf")"
    geaendert="$(geaenderte_pfade "$vor" "$nach")"
    gleich "$*: jede genannte Datei ist geändert" "" \
        "$(comm -23 <(genannte_pfade "$lauf") <(printf '%s\n' "$geaendert"))"
    gleich "$*: nichts außer den genannten Dateien geändert" "" \
        "$(comm -13 <(genannte_pfade "$lauf") <(printf '%s\n' "$geaendert") | nebenbei "$heim" "$lauf")"
    zweiter="$("$skript" --wurzel "$w" "$@")" || rc=$?
    pruefe "zweiter Lauf $* Rückgabe $rc" test "$rc" = 0
    gleich "zweiter Lauf $* ändert nichts" "$nach" "$(bestand "$w")"
    pruefe "zweiter Lauf $* sagt es" grep -qxF "Nichts geändert: alles war schon eingerichtet." <<< "$zweiter"
    gleich "zweiter Lauf $* nennt keine Änderung" "" "$(aenderungen "$zweiter")"
}
# The lines of FILE that differ from the copy in tests/wache/wurzel, as "-old" and "+new".
zeilen_diff() { # zeilen_diff WURZEL DATEI
    diff "$quellen/tests/wache/wurzel$2" "$1$2" | sed -n 's/^< /-/p; s/^> /+/p' || true
}
besitzer() { stat -c %U:%G "$1"; }
uid_von() { awk -F: -v n="$2" '$1 == n { print $3 ":" $4 }' "$1/etc/passwd"; }

# --- gdm3 (Debian's GNOME), a new user, the autostart entry -------------------------------
w="$(neue_wurzel gdm)"
mkdir "$w/home"
runde "$w" /home/wache wache
pruefe "gdm: sagt, dass es wache anlegt" grep -qF "Befehl: useradd " <<< "$gezeigt"
pruefe "gdm: nennt useradd unter Würde ausführen" bash -c \
    'grep -A1 "^Würde ausführen:" <<< "$1" | grep -qE "^  useradd .* wache$"' _ "$gezeigt"
pruefe "gdm: Bericht nennt useradd als ausgeführt" grep -qE "^  useradd .* wache$" <<< "$lauf"
gleich "gdm: daemon.conf, nur die drei Zeilen" "$(printf '%s\n' \
    '-#WaylandEnable=false' '-#  AutomaticLoginEnable = true' '-#  AutomaticLogin = user1' \
    '+WaylandEnable=false' '+AutomaticLoginEnable=true' '+AutomaticLogin=wache')" \
    "$(zeilen_diff "$w" /etc/gdm3/daemon.conf | sort -r)"
pruefe "gdm: die Schlüssel stehen in [daemon]" test "$(awk '/^\[/ { s = $0 } /^(AutomaticLogin|WaylandEnable)/ { print s }' \
    "$w/etc/gdm3/daemon.conf" | sort -u)" = "[daemon]"
gleich "gdm: locale.gen, nur de_DE.UTF-8" "$(printf '%s\n' '-# de_DE.UTF-8 UTF-8' '+de_DE.UTF-8 UTF-8')" \
    "$(zeilen_diff "$w" /etc/locale.gen)"
pruefe "gdm: wache in passwd" grep -qE '^wache:x:1001:1001:Melvorad-Wache:/home/wache:/bin/bash$' "$w/etc/passwd"
pruefe "gdm: wache in dialout" enthaelt "$w/etc/group" "dialout:x:20:wache"
pruefe "gdm: wache in gshadow dialout" enthaelt "$w/etc/gshadow" "dialout:*::wache"
pruefe "gdm: dconf-Profil" test "$(cat "$w/etc/dconf/profile/user")" = $'user-db:user\nsystem-db:local'
dconf="$w/etc/dconf/db/local.d/50-melvorad-wache"
for zeile in "idle-delay=uint32 0" "lock-enabled=false" "idle-activation-enabled=false" \
    "disable-lock-screen=true" "sleep-inactive-ac-type='nothing'" \
    "sleep-inactive-battery-type='nothing'" "idle-dim=false"; do
    pruefe "gdm: dconf $zeile" enthaelt "$dconf" "$zeile"
    pruefe "gdm: gesperrt ${zeile%%=*}" grep -qE "/${zeile%%=*}\$" \
        "$w/etc/dconf/db/local.d/locks/50-melvorad-wache"
done
pruefe "gdm: udev-Regel für ModemManager" grep -qF 'ENV{ID_MM_DEVICE_IGNORE}="1"' \
    "$w/etc/udev/rules.d/70-melvorad-serielle.rules"
pruefe "gdm: kein brltty-Verweis ohne brltty-Regel" test ! -e "$w/etc/udev/rules.d/85-brltty.rules"
autostart="$w/home/wache/.config/autostart/melvorad-autostart.desktop"
pruefe "gdm: Autostart ist die Vorlage" cmp -s "$w$vorlage" "$autostart"
id_wache="$(uid_von "$w" wache)"
for pfad in .config .config/autostart .config/autostart/melvorad-autostart.desktop; do
    pruefe "gdm: ~/$pfad gehört wache" test "$(stat -c %u:%g "$w/home/wache/$pfad")" = "$id_wache"
done
pruefe "gdm: kein Dienst" test ! -e "$w/home/wache/.config/systemd"
for befehl in "dconf update" "udevadm control --reload" "locale-gen"; do
    pruefe "gdm: Bericht nennt $befehl" grep -qxF "  $befehl" <<< "$lauf"
done
pruefe "gdm: Bericht nennt den Neustart" grep -qF "Neu starten" <<< "$lauf"

# The administrator's own edits stay: a changed autostart copy is reported, not overwritten.
echo "Exec=env MELVORAD_DIR=/srv/wache/ /opt/melvorad/bin/melvorad" >> "$autostart"
vorher="$(bestand "$w")"
ausgabe="$("$skript" --wurzel "$w" wache)"
gleich "gdm: eigene Autostart-Kopie bleibt" "$vorher" "$(bestand "$w")"
pruefe "gdm: eigene Autostart-Kopie wird genannt" grep -qF "weicht von der Vorlage" <<< "$ausgabe"

# To the service: the own entry is put aside and named, its MELVORAD_DIR goes with the service;
# back without --dienst, the entry is in force again.
runde "$w" "" --dienst wache
gesichert="$autostart.gesichert"
zusatz="$w/home/wache/.config/systemd/user/melvorad.service.d/umgebung.conf"
pruefe "dienst: eigener Eintrag beiseite, nicht gelöscht" grep -qF "MELVORAD_DIR=/srv/wache/" "$gesichert"
pruefe "dienst: kein Eintrag neben dem Dienst" test ! -e "$autostart"
pruefe "dienst: Umgebung des Eintrags beim Dienst" grep -qxF "Environment=MELVORAD_DIR=/srv/wache/" "$zusatz"
pruefe "dienst: Zusatz gehört wache" test "$(stat -c %u:%g "$zusatz")" = "$id_wache"
pruefe "dienst: Bericht nennt den beiseite gelegten Eintrag" grep -qF "ist jetzt /home/wache/.config/autostart/melvorad-autostart.desktop.gesichert" <<< "$lauf"
pruefe "dienst: --nur-zeigen zeigt die Umgebung" grep -qxF "neu: Environment=MELVORAD_DIR=/srv/wache/" <<< "$gezeigt"
runde "$w" "" wache
pruefe "zurück: eigener Eintrag wieder in Kraft" grep -qF "MELVORAD_DIR=/srv/wache/" "$autostart"
pruefe "zurück: nichts mehr beiseite" test ! -e "$gesichert"
pruefe "zurück: Dienst aus" test ! -L "$w/home/wache/.config/systemd/user/graphical-session.target.wants/melvorad.service"

# An empty root is refused with what it must hold.
mkdir "$tmp/leer"
rc=0
ausgabe="$("$skript" --wurzel "$tmp/leer" --nur-zeigen wache 2>&1)" || rc=$?
pruefe "leere Wurzel: Rückgabe 2" test "$rc" = 2
pruefe "leere Wurzel: nennt, was fehlt" grep -qF "muss Kopien dieser Dateien des Zielsystems enthalten" <<< "$ausgabe"
pruefe "leere Wurzel: kein awk-Fehler" bash -c '! grep -q awk <<< "$1"' _ "$ausgabe"

# --- LightDM, an existing user, the user service, then back to autostart ------------------
w="$(neue_wurzel lightdm)"
echo /usr/sbin/lightdm > "$w/etc/X11/default-display-manager"
mkdir -p "$w/home/admin" "$w/usr/lib/udev/rules.d"
chown 1000:1000 "$w/home/admin"
echo 'ACTION=="add", ENV{PRODUCT}=="1a86/7523/*", GOTO="brltty_usb_run"' > "$w/usr/lib/udev/rules.d/85-brltty.rules"
runde "$w" "" --dienst admin
pruefe "lightdm: kein useradd für einen vorhandenen Benutzer" bash -c '! grep -q "^Befehl: useradd" <<< "$1"' _ "$lauf"
gleich "lightdm: lightdm.conf, nur autologin-user" "$(printf '%s\n' '-#autologin-user=' '+autologin-user=admin')" \
    "$(zeilen_diff "$w" /etc/lightdm/lightdm.conf)"
pruefe "lightdm: autologin-user in [Seat:*]" test "$(awk '/^\[/ { s = $0 } /^autologin-user=/ { print s }' \
    "$w/etc/lightdm/lightdm.conf")" = "[Seat:*]"
pruefe "lightdm: daemon.conf von gdm3 unberührt" test -z "$(zeilen_diff "$w" /etc/gdm3/daemon.conf)"
pruefe "lightdm: admin in dialout" enthaelt "$w/etc/group" "dialout:x:20:admin"
pruefe "lightdm: passwd unberührt" test -z "$(zeilen_diff "$w" /etc/passwd)"
pruefe "lightdm: kein dconf ohne GNOME" test ! -e "$w/etc/dconf"
pruefe "lightdm: brltty-Regel abgeschaltet" test "$(readlink "$w/etc/udev/rules.d/85-brltty.rules")" = /dev/null
einheit="$w/home/admin/.config/systemd/user/melvorad.service"
pruefe "lightdm: Dienst ist die Vorlage" cmp -s "$w$einheit_vorlage" "$einheit"
verweis="$w/home/admin/.config/systemd/user/graphical-session.target.wants/melvorad.service"
pruefe "lightdm: Dienst eingeschaltet" test "$(readlink "$verweis")" = ../melvorad.service
pruefe "lightdm: Verweis gehört admin" test "$(stat -c %u:%g "$verweis")" = 1000:1000
pruefe "lightdm: kein Autostart neben dem Dienst" test ! -e "$w/home/admin/.config/autostart"
pruefe "lightdm: Sperre von Hand" grep -qF "LightDM: Bildschirmsperre" <<< "$lauf"

# The administrator's own environment in the unit goes with the autostart entry.
sed -i 's|^ExecStart=|Environment=MELVORAD_DIR=/srv/admin/\nExecStart=|' "$einheit"
gezeigt="$("$skript" --wurzel "$w" --nur-zeigen admin)"
lauf="$("$skript" --wurzel "$w" admin)"
pruefe "zurück zum Autostart: Umgebung des Dienstes" grep -qF "Exec=env MELVORAD_DIR=/srv/admin/ /opt/melvorad/bin/melvorad" \
    "$w/home/admin/.config/autostart/melvorad-autostart.desktop"
pruefe "zurück zum Autostart: eigene Dienst-Datei bleibt" grep -qF "Die eigene Dienst-Datei" <<< "$lauf"
gleich "zurück zum Autostart: --nur-zeigen wie der Lauf" "$(aenderungen "$gezeigt")" "$(aenderungen "$lauf")"
pruefe "zurück zum Autostart: Dienst ausgeschaltet" test ! -L "$verweis"
pruefe "zurück zum Autostart: Autostart da" test -e "$w/home/admin/.config/autostart/melvorad-autostart.desktop"
pruefe "zurück zum Autostart: sagt es" grep -qF "Benutzerdienst melvorad.service ist abgeschaltet" <<< "$lauf"

# --- Files that differ from Debian's: the edit takes the line that is there ---------------
w="$(neue_wurzel abweichend)"
mkdir -p "$w/home" "$w/etc/dconf/profile"
printf '[daemon]\nAutomaticLogin = admin\nAutomaticLoginEnable=true\n\n[security]\n' > "$w/etc/gdm3/daemon.conf"
printf 'user-db:user\n' > "$w/etc/dconf/profile/user"
sed -i '/de_DE.UTF-8 UTF-8/d' "$w/etc/locale.gen"
runde "$w" /home/wache --anmeldung gdm3 wache
gleich "abweichend: gdm3 ersetzt den aktiven Wert, ergänzt den fehlenden" \
    "$(printf '%s\n' '[daemon]' 'WaylandEnable=false' 'AutomaticLogin=wache' 'AutomaticLoginEnable=true' '' '[security]')" \
    "$(cat "$w/etc/gdm3/daemon.conf")"
pruefe "abweichend: alte Zeile genannt" grep -qxF "alt: AutomaticLogin = admin" <<< "$gezeigt"
pruefe "abweichend: Profil ergänzt" test "$(cat "$w/etc/dconf/profile/user")" = $'user-db:user\nsystem-db:local'
pruefe "abweichend: locale.gen ergänzt" test "$(tail -n1 "$w/etc/locale.gen")" = "de_DE.UTF-8 UTF-8"
w2="$(neue_wurzel abschnitt)"
printf '[LightDM]\n# autologin-user = Kommentar im falschen Abschnitt\n' > "$w2/etc/lightdm/lightdm.conf"
"$skript" --wurzel "$w2" --anmeldung lightdm admin > /dev/null || true
gleich "abweichend: fehlender Abschnitt [Seat:*] angehängt" \
    "$(printf '%s\n' '[LightDM]' '# autologin-user = Kommentar im falschen Abschnitt' '' '[Seat:*]' 'autologin-user=admin')" \
    "$(cat "$w2/etc/lightdm/lightdm.conf")"

# --- Wrong calls and what cannot be done --------------------------------------------------
for aufruf in "" "../etc" "Wache" "root" "--unbekannt wache" "--anmeldung sddm wache" "a b" \
    "wache --anmeldung"; do
    rc=0
    # shellcheck disable=SC2086 # the table holds whole argument lists
    "$skript" --nur-zeigen $aufruf > /dev/null 2>&1 || rc=$?
    pruefe "Aufruf \"$aufruf\" wird abgelehnt (2, nicht $rc)" test "$rc" = 2
done
w="$(neue_wurzel beide)"
rm "$w/etc/X11/default-display-manager"
mkdir "$w/home"
vorher="$(bestand "$w")"
rc=0
ausgabe="$("$skript" --wurzel "$w" --nur-zeigen --vorlagen /nirgends wache)" || rc=$?
pruefe "gdm3 und LightDM ohne Wahl: Rückgabe 1" test "$rc" = 1
pruefe "gdm3 und LightDM ohne Wahl: verlangt --anmeldung" grep -qF -- "--anmeldung gdm3 oder --anmeldung lightdm" <<< "$ausgabe"
pruefe "fehlende Vorlage wird genannt" grep -qF "Autostart-Vorlage nicht gefunden" <<< "$ausgabe"
gleich "--nur-zeigen mit Fehlern ändert nichts" "$vorher" "$(bestand "$w")"

if [ "$fehler" -ne 0 ]; then exit 1; fi
echo "wache-einrichten geprüft"

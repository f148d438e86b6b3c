# What the shell tests share (sourced): checks that note a failure in $fehler and go on, so
# that one run names every fault; the test ends with exit 1 when $fehler is set.
fehler=0
pruefe() { # pruefe BESCHREIBUNG BEFEHL...
    local was="$1"; shift
    if ! "$@"; then echo "FEHLER: $was" >&2; fehler=1; fi
}
gleich() { # gleich BESCHREIBUNG ERWARTET ERHALTEN
    if [ "$2" != "$3" ]; then
        printf 'FEHLER: %s\n--- erwartet\n%s\n--- erhalten\n%s\n' "$1" "$2" "$3" >&2
        fehler=1
    fi
}
enthaelt() { grep -qxF -- "$2" "$1"; } # enthaelt DATEI ZEILE

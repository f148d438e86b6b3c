#pragma once
// One evaluated dispatch as it is handed to everyone who shows or passes on alarms: the record,
// what the station's tables said about it, the page as it was printed and shown, its map and
// the archived file. Made once by the evaluation and never changed, so consumers on other
// threads may read it without a lock.

#include "common/json.h"
#include "common/text.h"
#include "intake/tdepesche.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"

#include <QImage>
#include <array>
#include <chrono>
#include <optional>
#include <string>

struct TAlarm {
    using TUhr = std::chrono::system_clock;

    TDepesche Depesche; // a copy, without completion handler and receive buffer
    bool Erneut = false;
    bool Vollalarm = false;  // the station's own unit: the full alarm
    bool Alarmseite = false; // its alarm page was made (own unit, keyword not cut off)
    TUhr::time_point Ausgewertet;
    std::optional<TStichwortElement> Stichwort; // the keyword row found, if any
    std::optional<TOrtErgebnis> Ort;            // the place notes, looked up for full alarms
    QImage Seite;                               // the page as shown on screen
    QImage Karte;                               // null when no map was fetched
    std::string Archiv; // file name of the archived PDF (Windows-1252), empty when none
};

// The twelve fields of a record as programs and people read them, in the order the alarm's
// JSON and the check tool list them: the key (the field's name) and the German word (UTF-8).
// Nummer is the one field that is not text.
struct TDepescheFeld {
    const char* Schluessel;
    const char* Bezeichnung;
    std::string TDepesche::*Text; // null for Nummer
};
extern const std::array<TDepescheFeld, 12> DepescheFelder;

// The notice a cut telegram gets on the page, the screen and the monitor (Windows-1252).
inline constexpr TAnsi UnvollstaendigHinweis =
    u8"Telegramm unvollständig empfangen – Rücksprache halten"_ansi;
// What of a telegram arrived: a complete one has everything; of a cut one the number only
// once the "*" after it came, the special-rights flag only as a whole marker. What did not
// arrive is never shown as a value (no number 0, no "without special rights").
bool NummerEmpfangen(const TDepesche& D);
bool SonderrechteEmpfangen(const TDepesche& D);

// The JSON object of the alarm, UTF-8: the record's fields as the check tool's
// "telegramm --json" gives them (with "Alarmseite"), then "Unvollstaendig", "Ausgewertet",
// "Erneut", "Vollalarm", "StichwortZeile", "OrtZeile" and "Archiv". "Nummer" and
// "Sonderrechte" are null when they did not arrive; the place notes' lines end in "\n".
// With a map that carries them, "Wasserstellen" follows: the nearest water points, nearest
// first, each {"Art", "Durchmesser" (null when unknown), "Nummer", "Meter", "Richtung",
// "Breite", "Laenge", "Text"}.
std::string AlarmJson(const TAlarm& Alarm);
// The same object, open for a consumer to add members of its own at the end.
TJsonObjekt AlarmJsonObjekt(const TAlarm& Alarm);
// The record's part of it, the fields in the order of DepescheFelder, then "Sonderrechte",
// "Zeitpunkt" (to the second), "Telegramm" and "AlsText"; the check tool's "telegramm --json"
// gives the same.
void DepescheJson(TJsonObjekt& Json, const TDepesche& D);
// The key of the map image's text that holds that list as JSON.
inline constexpr const char* WasserstellenText = "Wasserstellen";

// "2026-11-01T14:03:07.123+01:00", local time with its offset.
std::string IsoZeit(TAlarm::TUhr::time_point Zeit);

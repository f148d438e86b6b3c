#pragma once
// The state of the two serial lines as everyone who shows or passes it on gets it (the
// browser monitor, the message broker), with its one JSON form.

#include "talarm.h"

#include <optional>
#include <string>

struct TLeitungsStand {
    bool EingangVerbunden = false;
    std::optional<TAlarm::TUhr::time_point> LetzteDaten; // the last byte on the input line
    bool AusgangVerbunden = false;
    bool operator==(const TLeitungsStand&) const = default;
};

// {"Eingang":{"verbunden":true,"letzteDaten":"2026-…"|null},"Ausgang":{"verbunden":false}}
std::string LeitungenJson(const TLeitungsStand& Stand);

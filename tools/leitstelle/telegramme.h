#pragma once
// Where the simulator's telegrams come from: a file of telegrams, the built-in sample alarms
// or a record composed from the command line. Texts are Windows-1252, as on the line.

#include "intake/tdepesche.h"
#include "settings/teinstellungen.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// One telegram to send: a text as it stands, or a record whose alarm time and number are
// filled in just before it goes out.
struct TSendung {
    std::string Text;
    std::optional<TDepesche> Vorlage;
};

// The telegrams of a file, one a line, in Windows-1252 from a file in Windows-1252 or UTF-8
// (see DateiText); a character Windows-1252 lacks is named on standard error. Blank lines are
// skipped, a CR before the line end is dropped.
std::vector<std::string> TelegrammeAusDatei(const std::filesystem::path& Pfad);
std::vector<std::string> TelegrammeAusText(std::string Inhalt);

// A few alarms that fit the sample reference files, for the station's own unit, the last one
// for another unit.
std::vector<TDepesche>
BeispielAlarme(const std::string& EigeneEinheit = TEinstellungen::VorgabeEigeneEinheit);
// A first dispatch number that grows from run to run and stays a positive 32-bit number.
std::uint32_t StartNummer();

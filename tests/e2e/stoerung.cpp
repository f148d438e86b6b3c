/*
 * Builds the telegram and log texts that the fault cases compare, and polls a running station's
 * event log for them.
 */
#include "stoerung.h"

#include "common/text.h"

#include <algorithm>
#include <filesystem>

std::string Volldepesche(int Nummer)
{
    return u8"Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*"
           u8"Meier*ZO 7*"_ansi +
           std::to_string(Nummer) + "*SR";
}

std::string Ausgewertet(const std::string& Telegramm)
{
    return "Depesche ausgewertet: \"" + Telegramm + "\"";
}

// Each poll reads the log afresh and compares whole messages, so a line that merely contains Zeile
// doesn't count.
bool WarteAufMeldung(const TStation& Station, const std::string& Zeile,
                     std::chrono::milliseconds Frist)
{
    return WarteBis(
        [&] {
            const auto meldungen = Station.Meldungen();
            return std::find(meldungen.begin(), meldungen.end(), Zeile) != meldungen.end();
        },
        Frist);
}

std::string Zustand(const TStation& Station, const TMelvorad& Programm)
{
    // Log messages are converted to UTF-8; the console text is appended unchanged.
    std::string text = "FehlerLog:\n";
    for (const std::string& m : Station.Meldungen())
        text += AnsiZuUtf8(m) + "\n";
    return text + "Konsole:\n" + Programm.Konsole();
}

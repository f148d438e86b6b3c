/*
 * Writes each entry to the log file first, then derives the status text from it.
 */
#include "tfehlerlog.h"

#include "common/datei.h"

#include <cstdio>

TFehlerLog::TFehlerLog(std::filesystem::path Name) : Dateiname(std::move(Name)) {}

void TFehlerLog::Eintragen(const std::string& Text)
{
    const std::string zeile = IsoZeit(Jetzt()) + " " + Text + "\r\n";
    // Throws on failure, so the assignment below runs only for a written entry.
    DateiAnhaengen(Dateiname, zeile);
    LetzteMeldung = Text + LogSuffix(Jetzt());
}

std::string LogSuffix(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[32];
    // Day and month are unpadded; the longest, " [23:59 - 31.12]", takes 16 characters.
    std::snprintf(text, sizeof text, " [%02d:%02d - %d.%d]", t.Stunde, t.Minute, t.Tag, t.Monat);
    return text;
}

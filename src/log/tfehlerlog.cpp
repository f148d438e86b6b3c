#include "tfehlerlog.h"

#include "common/datei.h"

#include <cstdio>

namespace {

// The visible form of a control character in the log.
std::string Sichtbar(unsigned char Zeichen)
{
    switch (Zeichen) {
    case '\0':
        return "<NUL>";
    case '\t':
        return "<TAB>";
    case '\n':
        return "<LF>";
    case '\r':
        return "<CR>";
    case 0x1B:
        return "<ESC>";
    case 0x7F:
        return "<DEL>";
    default:
        break;
    }
    char text[8];
    std::snprintf(text, sizeof text, "<%02X>", Zeichen);
    return text;
}

} // namespace

std::string LogZeilenText(const std::string& Text)
{
    std::string zeile;
    zeile.reserve(Text.size());
    for (const char zeichen : Text) {
        const auto z = static_cast<unsigned char>(zeichen);
        if (z < 0x20 || z == 0x7F)
            zeile += Sichtbar(z);
        else
            zeile += zeichen;
    }
    return zeile;
}

TFehlerLog::TFehlerLog(std::filesystem::path Name) : Dateiname(std::move(Name)) {}

void TFehlerLog::Eintragen(const std::string& Text)
{
    const std::string zeile = IsoZeit(Jetzt()) + " " + LogZeilenText(Text) + "\r\n";
    DateiAnhaengen(Dateiname, zeile);
    LetzteMeldung = Text + LogSuffix(Jetzt());
}

std::string LogSuffix(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[32];
    std::snprintf(text, sizeof text, " [%02d:%02d - %d.%d]", t.Stunde, t.Minute, t.Tag, t.Monat);
    return text;
}

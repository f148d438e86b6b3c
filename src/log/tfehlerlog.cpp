/*
 * Turns each message into a single time-stamped line and appends it, after giving LogRotieren the
 * chance to move a full file aside. Two states last from one entry to the next: the count of
 * entries that missed the file, and whether moving it aside last failed. They decide which extra
 * lines go in front of an entry and whether a failed append throws or is only printed.
 */
#include "tfehlerlog.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"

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
        // Unsigned, so that bytes from 0x80 up, such as ANSI umlauts, pass unchanged; a negative
        // char would count as below 0x20.
        const auto z = static_cast<unsigned char>(zeichen);
        if (z < 0x20 || z == 0x7F)
            zeile += Sichtbar(z);
        else
            zeile += zeichen;
    }
    return zeile;
}

TFehlerLog::TFehlerLog(std::filesystem::path Name, TLogGrenze Grenze)
    : Dateiname(std::move(Name)), Grenze(Grenze)
{
}

void TFehlerLog::Eintragen(const std::string& Text)
{
    const std::string zeile = IsoZeit(Jetzt()) + " " + LogZeilenText(Text) + "\r\n";
    Schreiben(zeile);
    // Reached too when the entry went only to standard error, so the status text still moves on.
    LetzteMeldung = Text + LogSuffix(Jetzt());
}

void TFehlerLog::Schreiben(const std::string& Zeile)
{
    std::string text = Zeile;
    // The count is cleared only after a successful append, so this notice is built anew, with the
    // higher count, at each try until one gets through.
    if (m_nichtGeschrieben > 0)
        text = IsoZeit(Jetzt()) +
               " Ereignisprotokoll wieder beschreibbar: " + std::to_string(m_nichtGeschrieben) +
               (m_nichtGeschrieben == 1 ? u8" Eintrag"_ansi : u8" Einträge"_ansi) + " seit " +
               IsoZeit(m_nichtSeit) + " nur im Systemjournal\r\n" + text;
    std::error_code umbenannt;
    LogRotieren(Dateiname, Grenze, text.size(), umbenannt);
    // A log that cannot be moved aside grows on; said once in the log itself.
    if (umbenannt && !m_rotationGestoert)
        text = IsoZeit(Jetzt()) + " " +
               DateiEAFehler(Dateiname, "umbenannt", umbenannt.value()).what() + "\r\n" + text;
    m_rotationGestoert = bool(umbenannt);
    try {
        DateiAnhaengen(Dateiname, text);
    } catch (const std::exception& E) {
        if (m_nichtGeschrieben++ == 0) {
            m_nichtSeit = Jetzt();
            throw;
        }
        // Zeile must end in CR LF: those two bytes are cut off because the format brings its own
        // line end.
        std::fprintf(stderr, "%s\n(nicht protokolliert: %s)\n",
                     AnsiZuUtf8(Zeile.substr(0, Zeile.size() - 2)).c_str(),
                     AnsiZuUtf8(FehlerText(E)).c_str());
        return;
    }
    m_nichtGeschrieben = 0;
}

std::string LogSuffix(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[32];
    std::snprintf(text, sizeof text, " [%02d:%02d - %d.%d]", t.Stunde, t.Minute, t.Tag, t.Monat);
    return text;
}

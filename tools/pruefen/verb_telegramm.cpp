// pruefen telegramm: how a telegram from the control centre is read.

#include "ausgabe.h"
#include "common/fehler.h"
#include "common/text.h"
#include "intake/tdepesche.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <iostream>
#include <iterator>

int VerbTelegramm(const TAufruf& Aufruf)
{
    const std::string roh{std::istreambuf_iterator<char>(std::cin),
                          std::istreambuf_iterator<char>()};
    // Typed in a UTF-8 terminal or piped from a Windows-1252 file: the line's Windows-1252.
    const TDateiText text = DateiText(roh);
    for (const TFehlzeichen& zeichen : text.Fehlzeichen)
        FehlerAusgeben(FehlzeichenText("Eingabe", zeichen) + "\n");
    std::string bytes = text.Text;
    if (const auto nul = bytes.find('\0'); nul != std::string::npos)
        bytes.resize(nul);
    TDepesche depesche;
    bool komplett = false;
    depesche.OnDepescheKomplett = [&](TDepesche&) { komplett = true; };
    try {
        for (char c : bytes)
            depesche.ZeichenRein(c);
        depesche.ZeichenRein('\0');
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
    if (!komplett) {
        FehlerAusgeben("Kein Telegramm: die Eingabe ist leer.\n");
        return 2;
    }
    // The page it gets depends on the station's own unit; a line setting out of range does
    // not matter here ([QMX] is read before it).
    std::exception_ptr ladefehler;
    const TEinstellungen einstellungen(ProgrammVerzeichnis(), ladefehler);
    DepescheAusgeben(depesche, einstellungen, Aufruf.Json);
    return 0;
}

// pruefen telegramm: how a telegram from the control centre is read.

#include "ausgabe.h"
#include "common/fehler.h"
#include "intake/tdepesche.h"
#include "pruefen.h"

#include <iostream>
#include <iterator>

int VerbTelegramm(const TAufruf& Aufruf)
{
    std::string bytes{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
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
    Ausgeben(DepescheText(depesche, Aufruf.Json));
    return 0;
}

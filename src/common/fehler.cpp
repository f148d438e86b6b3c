#include "fehler.h"

#include "text.h"

#include <cstring>

std::string FehlerText(const std::exception& E)
{
    const auto* eigene = dynamic_cast<const Exception*>(&E);
    std::string text = std::string(eigene ? eigene->ClassName() : "Exception") + ": \"" +
                       (eigene ? eigene->Message() : std::string(E.what())) + "\"";
    if (eigene && !eigene->Zusatz().empty())
        text += " " + eigene->Zusatz();
    return text;
}

std::string SystemGrund(int Fehlernummer)
{
    char puffer[256] = {};
    // strerror_r of glibc (GNU variant) may return a static string instead of filling ours.
    const char* grund = strerror_r(Fehlernummer, puffer, sizeof puffer);
    return Utf8ZuAnsi(grund);
}

// The answer of the OpenStreetMap address search: a place with valid coordinates, none, or
// EKartenAntwort; nothing else.

#include "fuzzhilfe.h"
#include "map/osmsuche.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    const std::string_view antwort(reinterpret_cast<const char*>(Daten), Groesse);
    try {
        const auto punkt = SuchAntwortLesen(antwort);
        if (!punkt)
            return 0;
        Sicher(std::isfinite(punkt->Breite) && std::fabs(punkt->Breite) <= 90, "Breite gueltig");
        Sicher(std::isfinite(punkt->Laenge) && std::fabs(punkt->Laenge) <= 180, "Laenge gueltig");
    } catch (const EKartenAntwort& E) {
        Sicher(!E.Message().empty(), "Meldung nicht leer");
    }
    return 0;
}

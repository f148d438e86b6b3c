// The place table read from "OrtInfo.txt", lookups on its own towns and streets, and the
// administrator's check of the file.

#include "common/fehler.h"
#include "common/text.h"
#include "fuzzhilfe.h"
#include "reference/referenzpruefung.h"
#include "reference/tortinfo.h"
#include "settings/teinstellungen.h"

#include <cstddef>
#include <cstdint>

namespace {

constexpr std::size_t MaxNachschlagen = 64;

bool Enthaelt(const std::string& Ergebnis, const std::string& Text)
{
    return Ergebnis.find(Text) != std::string::npos;
}

// A row without house numbers, whose street has no digit and no blanks around it, is found
// for each of its towns that the town lookup resolves to that town.
void ZeileFinden(const TOrtInfo& Info, const TOrtElement& Element)
{
    const bool schlicht = Element.Hausnummern.empty() && Trim(Element.Strasse) == Element.Strasse &&
                          Element.Strasse.find_first_of("0123456789") == std::string::npos;
    for (const int ort : Element.Orte) {
        const std::string& name = Info.OrtNamen.at(std::size_t(ort));
        const TOrtErgebnis ergebnis = Info.Finde(name, Element.Strasse + " 1");
        if (!schlicht || !Element.HatOrt(Info.OrtNummer(name)))
            continue;
        Sicher(Enthaelt(ergebnis.Hinweise, Element.Hinweise) &&
                   Enthaelt(ergebnis.Anfahrt, Element.Anfahrt) &&
                   Enthaelt(ergebnis.Hydranten, Element.Hydranten),
               "Zeile wird fuer ihren Ort gefunden");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    const TFuzzVerzeichnis& verzeichnis = TFuzzVerzeichnis::Eines();
    TEinstellungen einstellungen(verzeichnis.Pfad());
    verzeichnis.Schreiben("OrtInfo.txt",
                          std::string(reinterpret_cast<const char*>(Daten), Groesse));

    const TOrtInfo info(einstellungen);
    for (std::size_t i = 0; i < info.Elemente.size() && i < MaxNachschlagen; ++i)
        ZeileFinden(info, info.Element(int(i)));
    for (const std::string& name : info.OrtNamen)
        Sicher(info.OrtNummer(name) >= 0, "jeder Ort hat eine Nummer");
    for (const TBefund& befund : OrtDateiPruefen(einstellungen))
        (void)BefundText(befund);
    return 0;
}

// The keyword table read from "StichwortInfo.txt", its lookups on what it read, and the
// administrator's check of the file.

#include "common/fehler.h"
#include "fuzzhilfe.h"
#include "reference/referenzpruefung.h"
#include "reference/textdatei.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"

#include <cstddef>
#include <cstdint>

namespace {

// Only an EListError leaves early. If Element returns normally, control reaches the failing check,
// and other exceptions escape to the fuzzer.
void IndexFehler(const TStichwortInfo& Info, int Index)
{
    try {
        (void)Info.Element(Index);
    } catch (const EListError&) {
        return;
    }
    Sicher(false, "Index ausserhalb der Liste wird gemeldet");
}

void Nachschlagen(const TStichwortInfo& Info)
{
    std::size_t listenLaenge = 0;
    for (int i = 0; i < Info.Anzahl(); ++i) {
        const TStichwortElement& element = Info.Element(i);
        // StichwortListe must add exactly two characters per row, so keywords of 3 and 5
        // characters make 12.
        listenLaenge += element.Stichwort.size() + 2;
        const TStichwortElement* gefunden = Info.Finde(element.Stichwort);
        // Another row may hold the same keyword in different case, so the text is compared, not
        // the address.
        Sicher(gefunden && GleichOhneAsciiFall(gefunden->Stichwort, element.Stichwort),
               "jedes Stichwort wird gefunden");
        Sicher(gefunden == Info.FindeErstes(element.Stichwort) ||
                   element.Stichwort.find('#') != std::string::npos,
               "ein Stichwort ohne # findet FindeErstes wie Finde");
        // The outer "#" leave an empty alternative on each side, and the keyword between them must
        // still be found.
        if (element.Stichwort.find('#') == std::string::npos)
            Sicher(Info.FindeErstes("#" + element.Stichwort + "#") != nullptr,
                   "Stichwort zwischen Alternativen");
    }
    Sicher(Info.StichwortListe().size() == listenLaenge, "Liste aller Stichwoerter");
    // The nearest indexes outside 0 to Anzahl() - 1; for an empty table the second one is 0.
    IndexFehler(Info, -1);
    IndexFehler(Info, Info.Anzahl());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    const TFuzzVerzeichnis& verzeichnis = TFuzzVerzeichnis::Eines();
    const std::string inhalt(reinterpret_cast<const char*>(Daten), Groesse);
    TEinstellungen einstellungen(verzeichnis.Pfad());
    // The directory is shared by all runs, so the file must be replaced before the table below
    // reads it.
    verzeichnis.Schreiben("StichwortInfo.txt", inhalt);

    const TStichwortInfo info(einstellungen);
    // Holds for blank and repeated lines too: none may be dropped or merged.
    Sicher(std::size_t(info.Anzahl()) == InZeilen(inhalt).size(), "eine Zeile je Element");
    Nachschlagen(info);
    for (const TBefund& befund : StichwortDateiPruefen(einstellungen))
        (void)BefundText(befund);
    return 0;
}

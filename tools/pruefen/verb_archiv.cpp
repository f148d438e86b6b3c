// pruefen archiv: the alarms the program has kept in "Archiv/", oldest first.

#include "ausgabe.h"
#include "auswertungsteile/tarchiv.h"
#include "common/json.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

int VerbArchiv(const TAufruf& Aufruf)
{
    // Since main has already removed --json and --verzeichnis with its value, whatever is left is
    // a mistake, including a mistyped option.
    if (!Aufruf.Argumente.empty()) {
        FehlerAusgeben("Aufruf: melvorad-pruefen archiv [--json]\n");
        return 2;
    }
    std::exception_ptr ladefehler;
    const TEinstellungen einstellungen(ProgrammVerzeichnis(), ladefehler);
    const auto eintraege = ArchivLesen(einstellungen.ArchivVerzeichnis);
    if (Aufruf.Json) {
        // Each entry becomes a finished JSON object first, and JsonListe then joins them. An empty
        // archive takes this path as well, so a caller that asked for JSON never gets the German
        // sentence below.
        std::vector<std::string> liste;
        for (const auto& e : eintraege)
            liste.push_back(TJsonObjekt(TJsonForm::Lesbar)
                                .Text("Name", e.Name)
                                .Text("Telegramm", e.Telegramm)
                                .Wahr("Seite", e.HatSeite)
                                .Ergebnis());
        JsonAusgeben(JsonListe(liste, TJsonForm::Lesbar) + "\n");
        return 0;
    }
    // An empty archive is no finding: the loop below has nothing to do and the result is still 0.
    if (eintraege.empty())
        Ausgeben("Keine Alarme im Archiv %p\n", einstellungen.ArchivVerzeichnis);
    for (const auto& e : eintraege)
        Ausgeben(e.Name + "  " + e.Telegramm + (e.HatSeite ? "" : "  (ohne Seite)") + "\n");
    return 0;
}

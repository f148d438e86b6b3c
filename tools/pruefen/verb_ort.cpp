// pruefen ort: what the place table holds for a dispatch's town and street.

#include "ausgabe.h"
#include "common/fehler.h"
#include "common/json.h"
#include "common/text.h"
#include "pruefen.h"
#include "reference/tortinfo.h"
#include "settings/teinstellungen.h"

namespace {

// A text of several lines (joined by CR LF) under its label, further lines indented.
std::string Abschnitt(const std::string& Name, const std::string& Text)
{
    std::string zeilen = Name + ": ";
    for (std::size_t i = 0; i < Text.size(); ++i) {
        if (Text.compare(i, 2, "\r\n") == 0) {
            zeilen += "\n" + std::string(Name.size() + 2, ' ');
            ++i;
        } else {
            zeilen += Text[i];
        }
    }
    return zeilen + "\n";
}

} // namespace

int VerbOrt(const TAufruf& Aufruf)
{
    if (Aufruf.Argumente.size() != 2) {
        FehlerAusgeben(u8"Aufruf: melvorad-pruefen ort ORT STRASSE [--json]\n"_ansi);
        return 2;
    }
    std::exception_ptr ladefehler; // the table's file names do not come from the file
    const TEinstellungen einstellungen(ProgrammVerzeichnis(), ladefehler);
    try {
        const TOrtInfo tabelle(einstellungen);
        const TOrtErgebnis e = tabelle.Finde(Aufruf.Argumente[0], Aufruf.Argumente[1]);
        const bool leer = e.Hinweise.empty() && e.Anfahrt.empty() && e.Hydranten.empty();
        if (Aufruf.Json)
            JsonAusgeben(TJsonObjekt(TJsonForm::Lesbar)
                             .Text("Hinweise", e.Hinweise)
                             .Text("Anfahrt", e.Anfahrt)
                             .Text("Hydranten", e.Hydranten)
                             .Ergebnis() +
                         "\n");
        else if (leer)
            Ausgeben("Die Ortstabelle hat keine Angaben zu \"" + Aufruf.Argumente[1] + "\" in \"" +
                     Aufruf.Argumente[0] + "\".\n");
        else
            Ausgeben(Abschnitt("Hinweise", e.Hinweise) + Abschnitt("Anfahrt", e.Anfahrt) +
                     Abschnitt("Hydranten", e.Hydranten));
        return leer ? 1 : 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}

// pruefen stichwort: which row of the keyword table a dispatch keyword finds.

#include "ausgabe.h"
#include "common/fehler.h"
#include "common/json.h"
#include "common/text.h"
#include "pruefen.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"

// Looks up one keyword in a table loaded afresh for the call and shows the row as text or JSON.
// The exit code carries the answer too: 0 for a row, 1 for none, 2 for a wrong call or an
// exception caught while the table is read or searched.
int VerbStichwort(const TAufruf& Aufruf)
{
    if (Aufruf.Argumente.size() != 1) {
        FehlerAusgeben(u8"Aufruf: melvorad-pruefen stichwort TEXT [--json]\n"_ansi);
        return 2;
    }
    const std::string& text = Aufruf.Argumente[0];
    // Handed to the constructor and not looked at afterwards, so an error stored here does not
    // stop the lookup.
    std::exception_ptr ladefehler; // the table's file names do not come from the file
    const TEinstellungen einstellungen(ProgrammVerzeichnis(), ladefehler);
    try {
        const TStichwortInfo tabelle(einstellungen);
        // Null when no row fits, which both forms of output and the exit code depend on.
        const TStichwortElement* zeile = tabelle.FindeErstes(text);
        // Without a row the JSON output is a bare null, so a reading program still gets valid
        // JSON, along with exit code 1.
        if (Aufruf.Json) {
            JsonAusgeben((zeile ? TJsonObjekt(TJsonForm::Lesbar)
                                      .Text("Stichwort", zeile->Stichwort)
                                      .Text("Meldung", zeile->Meldung)
                                      .Text("Ausrueckeordnung", zeile->Ausrueckeordnung)
                                      .Text("AusgangCode", zeile->AusgangCode)
                                      .Ergebnis()
                                : "null") +
                         std::string("\n"));
        } else if (zeile) {
            Ausgeben("Stichwort: " + zeile->Stichwort + "\nMeldung: " + zeile->Meldung +
                     u8"\nAusrückeordnung: "_ansi + zeile->Ausrueckeordnung +
                     "\nAusgangCode: " + zeile->AusgangCode + "\n");
        } else {
            Ausgeben("Kein Stichwort der Tabelle passt zu \"" + text + "\".\n");
        }
        return zeile ? 0 : 1;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}

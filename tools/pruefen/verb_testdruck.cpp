// pruefen testdruck: a plain test page on every printer of the settings, with each entry's
// copy count, listing the entries and the printers they resolve to. A station runs it after
// changing its printers.

#include "ausgabe.h"
#include "common/text.h"
#include "common/zeit.h"
#include "print/tdrucksimpel.h"
#include "print/tqtdrucksystem.h"
#include "pruefen.h"
#include "settings/teinstellungen.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

std::string ZeitText(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%04d %02d:%02d:%02d", t.Tag, t.Monat, t.Jahr,
                  t.Stunde, t.Minute, t.Sekunde);
    return text;
}

// "Nr. 1: 0=2 -> Buero, 2 Exemplare", or why the entry prints nothing.
std::string EintragText(std::size_t Nummer, const std::string& Eintrag,
                        const std::vector<std::string>& Namen)
{
    const TDruckerEintrag e = DruckerEintragLesen(Eintrag);
    std::string text = "Nr. " + std::to_string(Nummer) + ": " + Eintrag + " -> ";
    if (e.Index < 0 || std::size_t(e.Index) >= Namen.size())
        return text + "kein Drucker mit Index " + std::to_string(e.Index);
    const int kopien = e.Kopien < 1 ? 1 : e.Kopien;
    return text + Namen[e.Index] + ", " + std::to_string(kopien) +
           (kopien == 1 ? " Exemplar" : " Exemplare");
}

} // namespace

int VerbTestdruck(const TAufruf&)
{
    const auto gui = GuiStarten();
    try {
        const TEinstellungen einstellungen;
        if (einstellungen.Drucker.empty()) {
            FehlerAusgeben("In den Einstellungen ist kein Drucker eingetragen.\n");
            return 1;
        }
        TQtDrucksystem system;
        const std::vector<std::string> namen = system.Drucker();
        TDruckSimpel seite(einstellungen.BildDPI);
        seite.SetTitel("Testdruck - FW " + einstellungen.Feuerwehr);
        seite.Zeilen = {" ", "Testdruck vom " + ZeitText(Jetzt()), " ", "Eingetragene Drucker:"};
        for (std::size_t i = 0; i < einstellungen.Drucker.size(); ++i)
            seite.Zeilen.push_back(EintragText(i + 1, einstellungen.Drucker[i], namen));
        for (std::size_t i = 4; i < seite.Zeilen.size(); ++i)
            Ausgeben(seite.Zeilen[i] + "\n");
        TTerminalMelder melder;
        seite.Drucken(einstellungen.Drucker, system, melder);
        return melder.Anzahl ? 1 : 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}

// pruefen testdruck: a test page on every printer of the settings, with each entry's copy
// count, naming in large type the printer it came out of and listing the entries and the
// printers they resolve to. A station runs it after changing its printers.

#include "ausgabe.h"
#include "common/text.h"
#include "common/zeit.h"
#include "drucker/tqtdrucksystem.h"
#include "pruefen.h"
#include "seite/tdruck.h"
#include "settings/teinstellungen.h"

#include <QGuiApplication>
#include <cstdio>

namespace {

// The test page: the header, the name of the printer it is printed on in large type, so the
// sheet tells which queue it came from, then the lines.
class TTestdruckSeite : public TDruck {
public:
    using TDruck::TDruck;
    std::vector<std::string> Zeilen;

protected:
    void Zeichnen() override
    {
        TDruck::Zeichnen();
        double y = 32;
        SetzeSchrift("Arial", 36, true);
        y += TextAusgeben(DruckerName.empty() ? " " : DruckerName, links, 15, 195, y) + 4;
        SetzeSchrift("Courier New", 16, false);
        for (const std::string& zeile : Zeilen)
            y += TextAusgeben(zeile, links, 15, 195, y);
    }
};

// "Nr. 1: 0=2 -> Buero, 2 Exemplare", with the recorded queue where it moved or went, or
// why the entry prints nothing.
std::string EintragText(std::size_t Nummer, const std::string& Eintrag, const std::string& Name,
                        const std::vector<std::string>& Installiert)
{
    const TDruckerEintrag e(Eintrag);
    const TDruckerZiel ziel = DruckerZielSuchen(e.DruckIndex(), Name, Installiert);
    std::string text = "Nr. " + std::to_string(Nummer) + ": " + Eintrag + " -> ";
    const std::string fehlt = ziel.Art == TDruckerZiel::NameFehlt
                                  ? " (eingetragen ist \"" + Name + "\", den es nicht mehr gibt)"
                                  : "";
    if (ziel.Index < 0 || std::size_t(ziel.Index) >= Installiert.size())
        return text + "kein Drucker mit Index " + std::to_string(e.DruckIndex()) + fehlt;
    const int kopien = e.DruckKopien();
    const std::string verschoben = ziel.Art == TDruckerZiel::Verschoben
                                       ? " (jetzt Index " + std::to_string(ziel.Index) + ")"
                                       : "";
    return text + Installiert[std::size_t(ziel.Index)] + verschoben + ", " +
           std::to_string(kopien) + (kopien == 1 ? " Exemplar" : " Exemplare") + fehlt;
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
        TTestdruckSeite seite(einstellungen.BildDPI);
        seite.SetTitel("Testdruck - FW " + einstellungen.Feuerwehr);
        seite.Zeilen = {"Testdruck vom " + DatumUhrzeit(Jetzt()), " ", "Eingetragene Drucker:"};
        const std::vector<std::string>& gemerkt = einstellungen.DruckerNamen;
        for (std::size_t i = 0; i < einstellungen.Drucker.size(); ++i)
            seite.Zeilen.push_back(EintragText(i + 1, einstellungen.Drucker[i],
                                               i < gemerkt.size() ? gemerkt[i] : "", namen));
        for (std::size_t i = 3; i < seite.Zeilen.size(); ++i)
            Ausgeben(seite.Zeilen[i] + "\n");
        TTerminalMelder melder;
        seite.Drucken(einstellungen.Drucker, gemerkt, system, melder);
        return melder.Anzahl ? 1 : 0;
    } catch (const std::exception& E) {
        FehlerAusgeben(FehlerText(E) + "\n");
        return 2;
    }
}

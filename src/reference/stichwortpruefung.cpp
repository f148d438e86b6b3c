// The check of "StichwortInfo.txt".

#include "common/fehler.h"
#include "common/text.h"
#include "referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"
#include "tstichwortinfo.h"

using namespace pruefung;

namespace {

// The names stand in the order in which TStichwortInfo takes the fields of a row. Their positions
// are also the numbers SteuerzeichenFolge switches on, 0 for the keyword and 3 for the output
// code, so a moved column must change both.
TSpaltenArt Spalten()
{
    return {{"Stichwort", "Meldung", u8"Ausrückeordnung"_ansi, "Ausgangscode"}, "vier", "vierten"};
}

// m_gesehen collects keywords from line to line, so one object serves one pass over one file.
class TStichwortPruefung : public TZeilenPruefung {
public:
    explicit TStichwortPruefung(const TEinstellungen& Einstellungen)
        : TZeilenPruefung(Einstellungen.Trenner, Einstellungen.StichwortInfoDatei, Spalten())
    {
    }

private:
    void ZeilePruefen(const std::string& Zeile) override
    {
        // An empty line ends here with its single message: its columns are not counted, and it is
        // not remembered, so a second empty line is not reported as a duplicate.
        if (Zeile.empty()) {
            Melden(u8"Leere Zeile: sie wird als Stichwort mit vier leeren Feldern gelesen, "
                   u8"das eine Depesche ohne Stichwort (oder mit leerer Alternative wie "
                   u8"\"F1#\") findet und dann \"@0100\" ohne Code sendet."_ansi);
            return;
        }
        const TSpalten spalten = SpaltenLesen(Zeile);
        SpaltenZahlPruefen(spalten);
        SteuerzeichenPruefen(spalten);
        const std::string& stichwort = spalten.Felder[0];
        StichwortPruefen(stichwort);
        DoppeltPruefen(stichwort);
    }

    std::string SteuerzeichenFolge(std::size_t Spalte, const std::string& Wert) const override
    {
        switch (Spalte) {
        case 0:
            return u8"beim Vergleich zählt es mit, die Zeile wird so praktisch nie gefunden"_ansi;
        case 3:
            return u8"das Ausgabegerät erhält es mit dem Code (gesendet wird der Code "_ansi +
                   Zitat(Sichtbar(Wert)) + ", dann das CR des Befehls)";
        default:
            return "es kommt so auf die Seite";
        }
    }

    // The first two tests exclude each other, and the empty case comes first because front() and
    // back() need a character. The test for "#" stands alone: the keyword " F1#" gets two
    // messages.
    void StichwortPruefen(const std::string& Stichwort)
    {
        if (Stichwort.empty())
            Melden(u8"Die Zeile hat kein Stichwort: sie wird nur für eine Depesche ohne "
                   u8"Stichwort (oder mit leerer Alternative wie \"F1#\") gefunden."_ansi);
        else if (Stichwort.front() == ' ' || Stichwort.back() == ' ')
            Melden(u8"Das Stichwort "_ansi + Zitat(Stichwort) +
                   u8" beginnt oder endet mit Leerzeichen, die beim Vergleich zählen: eine "
                   u8"Depesche mit "_ansi +
                   Zitat(Trim(Stichwort)) + u8" findet diese Zeile nicht."_ansi);
        if (Stichwort.find('#') != std::string::npos)
            Melden(u8"Das Stichwort "_ansi + Zitat(Stichwort) +
                   u8" enthält \"#\": das Stichwort einer Depesche wird an \"#\" in "
                   u8"Alternativen geteilt, diese Zeile wird daher nie gefunden."_ansi);
    }

    void DoppeltPruefen(const std::string& Stichwort)
    {
        for (const auto& [frueher, zeile] : m_gesehen) {
            if (GleichOhneAsciiFall(frueher, Stichwort)) {
                Melden(u8"Das Stichwort "_ansi + Zitat(Stichwort) +
                       u8" steht schon in Zeile "_ansi + std::to_string(zeile) + " (" +
                       Zitat(frueher) + u8"): nur die erste Zeile wird gefunden."_ansi);
                return;
            }
        }
        m_gesehen.emplace_back(Stichwort, m_zeile);
    }

    std::vector<std::pair<std::string, int>> m_gesehen;
};

} // namespace

std::vector<TBefund> StichwortDateiPruefen(const TEinstellungen& Einstellungen)
{
    return TStichwortPruefung(Einstellungen).Pruefen(u8"keine Stichwort-Tabelle"_ansi);
}

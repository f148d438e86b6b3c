// The check of "StichwortInfo.txt".

#include "common/fehler.h"
#include "common/text.h"
#include "referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"
#include "tstichwortinfo.h"

using namespace pruefung;

namespace {

constexpr int Spalten = 4;

const std::vector<std::string>& SpaltenNamen()
{
    static const std::vector<std::string> namen = {"Stichwort", "Meldung", A(u8"Ausrückeordnung"),
                                                   "Ausgangscode"};
    return namen;
}

class TStichwortPruefung {
public:
    TStichwortPruefung(const TEinstellungen& Einstellungen)
        : m_trenner(Einstellungen.Trenner), m_datei(DateiName(Einstellungen.StichwortInfoDatei))
    {
    }

    std::vector<TBefund> Pruefen(const std::vector<std::string>& Zeilen)
    {
        for (std::size_t i = 0; i < Zeilen.size(); ++i) {
            m_zeile = int(i) + 1;
            ZeilePruefen(Zeilen[i]);
        }
        return std::move(m_befunde);
    }

private:
    void Melden(const std::string& Text) { m_befunde.push_back({m_datei, m_zeile, Text}); }

    void ZeilePruefen(const std::string& Zeile)
    {
        if (Zeile.empty()) {
            Melden(A(u8"Leere Zeile: sie wird als Stichwort mit vier leeren Feldern gelesen, "
                     u8"das eine Depesche ohne Stichwort (oder mit leerer Alternative wie "
                     u8"\"F1#\") findet und dann \"@0100\" ohne Code sendet."));
            return;
        }
        const TSpalten spalten = SpaltenLesen(Zeile, m_trenner, Spalten);
        SpaltenZahlPruefen(spalten);
        const std::string& stichwort = spalten.Felder[0];
        StichwortPruefen(stichwort);
        DoppeltPruefen(stichwort);
    }

    void SpaltenZahlPruefen(const TSpalten& S)
    {
        const std::size_t anzahl = S.Felder.size();
        if (anzahl < Spalten) {
            Melden("Nur " + std::to_string(anzahl) + (anzahl == 1 ? " Spalte" : " Spalten") + ": " +
                   Aufzaehlung(SpaltenNamen(), anzahl) + A(u8" erhalten den Wert ") +
                   Zitat(S.Felder.back()) + A(u8" der letzten Spalte."));
        }
        if (!Trim(S.Rest).empty())
            Melden(A(u8"Mehr als vier Spalten: der Text nach dem vierten ") + Zitat(m_trenner) +
                   " (" + Zitat(S.Rest) + ") wird nicht gelesen.");
    }

    void StichwortPruefen(const std::string& Stichwort)
    {
        if (Stichwort.empty())
            Melden(A(u8"Die Zeile hat kein Stichwort: sie wird nur für eine Depesche ohne "
                     u8"Stichwort (oder mit leerer Alternative wie \"F1#\") gefunden."));
        else if (Trim(Stichwort) != Stichwort)
            Melden(A(u8"Das Stichwort ") + Zitat(Stichwort) +
                   A(u8" beginnt oder endet mit Leerzeichen, die beim Vergleich zählen: eine "
                     u8"Depesche mit ") +
                   Zitat(Trim(Stichwort)) + A(u8" findet diese Zeile nicht."));
        if (Stichwort.find('#') != std::string::npos)
            Melden(A(u8"Das Stichwort ") + Zitat(Stichwort) +
                   A(u8" enthält \"#\": das Stichwort einer Depesche wird an \"#\" in "
                     u8"Alternativen geteilt, diese Zeile wird daher nie gefunden."));
    }

    void DoppeltPruefen(const std::string& Stichwort)
    {
        for (const auto& [frueher, zeile] : m_gesehen) {
            if (GleichOhneGrossKlein(frueher, Stichwort)) {
                Melden(A(u8"Das Stichwort ") + Zitat(Stichwort) + A(u8" steht schon in Zeile ") +
                       std::to_string(zeile) + " (" + Zitat(frueher) +
                       A(u8"): nur die erste Zeile wird gefunden."));
                return;
            }
        }
        m_gesehen.emplace_back(Stichwort, m_zeile);
    }

    std::string m_trenner;
    std::string m_datei;
    int m_zeile = 0;
    std::vector<std::pair<std::string, int>> m_gesehen;
    std::vector<TBefund> m_befunde;
};

} // namespace

std::vector<TBefund> StichwortDateiPruefen(const TEinstellungen& Einstellungen)
{
    std::vector<std::string> zeilen;
    try {
        zeilen = TextZeilenLesen(Einstellungen.StichwortInfoDatei);
    } catch (const EInOutError& E) {
        return {{DateiName(Einstellungen.StichwortInfoDatei), 0,
                 E.Message() + A(u8"; das Programm meldet beim Start diesen Fehler und hat "
                                 u8"keine Stichwort-Tabelle.")}};
    }
    return TStichwortPruefung(Einstellungen).Pruefen(zeilen);
}

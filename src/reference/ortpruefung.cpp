// The check of "OrtInfo.txt".

#include "common/fehler.h"
#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"
#include "tortinfo.h"

using namespace pruefung;

namespace {

constexpr int Spalten = 5;

const std::vector<std::string>& SpaltenNamen()
{
    static const std::vector<std::string> namen = {A(u8"Straße"), "Hausnummern", "Hinweise",
                                                   "Anfahrt", "Hydranten"};
    return namen;
}

// The digits part of a range bound as ZerlegeHausnummer reads it: blanks removed, a last
// letter cut off.
std::string ZiffernTeil(const std::string& Grenze)
{
    std::string text;
    for (char c : Grenze)
        if (c != ' ')
            text += c;
    if (!text.empty() &&
        ((text.back() >= 'A' && text.back() <= 'Z') || (text.back() >= 'a' && text.back() <= 'z')))
        text.pop_back();
    return text;
}

bool NurNullen(const std::string& Text)
{
    return !Text.empty() && Text.find_first_not_of('0') == std::string::npos;
}

class TOrtPruefung : public TZeilenPruefung {
public:
    explicit TOrtPruefung(const TEinstellungen& Einstellungen)
        : TZeilenPruefung(Einstellungen.Trenner, Einstellungen.OrtInfoDatei)
    {
    }

private:
    void ZeilePruefen(const std::string& Zeile) override
    {
        if (IstOrtZeile(Zeile))
            OrtZeilePruefen(Zeile);
        else if (IstOrtZeile(Trim(Zeile)))
            Melden(A(u8"Vor \"[\" oder nach \"]\" stehen Leerzeichen: die Zeile wird nicht als "
                     u8"Ortszeile, sondern als Straßenzeile gelesen, ihre Orte kommen nicht "
                     u8"hinzu."));
        else if (!Trim(Zeile).empty())
            StrassenZeilePruefen(SpaltenLesen(Zeile, m_trenner, Spalten));
    }

    void OrtZeilePruefen(const std::string& Zeile)
    {
        bool leerGemeldet = false;
        for (const std::string& name : OrtZeilenNamen(Zeile)) {
            if (name.empty() && !leerGemeldet) {
                Melden(A(u8"Die Ortszeile enthält einen leeren Ortsnamen: die folgenden Zeilen "
                         u8"gelten auch für Depeschen ohne Ort."));
                leerGemeldet = true;
            }
            OrtNamePruefen(name);
        }
        m_hatOrte = true;
    }

    void OrtNamePruefen(const std::string& Name)
    {
        for (const auto& [frueher, zeile] : m_orte) {
            if (GleicherOrtName(frueher, Name)) {
                if (!GleicheSchreibweise(frueher, Name))
                    Melden(A(u8"Der Ort ") + Zitat(Name) + A(u8" ist derselbe wie ") +
                           Zitat(frueher) + A(u8" aus Zeile ") + std::to_string(zeile) +
                           A(u8", gesucht wird er aber in der Schreibweise von dort: eine "
                             u8"Depesche für ") +
                           Zitat(Name) +
                           A(u8" findet ihn nicht (Umlaute in Groß- und "
                             u8"Kleinschreibung zählen)."));
                return;
            }
        }
        for (const auto& [frueher, zeile] : m_orte) {
            if (GleicheSchreibweise(frueher, Name)) {
                Melden(A(u8"Der Ort ") + Zitat(Name) +
                       A(u8" gilt beim Suchen als gleich "
                         u8"geschrieben wie ") +
                       Zitat(frueher) + A(u8" aus Zeile ") + std::to_string(zeile) +
                       A(u8": eine Depesche für ") + Zitat(Name) + A(u8" wird als ") +
                       Zitat(frueher) + A(u8" gesucht und erhält auch dessen Zeilen."));
                break;
            }
        }
        m_orte.emplace_back(Name, m_zeile);
    }

    void StrassenZeilePruefen(const TSpalten& S)
    {
        if (!m_hatOrte) {
            Melden(A(u8"Die Straßenzeile steht vor der ersten Ortszeile, gilt für keinen Ort "
                     u8"und wird nie gefunden."));
            return;
        }
        SpaltenZahlPruefen(S);
        const std::string& strasse = S.Felder[0];
        if (Trim(strasse) != strasse)
            Melden(A(u8"Die Straße ") + Zitat(strasse) +
                   A(u8" beginnt oder endet mit Leerzeichen, die beim Vergleich zählen: die "
                     u8"Zeile wird nie gefunden."));
        const std::string& hausnummern = S.Felder.size() > 1 ? S.Felder[1] : S.Felder.back();
        if (!hausnummern.empty())
            HausnummernPruefen(hausnummern);
    }

    void SpaltenZahlPruefen(const TSpalten& S)
    {
        const std::size_t anzahl = S.Felder.size();
        if (anzahl < Spalten)
            Melden("Nur " + std::to_string(anzahl) + (anzahl == 1 ? " Spalte" : " Spalten") + ": " +
                   Aufzaehlung(SpaltenNamen(), anzahl) + A(u8" erhalten den Wert ") +
                   Zitat(S.Felder.back()) + A(u8" der letzten Spalte."));
        if (!Trim(S.Rest).empty())
            Melden(A(u8"Mehr als fünf Spalten: der Text nach dem fünften ") + Zitat(m_trenner) +
                   " (" + Zitat(S.Rest) + ") wird nicht gelesen.");
    }

    void HausnummernPruefen(const std::string& Hausnummern)
    {
        TDelimitedQueue leser;
        leser.Delimiter = ",";
        leser.SetText(Hausnummern);
        bool leerGemeldet = false;
        while (!leser.Eof) {
            const std::string eintrag = leser.Pop();
            const std::size_t strich = eintrag.find('-');
            if (strich != std::string::npos)
                BereichPruefen(eintrag, strich);
            else if (!eintrag.empty())
                NummerPruefen(eintrag);
            else if (!leerGemeldet) {
                Melden(A(u8"Die Hausnummern ") + Zitat(Hausnummern) +
                       A(u8" enthalten einen leeren Eintrag: die Zeile gilt auch für Depeschen "
                         u8"ohne Hausnummer."));
                leerGemeldet = true;
            }
        }
    }

    void NummerPruefen(const std::string& Eintrag)
    {
        const std::string kurz = Trim(Eintrag);
        if (kurz != Eintrag)
            Melden(A(u8"Der Hausnummerneintrag ") + Zitat(Eintrag) +
                   A(u8" hat Leerzeichen am Rand, die bei einer einzelnen Hausnummer zählen: "
                     u8"er passt nie, auch nicht zu ") +
                   Zitat(kurz) + ".");
        else if (kurz.find(' ') != std::string::npos)
            Melden(A(u8"Der Hausnummerneintrag ") + Zitat(Eintrag) +
                   A(u8" enthält ein Leerzeichen, das bei einer einzelnen Hausnummer zählt: er "
                     u8"passt nur zu genau so geschriebenen Hausnummern."));
        else if (kurz[0] < '0' || kurz[0] > '9')
            Melden(A(u8"Der Hausnummerneintrag ") + Zitat(Eintrag) +
                   A(u8" beginnt nicht mit einer Ziffer und passt nie, weil die Hausnummer "
                     u8"einer Depesche mit ihrer ersten Ziffer beginnt."));
    }

    void BereichPruefen(const std::string& Eintrag, std::size_t Strich)
    {
        const std::string unten = Eintrag.substr(0, Strich), oben = Eintrag.substr(Strich + 1);
        int l = 0, u = 0;
        char lb = 0, ub = 0;
        ZerlegeHausnummer(unten, l, lb);
        ZerlegeHausnummer(oben, u, ub);
        if (l == 0 && !NurNullen(ZiffernTeil(unten)))
            Melden(A(u8"Die untere Grenze des Bereichs ") + Zitat(Eintrag) +
                   A(u8" wird als 0 gelesen: der Bereich beginnt bei 0") +
                   (lb ? "." : A(u8" und gilt auch für Depeschen ohne Hausnummer.")));
        if (u == 0 && !ZiffernTeil(oben).empty())
            Melden(A(u8"Die obere Grenze des Bereichs ") + Zitat(Eintrag) +
                   A(u8" wird als 0 gelesen und durch die Zahl der unteren ersetzt: der Bereich "
                     u8"endet bei ") +
                   std::to_string(l) + ".");
        if (u != 0 && u < l)
            Melden(A(u8"Der Bereich ") + Zitat(Eintrag) +
                   A(u8" passt nie: seine untere Grenze ist größer als die obere."));
    }

    bool m_hatOrte = false;
    std::vector<std::pair<std::string, int>> m_orte; // each town's first spelling and line
};

} // namespace

std::vector<TBefund> OrtDateiPruefen(const TEinstellungen& Einstellungen)
{
    return TOrtPruefung(Einstellungen).Pruefen(A(u8"keine Orts-Tabelle"));
}

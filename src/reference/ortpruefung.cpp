// The check of "OrtInfo.txt".

#include "common/fehler.h"
#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "referenzpruefung.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"
#include "tortinfo.h"

#include <algorithm>

using namespace pruefung;

namespace {

// The number of names is also the number of fields SpaltenLesen takes from a row, so the two
// numerals must change with it. StrassenZeilePruefen relies on the order: field 0 is the street,
// field 1 the house numbers.
TSpaltenArt Spalten()
{
    return {{u8"Straße"_ansi, "Hausnummern", "Hinweise", "Anfahrt", "Hydranten"},
            u8"fünf"_ansi,
            u8"fünften"_ansi};
}

// The digits part of a range bound as ZerlegeHausnummer reads it: blanks removed, a last
// letter cut off.
std::string ZiffernTeil(const std::string& Grenze)
{
    std::string text;
    for (char c : Grenze)
        if (c != ' ')
            text += c;
    // One letter goes at most: "12 a" gives "12", "12ab" gives "12a" and "a" gives an empty text.
    if (!text.empty() &&
        ((text.back() >= 'A' && text.back() <= 'Z') || (text.back() >= 'a' && text.back() <= 'z')))
        text.pop_back();
    return text;
}

// Tells a bound written as zero ("0", "00") from one that merely reads as 0. An empty text is not
// a written zero.
bool NurNullen(const std::string& Text)
{
    return !Text.empty() && Text.find_first_not_of('0') == std::string::npos;
}

// Checks the town table while the base class hands over its lines in file order. The order
// matters: town lines fill m_hatOrte and m_orte, against which later lines are judged, so one
// object serves one pass over one file.
class TOrtPruefung : public TZeilenPruefung {
public:
    explicit TOrtPruefung(const TEinstellungen& Einstellungen)
        : TZeilenPruefung(Einstellungen.Trenner, Einstellungen.OrtInfoDatei, Spalten())
    {
    }

private:
    void ZeilePruefen(const std::string& Zeile) override
    {
        // The untrimmed line is tested first, so the second branch gets just those lines that
        // become town lines by trimming. Blank lines yield no finding, and whatever is left counts
        // as a street row.
        if (IstOrtZeile(Zeile))
            OrtZeilePruefen(Zeile);
        else if (IstOrtZeile(Trim(Zeile)))
            RandPruefen(Zeile);
        else if (!Trim(Zeile).empty())
            StrassenZeilePruefen(SpaltenLesen(Zeile));
    }

    // A town line with something around its brackets, which only Trim removes.
    void RandPruefen(const std::string& Zeile)
    {
        // Joins what precedes the first "[" and what follows the last "]": a tab before and a
        // blank after the brackets give a text of these two characters.
        const std::string rand =
            Zeile.substr(0, Zeile.find('[')) + Zeile.substr(Zeile.rfind(']') + 1);
        std::string steuerzeichen;
        // Each kind of control character is named once, however often it occurs, by looking its
        // name up in the list built so far.
        for (char c : rand)
            if (IstSteuerzeichen(c) &&
                steuerzeichen.find(SteuerzeichenName(c)) == std::string::npos)
                steuerzeichen += (steuerzeichen.empty() ? "" : ", ") + SteuerzeichenName(c);
        const std::string was = steuerzeichen.empty()
                                    ? "Leerzeichen"
                                    : u8"Leer- oder Steuerzeichen ("_ansi + steuerzeichen + ")";
        Melden(u8"Vor \"[\" oder nach \"]\" stehen "_ansi + was +
               u8": die Zeile wird nicht als Ortszeile, sondern als Straßenzeile gelesen, "
               u8"ihre Orte kommen nicht hinzu."_ansi);
    }

    void OrtZeilePruefen(const std::string& Zeile)
    {
        // Works on the raw line, because its findings give positions in that line.
        NamenSteuerzeichenPruefen(Zeile);
        bool leerGemeldet = false;
        for (const std::string& name : OrtZeilenNamen(Zeile)) {
            if (name.empty() && !leerGemeldet) {
                Melden(u8"Die Ortszeile enthält einen leeren Ortsnamen: die folgenden Zeilen "
                       u8"gelten auch für Depeschen ohne Ort."_ansi);
                leerGemeldet = true;
            }
            OrtNamePruefen(name);
        }
        // Set after the names are checked and whatever they are: from here on street rows have a
        // town line above them.
        m_hatOrte = true;
    }

    // Control characters that stay inside a town name once it is trimmed.
    void NamenSteuerzeichenPruefen(const std::string& Zeile)
    {
        // Compared as unsigned, since umlauts in Windows-1252 are negative where char is signed
        // and would be trimmed as blanks. Byte 127 is not trimmed, so it is reported at a name's
        // edge too.
        const auto rand = [](char c) { return static_cast<unsigned char>(c) <= 32; };
        const std::size_t schluss = Zeile.size() - 1; // the "]"
        // Needs "[" as the first and "]" as the last character. In "[A, B]" schluss is 5: the
        // first name spans 1 to 2, the next starts at 3, has its blank skipped and ends at 5; then
        // anfang is 6 and the loop ends.
        for (std::size_t anfang = 1; anfang <= schluss;) {
            std::size_t ende = std::min(Zeile.find(',', anfang), schluss);
            std::size_t a = anfang, e = ende;
            while (a < e && rand(Zeile[a]))
                ++a;
            while (e > a && rand(Zeile[e - 1]))
                --e;
            for (std::size_t i = a; i < e; ++i)
                if (IstSteuerzeichen(Zeile[i]))
                    Melden(u8"Der Ortsname "_ansi + Zitat(Sichtbar(Zeile.substr(a, e - a))) +
                           u8" enthält an Zeichen "_ansi + std::to_string(i + 1) +
                           " der Zeile das Steuerzeichen " + SteuerzeichenName(Zeile[i]) +
                           u8": beim Vergleich zählt es mit, der Ort wird so praktisch nie "
                           u8"gefunden."_ansi);
            anfang = ende + 1;
        }
    }

    void OrtNamePruefen(const std::string& Name)
    {
        // The same town in another letter case gets its number and its spelling: nothing to
        // say.
        for (const auto& [frueher, zeile] : m_orte)
            if (GleicherOrtName(frueher, Name))
                return;
        // A second pass, because an equal name anywhere in the list must win over a similar one
        // before it. If a similar spelling was reported once, its repetition returns above instead
        // of being reported again.
        for (const auto& [frueher, zeile] : m_orte) {
            if (GleicheSchreibweise(frueher, Name)) {
                Melden(u8"Der Ort "_ansi + Zitat(Name) +
                       u8" gilt beim Suchen als gleich "
                       u8"geschrieben wie "_ansi +
                       Zitat(frueher) + u8" aus Zeile "_ansi + std::to_string(zeile) +
                       u8": eine Depesche für "_ansi + Zitat(Name) + u8" wird als "_ansi +
                       Zitat(frueher) + u8" gesucht und erhält auch dessen Zeilen."_ansi);
                break;
            }
        }
        // Names with a finding are kept too, so that their repetitions are recognised.
        m_orte.emplace_back(Name, m_zeile);
    }

    void StrassenZeilePruefen(const TSpalten& S)
    {
        // The remaining checks are skipped, as no town leads to this row.
        if (!m_hatOrte) {
            Melden(u8"Die Straßenzeile steht vor der ersten Ortszeile, gilt für keinen Ort "
                   u8"und wird nie gefunden."_ansi);
            return;
        }
        SpaltenZahlPruefen(S);
        SteuerzeichenPruefen(S);
        // Needs at least one field; ZeilePruefen passes on no blank line.
        const std::string& strasse = S.Felder[0];
        if (!strasse.empty() && (strasse.front() == ' ' || strasse.back() == ' '))
            Melden(u8"Die Straße "_ansi + Zitat(strasse) +
                   u8" beginnt oder endet mit Leerzeichen, die beim Vergleich zählen: die "
                   u8"Zeile wird nie gefunden."_ansi);
        ZifferPruefen(strasse);
        // A row with a single column uses its street as house numbers too, because the last field
        // fills the missing ones. The street's text then goes through the house number checks.
        const std::string& hausnummern = S.Felder.size() > 1 ? S.Felder[1] : S.Felder.back();
        if (!hausnummern.empty())
            HausnummernPruefen(hausnummern);
    }

    // A dispatch's street text is cut at its first digit, where the house number begins, so
    // a row's street name with a digit never equals the name part of a dispatch.
    void ZifferPruefen(const std::string& Strasse)
    {
        if (Strasse.find_first_of("0123456789") == std::string::npos)
            return;
        // The appended " 1" stands for a dispatch's house number. With "Straße des 17. Juni" the
        // cut falls before "17", not before the added 1, and the message quotes both parts.
        const TStrassenText depesche = StrasseZerlegen(Strasse + " 1");
        Melden(u8"Der Straßenname "_ansi + Zitat(Strasse) +
               u8" enthält eine Ziffer: in der Straße einer Depesche beginnt an der ersten "
               u8"Ziffer die Hausnummer, "_ansi +
               Zitat(Strasse + " 1") + u8" wird also als Straße "_ansi + Zitat(depesche.Name) +
               u8" mit der Hausnummer "_ansi + Zitat(depesche.Nummer) +
               u8" gesucht, und diese Zeile wird nie gefunden."_ansi);
    }

    // Completes the sentence of SteuerzeichenPruefen, which adds the full stop, so the texts here
    // have none. The first two columns take part in the comparison, the others are output.
    std::string SteuerzeichenFolge(std::size_t Spalte, const std::string&) const override
    {
        switch (Spalte) {
        case 0:
            return u8"beim Vergleich zählt es mit, die Zeile wird so praktisch nie gefunden"_ansi;
        case 1:
            return u8"der Hausnummerneintrag mit ihm passt nicht wie gemeint"_ansi;
        default:
            return "es kommt so auf die Seite";
        }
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
            // The hyphen decides first: an entry holding one is a range, even if a bound is
            // missing. In "3,,5-9" the 3 goes to NummerPruefen, the gap is reported once per row
            // and 5-9 goes to BereichPruefen.
            if (strich != std::string::npos)
                BereichPruefen(eintrag, strich);
            else if (!eintrag.empty())
                NummerPruefen(eintrag);
            else if (!leerGemeldet) {
                Melden(u8"Die Hausnummern "_ansi + Zitat(Hausnummern) +
                       u8" enthalten einen leeren Eintrag: die Zeile gilt auch für Depeschen "
                       u8"ohne Hausnummer."_ansi);
                leerGemeldet = true;
            }
        }
    }

    // Expects an entry that is not empty and has no hyphen, and reports at most one finding for
    // it. " 12" stops at the first test, "12 a" at the second, "a12" at the third. An entry of
    // blanks also stops at the first, so kurz[0] exists when the third reads it.
    void NummerPruefen(const std::string& Eintrag)
    {
        const std::string kurz = Trim(Eintrag);
        if (kurz != Eintrag)
            Melden(u8"Der Hausnummerneintrag "_ansi + Zitat(Eintrag) +
                   u8" hat Leerzeichen am Rand, die bei einer einzelnen Hausnummer zählen: "
                   u8"er passt nie, auch nicht zu "_ansi +
                   Zitat(kurz) + ".");
        else if (kurz.find(' ') != std::string::npos)
            Melden(u8"Der Hausnummerneintrag "_ansi + Zitat(Eintrag) +
                   u8" enthält ein Leerzeichen, das bei einer einzelnen Hausnummer zählt: er "
                   u8"passt nur zu genau so geschriebenen Hausnummern."_ansi);
        else if (kurz[0] < '0' || kurz[0] > '9')
            Melden(u8"Der Hausnummerneintrag "_ansi + Zitat(Eintrag) +
                   u8" beginnt nicht mit einer Ziffer und passt nie, weil die Hausnummer "
                   u8"einer Depesche mit ihrer ersten Ziffer beginnt."_ansi);
    }

    void BereichPruefen(const std::string& Eintrag, std::size_t Strich)
    {
        // Splits at the first hyphen, so "1-3-5" has the upper bound "3-5".
        const std::string unten = Eintrag.substr(0, Strich), oben = Eintrag.substr(Strich + 1);
        int l = 0, u = 0;
        char lb = 0, ub = 0;
        ZerlegeHausnummer(unten, l, lb);
        ZerlegeHausnummer(oben, u, ub);
        // "0-10" passes, since its zero was written on purpose; "-10" has an empty lower bound and
        // is reported if that reads as 0. A letter read into lb drops the remark on dispatches
        // without a house number.
        if (l == 0 && !NurNullen(ZiffernTeil(unten)))
            Melden(u8"Die untere Grenze des Bereichs "_ansi + Zitat(Eintrag) +
                   u8" wird als 0 gelesen: der Bereich beginnt bei 0"_ansi +
                   (lb ? u8"."_ansi : u8" und gilt auch für Depeschen ohne Hausnummer."_ansi));
        // "10-0" is reported as ending at 10. An upper bound without digits, as in "10-", is left
        // unmentioned.
        if (u == 0 && !ZiffernTeil(oben).empty())
            Melden(u8"Die obere Grenze des Bereichs "_ansi + Zitat(Eintrag) +
                   u8" wird als 0 gelesen und durch die Zahl der unteren ersetzt: der Bereich "
                   u8"endet bei "_ansi +
                   std::to_string(l) + ".");
        // An upper bound of 0 is excluded because the lower number replaces it: "20-10" is
        // reported here, "20-0" is not.
        if (u != 0 && u < l)
            Melden(u8"Der Bereich "_ansi + Zitat(Eintrag) +
                   u8" passt nie: seine untere Grenze ist größer als die obere."_ansi);
    }

    // Stays false after a line that RandPruefen reports, since the program takes no towns from it.
    bool m_hatOrte = false;
    std::vector<std::pair<std::string, int>> m_orte; // each town's first spelling and line
};

} // namespace

// A new object for each call, so no towns are left from an earlier check.
std::vector<TBefund> OrtDateiPruefen(const TEinstellungen& Einstellungen)
{
    return TOrtPruefung(Einstellungen).Pruefen(u8"keine Orts-Tabelle"_ansi);
}

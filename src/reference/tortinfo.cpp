/*
 * Builds the place table and answers lookups from it. The constructor walks the lines once,
 * letting town lines extend a running list of town numbers that is copied into the street rows
 * after them. Finde turns the town into its number, splits the street text once and joins the
 * texts of the matching rows. Rows and their converted street names lie in two lists that must
 * keep the same order and length.
 */
#include "tortinfo.h"

#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "listenelement.h"
#include "settings/teinstellungen.h"
#include "textdatei.h"

namespace {

constexpr const char* OrtFehlt = "Ort Nr. %d der Orte-Liste ist nicht bestimmt.";

void Anhaengen(std::string& Ergebnis, const std::string& Text)
{
    // Empty texts add no separator: "A", "" and "B" give "A\r\nB".
    if (Text.empty())
        return;
    if (!Ergebnis.empty())
        Ergebnis += "\r\n";
    Ergebnis += Text;
}

} // namespace

char KleinBuchstabe(char C)
{
    // Unsigned, since a signed char would make the letters from 0xC0 negative and fail the range
    // test. Example: 0xC4 becomes 0xE4.
    const auto c = static_cast<unsigned char>(C);
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return char(c + 0x20);
    switch (c) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return char(c + 0x10);
    case 0x9F: // Y diaeresis
        return '\xFF';
    default:
        return C;
    }
}

bool IstOrtZeile(const std::string& Zeile)
{
    // A lone "[" fails as its own last character, so an accepted line has at least two and the
    // size - 2 in OrtZeilenNamen cannot wrap.
    return !Zeile.empty() && Zeile.front() == '[' && Zeile.back() == ']';
}

std::vector<std::string> OrtZeilenNamen(const std::string& Zeile)
{
    TDelimitedQueue leser;
    leser.Delimiter = ",";
    leser.SetText(Zeile.substr(1, Zeile.size() - 2));
    std::vector<std::string> namen;
    while (!leser.Eof)
        namen.push_back(Trim(leser.Pop()));
    return namen;
}

bool GleicherOrtName(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i)
        if (KleinBuchstabe(A[i]) != KleinBuchstabe(B[i]))
            return false;
    return true;
}

TOrtInfo::TOrtInfo(const TEinstellungen& Einstellungen, TMelder* Melder)
    : Einstellungen(&Einstellungen)
{
    TDelimitedQueue leser;
    leser.Delimiter = Einstellungen.Trenner;
    TOrte aktuelleOrte;
    for (std::string& zeile : TextZeilenLesen(Einstellungen.OrtInfoDatei, Melder)) {
        if (IstOrtZeile(zeile)) {
            OrtZeileLesen(zeile, aktuelleOrte);
            continue;
        }
        auto element = std::make_unique<TOrtElement>();
        // A copy, because later town lines extend aktuelleOrte and must not reach back to this
        // row. A row before the first town line gets no town and matches nothing.
        element->Orte = aktuelleOrte;
        leser.SetText(std::move(zeile));
        element->Strasse = leser.Pop();
        element->Hausnummern = leser.Pop();
        element->Hinweise = leser.Pop();
        element->Anfahrt = leser.Pop();
        element->Hydranten = leser.Pop();
        m_strassenSchreibweisen.push_back(Schreibweise(element->Strasse));
        Elemente.push_back(std::move(element));
    }
}

void TOrtInfo::OrtZeileLesen(const std::string& Zeile, TOrte& AktuelleOrte)
{
    for (const std::string& name : OrtZeilenNamen(Zeile)) {
        std::size_t nummer = 0;
        while (nummer < OrtNamen.size() && !GleicherOrtName(OrtNamen[nummer], name))
            ++nummer;
        if (nummer == OrtNamen.size())
            OrtNamen.push_back(name);
        AktuelleOrte.push_back(int(nummer));
    }
}

const TOrtElement& TOrtInfo::Element(int Index) const
{
    return ListenElement(Elemente, Index, OrtFehlt);
}

int TOrtInfo::OrtNummer(const std::string& Ort) const
{
    for (std::size_t i = 0; i < OrtNamen.size(); ++i)
        if (GleicheSchreibweise(OrtNamen[i], Ort))
            return int(i);
    return -1;
}

TOrtErgebnis TOrtInfo::Finde(const std::string& Ort, const std::string& Strasse) const
{
    // An unknown town gives -1, which no row holds, so the result stays empty.
    const int ort = OrtNummer(Ort);
    const TStrassenText strasse = StrasseZerlegen(Strasse);
    TOrtErgebnis ergebnis;
    for (int i = 0; i < Anzahl(); ++i) {
        const TOrtElement& element = Element(i);
        if (!element.HatOrt(ort) ||
            !element.PasstStrasse(strasse, m_strassenSchreibweisen[std::size_t(i)]))
            continue;
        Anhaengen(ergebnis.Hinweise, element.Hinweise);
        Anhaengen(ergebnis.Anfahrt, element.Anfahrt);
        Anhaengen(ergebnis.Hydranten, element.Hydranten);
    }
    return ergebnis;
}

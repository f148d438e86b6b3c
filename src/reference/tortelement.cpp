// A street row's matching: spelling-tolerant names and house-number items.

#include "common/text.h"
#include "intake/tdelimitedqueue.h"
#include "tortinfo.h"

#include <algorithm>
#include <limits>

namespace {

// One replacement of the spelling-tolerant comparison: two bytes by one or two.
struct TErsetzung {
    char Von[2];
    char Nach[2]; // '\0' in the second place: one byte
};

// In this order, each over the result of the one before.
constexpr TErsetzung Ersetzungen[] = {
    {{'a', 'e'}, {u8"ä"_ansi[0], 0}}, {{'o', 'e'}, {u8"ö"_ansi[0], 0}},
    {{'u', 'e'}, {u8"ü"_ansi[0], 0}}, {{'s', 's'}, {u8"ß"_ansi[0], 0}},
    {{'c', 'k'}, {'k', 'k'}},         {{'i', 'e'}, {'i', 0}},
};

// Left to right without overlap; never longer than before, so it works in place.
void ErsetzeAlle(std::string& Text, const TErsetzung& E)
{
    std::size_t schreiben = 0;
    for (std::size_t lesen = 0; lesen < Text.size();) {
        if (lesen + 1 < Text.size() && Text[lesen] == E.Von[0] && Text[lesen + 1] == E.Von[1]) {
            Text[schreiben++] = E.Nach[0];
            if (E.Nach[1])
                Text[schreiben++] = E.Nach[1];
            lesen += 2;
        } else {
            Text[schreiben++] = Text[lesen++];
        }
    }
    Text.resize(schreiben);
}

bool IstAsciiBuchstabe(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// Decimal digits only; anything else, or a number beyond the integer range, gives 0.
int DezimalOderNull(const std::string& Text)
{
    if (Text.empty())
        return 0;
    long long wert = 0;
    for (char c : Text) {
        if (c < '0' || c > '9')
            return 0;
        wert = wert * 10 + (c - '0');
        if (wert > std::numeric_limits<int>::max())
            return 0;
    }
    return int(wert);
}

// A range item "L-U", split at its first "-"; a bound or number without a letter counts as
// lower than every letter ('\0').
bool PasstBereich(const std::string& Eintrag, std::size_t Strich, int N, unsigned char B)
{
    int unten = 0, oben = 0;
    char l = 0, u = 0;
    ZerlegeHausnummer(Eintrag.substr(0, Strich), unten, l);
    ZerlegeHausnummer(Eintrag.substr(Strich + 1), oben, u);
    const auto lb = static_cast<unsigned char>(l), ub = static_cast<unsigned char>(u);
    if (oben == 0)
        oben = unten;
    if (N < unten || N > oben)
        return false;
    if (N == unten && ub != 0 && unten == oben)
        return lb <= B && B <= ub;
    if (N == unten)
        return B >= lb;
    if (N == oben)
        return B <= ub;
    return true;
}

// The row's house-number list against the dispatch's house-number text; the first item
// that matches decides.
bool PasstHausnummer(const std::string& Hausnummern, const std::string& Nummer)
{
    int n = 0;
    char b = 0;
    ZerlegeHausnummer(Nummer, n, b);
    TDelimitedQueue leser;
    leser.Delimiter = ",";
    leser.SetText(Hausnummern);
    while (!leser.Eof) {
        const std::string eintrag = leser.Pop();
        const std::size_t strich = eintrag.find('-');
        if (strich == std::string::npos ? eintrag == Nummer
                                        : PasstBereich(eintrag, strich, n, (unsigned char)b))
            return true;
    }
    return false;
}

} // namespace

std::string Schreibweise(const std::string& Name)
{
    std::string text = Name;
    for (char& c : text)
        c = KleinBuchstabe(c);
    for (const TErsetzung& e : Ersetzungen)
        ErsetzeAlle(text, e);
    text.erase(std::remove(text.begin(), text.end(), '-'), text.end());
    return text;
}

bool GleicheSchreibweise(const std::string& A, const std::string& B)
{
    return A == B || Schreibweise(A) == Schreibweise(B);
}

void ZerlegeHausnummer(const std::string& Text, int& Nummer, char& Buchstabe)
{
    Nummer = 0;
    Buchstabe = '\0';
    std::string ohneLeer;
    for (char c : Text)
        if (c != ' ')
            ohneLeer += c;
    if (ohneLeer.empty())
        return;
    if (IstAsciiBuchstabe(ohneLeer.back())) {
        const char c = ohneLeer.back();
        Buchstabe = c >= 'a' ? char(c - 'a' + 'A') : c;
        ohneLeer.pop_back();
    }
    Nummer = DezimalOderNull(ohneLeer);
}

bool TOrtElement::HatOrt(int Ort) const
{
    return std::find(Orte.begin(), Orte.end(), Ort) != Orte.end();
}

TStrassenText StrasseZerlegen(const std::string& StrasseText)
{
    const std::string text = Trim(StrasseText);
    const std::size_t ziffer = text.find_first_of("0123456789");
    TStrassenText zerlegt;
    zerlegt.Name = Trim(std::string_view(text).substr(0, ziffer));
    zerlegt.Schreibweise = Schreibweise(zerlegt.Name);
    if (ziffer != std::string::npos)
        zerlegt.Nummer = text.substr(ziffer);
    return zerlegt;
}

bool TOrtElement::PasstStrasse(const std::string& StrasseText) const
{
    return PasstStrasse(StrasseZerlegen(StrasseText), Schreibweise(Strasse));
}

// Equal converted spellings are what GleicheSchreibweise decides, as byte-equal names
// convert equally.
bool TOrtElement::PasstStrasse(const TStrassenText& Text,
                               const std::string& StrassenSchreibweise) const
{
    if (Text.Schreibweise != StrassenSchreibweise)
        return false;
    return Hausnummern.empty() || PasstHausnummer(Hausnummern, Text.Nummer);
}

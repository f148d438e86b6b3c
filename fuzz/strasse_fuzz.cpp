// The street test of the place table on its own: spelling-tolerant names, house-number
// texts, and rows with house-number lists and ranges against a dispatch's street text.

#include "common/text.h"
#include "fuzzhilfe.h"
#include "reference/tortinfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

namespace {

void Schreibweisen(const std::string& A, const std::string& B)
{
    Sicher(GleicheSchreibweise(A, A), "Schreibweise reflexiv");
    Sicher(GleicheSchreibweise(A, B) == GleicheSchreibweise(B, A), "Schreibweise symmetrisch");
    Sicher(Schreibweise(A).size() <= A.size(), "Schreibweise nie laenger");
}

void Hausnummer(const std::string& Text)
{
    int nummer = -1;
    char buchstabe = '?';
    ZerlegeHausnummer(Text, nummer, buchstabe);
    Sicher(nummer >= 0, "Hausnummer nicht negativ");
    Sicher(buchstabe == '\0' || (buchstabe >= 'A' && buchstabe <= 'Z'), "Buchstabe gross");
}

// A name as the street test cuts it off the text: no digit, no blanks around it.
std::string Name(std::string Text)
{
    Text.erase(
        std::remove_if(Text.begin(), Text.end(), [](char c) { return c >= '0' && c <= '9'; }),
        Text.end());
    return Trim(Text);
}

// A range "L-U" without letters holds N exactly when L <= N <= U (U = 0: up to L).
void Bereich(FuzzedDataProvider& Eingabe, const std::string& Strasse)
{
    const int unten = Eingabe.ConsumeIntegralInRange(0, 100000);
    const int oben = Eingabe.ConsumeIntegralInRange(0, 100000);
    const int n = Eingabe.ConsumeIntegralInRange(0, 100000);
    TOrtElement element;
    element.Strasse = Strasse;
    element.Hausnummern = std::to_string(unten) + "-" + (oben ? std::to_string(oben) : "");
    const int grenze = oben ? oben : unten;
    const bool erwartet = unten <= n && n <= grenze;
    Sicher(element.PasstStrasse(Strasse + " " + std::to_string(n)) == erwartet,
           "Hausnummernbereich");
    element.Hausnummern = "x," + std::to_string(n);
    Sicher(element.PasstStrasse(Strasse + std::to_string(n)), "Hausnummer in der Liste");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    FuzzedDataProvider eingabe(Daten, Groesse);
    const std::string a = eingabe.ConsumeRandomLengthString(256);
    const std::string b = eingabe.ConsumeRandomLengthString(256);
    Schreibweisen(a, b);
    Hausnummer(a);
    Hausnummer(b);

    TOrtElement element;
    element.Strasse = a;
    element.Hausnummern = b;
    const std::string text = eingabe.ConsumeRandomLengthString(256);
    const bool passt = element.PasstStrasse(text);
    Sicher(passt == element.PasstStrasse(StrasseZerlegen(text), Schreibweise(a)),
           "zerlegt wie im Ganzen");
    Hausnummer(text);
    Bereich(eingabe, Name(a));
    return 0;
}

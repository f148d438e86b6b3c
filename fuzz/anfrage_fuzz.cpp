// The monitor's own reading of a request: the check of the head as its bytes come, the head
// taken apart once whole, and the token taken from the query, the cookie or the Authorization
// header.

#include "common/text.h"
#include "fuzzhilfe.h"
#include "monitor/anfrage.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

bool Abgewiesen(const TKopfBefund& Befund)
{
    return Befund.Art == TKopfBefund::Abgelehnt;
}

void KopfEigenschaften(const std::string& Puffer)
{
    const TKopfBefund befund = KopfPruefen(Puffer);
    if (befund.Art == TKopfBefund::Fertig) {
        Sicher(befund.Laenge >= 4 && befund.Laenge <= Puffer.size() && befund.Laenge <= KopfGrenze,
               "ein fertiger Kopf liegt im Puffer und in der Grenze");
        Sicher(Puffer.compare(befund.Laenge - 4, 4, "\r\n\r\n") == 0, "Kopf endet mit Leerzeile");
        const TKopfBefund allein = KopfPruefen(Puffer.substr(0, befund.Laenge));
        Sicher(allein.Art == TKopfBefund::Fertig && allein.Laenge == befund.Laenge,
               "der Kopf allein ist derselbe Kopf");
        const TAnfrage anfrage = AnfrageZerlegen(std::string_view(Puffer).substr(0, befund.Laenge));
        Sicher(anfrage.Methode == "GET" || anfrage.Methode == "HEAD", "nur GET und HEAD");
        Sicher(!anfrage.Weg.empty() && anfrage.Weg.front() == '/', "der Weg beginnt mit /");
        Sicher(anfrage.Koepfe.size() <= KopfzeilenGrenze, "nicht mehr Kopfzeilen als erlaubt");
        // What another reader of the same bytes could take for other lines is never let in.
        std::size_t hosts = 0;
        for (const auto& [name, wert] : anfrage.Koepfe) {
            Sicher((name + wert).find_first_of(std::string("\r\n\0", 3)) == std::string::npos,
                   "kein CR, LF oder NUL in einer Kopfzeile");
            hosts += GleichOhneAsciiFall(name, "Host");
        }
        Sicher(hosts <= 1, "hoechstens ein Host");
    } else if (Abgewiesen(befund)) {
        Sicher(befund.Status == 400 || befund.Status == 405 || befund.Status == 414 ||
                   befund.Status == 431,
               "nur die Status der Abweisung");
        // Refused as soon as the bytes show it: more bytes never take it back.
        Sicher(Abgewiesen(KopfPruefen(Puffer + "X-A: b\r\n\r\n")), "Abweisung bleibt");
    }
}

void ZugangEigenschaften(const std::string& Text)
{
    const std::string kodiert = ProzentKodiert(Text, ProzentFrei, TLeerzeichen::Prozent);
    Sicher(ProzentDekodieren(kodiert, false) == Text, "Kodieren und Dekodieren");
    Sicher(QueryWert("/api/lage?x=1&zugang=" + kodiert + "&zugang=zwei", "zugang") == Text,
           "Zugang aus der Query");
    Sicher(CookieWert("a=b; melvorad_zugang=" + kodiert + "; c=d", "melvorad_zugang") == Text,
           "Zugang aus dem Cookie");
    (void)QueryWert(Text, "zugang");
    (void)CookieWert(Text, "melvorad_zugang");
    (void)BearerWert(Text);
    (void)LoopbackHost(Text);
    (void)ProzentDekodieren(Text, true);
    Sicher(!GleicherZugang(Text, Text + "x"), "ein anderer Zugang ist nicht gleich");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    const std::string eingabe(reinterpret_cast<const char*>(Daten), Groesse);
    KopfEigenschaften(eingabe);
    ZugangEigenschaften(eingabe.substr(0, 4096));
    return 0;
}

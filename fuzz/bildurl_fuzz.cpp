// The image URL cut out of the map service's search answer.

#include "fuzzhilfe.h"
#include "map/kartendienst.h"

#include <cstddef>
#include <cstdint>
#include <fuzzer/FuzzedDataProvider.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Daten, std::size_t Groesse)
{
    FuzzedDataProvider eingabe(Daten, Groesse);
    // Mostly the usual host, so that the fuzzer need not guess it; now and then its own.
    const std::string host =
        eingabe.ConsumeBool() ? eingabe.ConsumeRandomLengthString(64) : "mt.google.com";
    const std::string antwort = eingabe.ConsumeRemainingBytesAsString();

    const std::string url = BildUrlSuchen(antwort, host);
    const std::string anfang = "http://" + host + "/mapdata?";
    const std::size_t stelle = antwort.find(anfang);
    if (stelle == std::string::npos) {
        Sicher(url.empty(), "ohne Bild-URL nichts");
        return 0;
    }
    Sicher(antwort.compare(stelle, url.size(), url) == 0, "die erste Bild-URL der Antwort");
    Sicher(url.size() >= anfang.size(), "URL mit ihrem Anfang");
    Sicher(url.find_first_of(" \"", anfang.size()) == std::string::npos, "URL ohne Ende darin");
    const std::size_t danach = stelle + url.size();
    Sicher(danach == antwort.size() || antwort[danach] == ' ' || antwort[danach] == '"',
           "URL endet am Leerzeichen, Anfuehrungszeichen oder Antwortende");
    return 0;
}

// A burst of ten map fetches 95 ms apart, each on a thread of its own as the evaluation starts
// them, against a search service and a tile server on 127.0.0.1: once with ten different
// addresses (100 m apart), once with the same new address ten times. Prints what the servers
// saw: the searches and the smallest gap between two of them, the tile requests and how many
// distinct tiles they asked for, and how many of the ten got a map. The servers answer after
// VERZOEGERUNG ms (default 300), as public services under load do, so the fetches overlap.
//
//   karte_sturm [VERZOEGERUNG]

#include "kartenserver.h"
#include "map/osmkarte.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <unistd.h>

#if __has_include("map/kartenschreiber.h")
#include "map/kartenschreiber.h"
#define MIT_SCHREIBER 1
#endif

namespace {

using namespace std::chrono_literals;

std::chrono::milliseconds Verzoegerung{300};

TServerAntwort WegAntwort(const std::string& Ziel)
{
    const auto stelle = Ziel.find("Weg%20");
    const int n = stelle == std::string::npos ? 0 : std::atoi(Ziel.c_str() + stelle + 6);
    TServerAntwort antwort =
        Inhalt(NominatimListe(TestBreite + n * 0.0009, TestLaenge), "application/json");
    antwort.Verzoegerung = Verzoegerung;
    return antwort;
}

TServerAntwort KachelAntwort(const std::string& Ziel)
{
    TServerAntwort antwort = OsmAntwort(Ziel);
    antwort.Verzoegerung = Verzoegerung;
    return antwort;
}

long KleinsterAbstand(const std::vector<std::chrono::steady_clock::time_point>& Zeiten)
{
    long kleinster = -1;
    for (std::size_t i = 1; i < Zeiten.size(); ++i) {
        const long ms =
            long(std::chrono::duration_cast<std::chrono::milliseconds>(Zeiten[i] - Zeiten[i - 1])
                     .count());
        kleinster = kleinster < 0 ? ms : std::min(kleinster, ms);
    }
    return kleinster;
}

void Sturm(const char* Name, const std::function<std::string(int)>& Adresse)
{
    TKartenServer suchdienst(WegAntwort);
    TKartenServer kachelserver(KachelAntwort);
    char vorlage[] = "/tmp/karte_sturm.XXXXXX";
    const std::string verzeichnis = mkdtemp(vorlage);
    TOsmDienst dienst;
    dienst.Suche = "http://" + suchdienst.Host() + "/search";
    dienst.Kacheln = "http://" + kachelserver.Host() + "/{z}/{x}/{y}.png";
    dienst.Kontakt = "bench@example.org";
    dienst.Speicher = verzeichnis + "/Kartenspeicher.mbtiles";
    THttpGrenzen grenzen;
    grenzen.ZeitMs = 3000;
    std::vector<int> mitKarte(10);
    std::vector<std::thread> faeden;
    for (int i = 0; i < 10; ++i) {
        faeden.emplace_back([&, i] {
            mitKarte[i] = !OsmKarteHolen(dienst, grenzen, Adresse(i), 1).Karte.isNull();
        });
        std::this_thread::sleep_for(95ms);
    }
    for (std::thread& faden : faeden)
        faden.join();
#ifdef MIT_SCHREIBER
    KartenspeicherAbwarten(20s);
#endif
    const auto kacheln = kachelserver.Ziele();
    std::printf("%-13s %2zu Suchen (kleinster Abstand %5ld ms), %3zu Kachelanfragen fuer %3zu "
                "verschiedene Kacheln, %2d Karten\n",
                Name, suchdienst.Ziele().size(), KleinsterAbstand(suchdienst.Zeiten()),
                kacheln.size(), std::set<std::string>(kacheln.begin(), kacheln.end()).size(),
                int(std::count(mitKarte.begin(), mitKarte.end(), 1)));
    std::filesystem::remove_all(verzeichnis);
}

} // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv); // the attribution is drawn text
    if (argc > 1)
        Verzoegerung = std::chrono::milliseconds(std::atoi(argv[1]));
    std::printf("Antworten nach %d ms\n", int(Verzoegerung.count()));
    Sturm("verschiedene", [](int I) { return "Weg " + std::to_string(I + 1) + ", Neuhof"; });
    Sturm("gleiche", [](int) { return std::string("Weg 1, Neuhof"); });
    return 0;
}

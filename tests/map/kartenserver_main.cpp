// kartenserver: the test map service as a program of its own, for tests that run the real
// executables. Prints its port on the first line of standard output, logs every request
// line to the file given with --log, and runs until SIGTERM or SIGINT.
//
//   kartenserver [--port N] [--log DATEI] [--bildhost HOST:PORT] [--verhalten ART]
//                [--verzoegerung MS]
//   ART: karte (default), ohne-url, leer, kein-gif, 404, bild-404, schweigen, tropfen (the
//        search answer one byte every 50 ms); osm (a Nominatim search service at "/search"
//        and a tile server at "/Z/X/Y.png"), osm-unbekannt (the search finds nothing)
//   MS: every answer comes this many milliseconds after its request

#include "kartenserver.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <unistd.h>

namespace {

struct TOptionen {
    std::uint16_t Port = 0;
    std::string LogDatei;
    std::string BildHost;
    std::string Verhalten = "karte";
    int VerzoegerungMs = 0;
};

TServerAntwort Verzoegert(TServerAntwort Antwort, int Ms)
{
    Antwort.Verzoegerung = std::chrono::milliseconds(Ms);
    return Antwort;
}

TServerAntwort Antwort(const TOptionen& Optionen, const std::string& BildHost,
                       const std::string& Ziel)
{
    const bool suche = Ziel.starts_with("/maps?");
    const std::string& art = Optionen.Verhalten;
    if (art == "osm-unbekannt" && Ziel.starts_with("/search?"))
        return Inhalt("[]", "application/json");
    int z = 0, x = 0, y = 0;
    if (art == "osm-gross" && KachelZiel(Ziel, z, x, y))
        return Inhalt(RauschPng(z, x, y), "image/png");
    if (art.starts_with("osm"))
        return OsmAntwort(Ziel);
    if (suche && art == "ohne-url")
        return Inhalt("<html><body>Keine Karte</body></html>");
    if (suche && art == "404")
        return Status(404, "Not Found");
    if (suche && art == "schweigen")
        return Schweigend();
    if (suche && art == "tropfen") {
        TServerAntwort antwort = DienstAntwort(Ziel, BildHost);
        antwort.Tropfen = std::chrono::milliseconds(50);
        return antwort;
    }
    if (!suche && art == "leer")
        return Inhalt("", "image/gif");
    if (!suche && art == "kein-gif")
        return Inhalt("Das ist kein Bild.", "image/gif");
    if (!suche && art == "bild-404")
        return Status(404, "Not Found");
    return DienstAntwort(Ziel, BildHost);
}

bool Lesen(int argc, char** argv, TOptionen& Optionen)
{
    static const std::map<std::string, std::string TOptionen::*> texte = {
        {"--log", &TOptionen::LogDatei},
        {"--bildhost", &TOptionen::BildHost},
        {"--verhalten", &TOptionen::Verhalten}};
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--port")
            Optionen.Port = static_cast<std::uint16_t>(std::atoi(argv[i + 1]));
        else if (name == "--verzoegerung")
            Optionen.VerzoegerungMs = std::max(0, std::atoi(argv[i + 1]));
        else if (auto it = texte.find(name); it != texte.end())
            Optionen.*(it->second) = argv[i + 1];
        else
            return false;
    }
    return argc % 2 == 1;
}

} // namespace

int main(int argc, char** argv)
{
    TOptionen optionen;
    if (!Lesen(argc, argv, optionen)) {
        std::cerr << "Aufruf: kartenserver [--port N] [--log DATEI] [--bildhost HOST:PORT] "
                     "[--verhalten "
                     "karte|ohne-url|leer|kein-gif|404|bild-404|schweigen|tropfen|osm|osm-gross|"
                     "osm-unbekannt] "
                     "[--verzoegerung MS]\n";
        return 2;
    }
    sigset_t signale;
    sigemptyset(&signale);
    sigaddset(&signale, SIGTERM);
    sigaddset(&signale, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signale, nullptr); // the server thread inherits the mask
    std::string bildHost = optionen.BildHost;
    TKartenServer server(
        [&](const std::string& Ziel) {
            return Verzoegert(Antwort(optionen, bildHost, Ziel), optionen.VerzoegerungMs);
        },
        optionen.Port, optionen.LogDatei);
    if (bildHost.empty())
        bildHost = server.Host();
    std::cout << server.Port() << std::endl;
    int signal = 0;
    sigwait(&signale, &signal);
    return 0;
}

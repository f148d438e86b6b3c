#pragma once
// The fixture of the OpenStreetMap tests: a search service and a tile server, each a real
// HTTP server on 127.0.0.1 that a test may stop, a program directory for the cache, and the
// tile arithmetic written out once more, as a map tool would do it, to check the pixels.

#include "kartenserver.h"
#include "map/anfrageplan.h"
#include "map/kartenschreiber.h"
#include "map/osmbild.h"
#include "map/osmkarte.h"
#include "testhilfe.h"

#include <QImage>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <numbers>
#include <optional>

// Where pixel (U, V) of a map around the test point at level Z comes from.
struct TQuelle {
    int X, Y;
};
inline TQuelle QuelleVon(int U, int V, int Z)
{
    const double welt = 256.0 * (1 << Z);
    const double breite = TestBreite * std::numbers::pi / 180;
    const double x = (TestLaenge + 180) / 360 * welt;
    const double y =
        (1 - std::log(std::tan(breite) + 1 / std::cos(breite)) / std::numbers::pi) / 2 * welt;
    const double links = std::floor(x) - KartenGroesse.width() / 2;
    const double oben = std::floor(y) - KartenGroesse.height() / 2;
    return {int(std::floor((links + U) / 256)), int(std::floor((oben + V) / 256))};
}

// The image position of the middle of tile (X, Y)'s visible part.
inline QPoint MitteVon(int X, int Y, int Z)
{
    int anzahl = 0;
    QPoint summe;
    for (int v = 0; v < KartenGroesse.height(); v += 8)
        for (int u = 0; u < KartenGroesse.width(); u += 8)
            if (const TQuelle q = QuelleVon(u, v, Z); q.X == X && q.Y == Y) {
                summe += QPoint(u, v);
                ++anzahl;
            }
    return anzahl ? summe / anzahl : QPoint(-1, -1);
}

class OsmTest : public ::testing::Test {
protected:
    // Each test starts with empty queues; the cache is written before its directory goes.
    OsmTest() { AnfrageplanZuruecksetzen(); }
    ~OsmTest() override { SpeicherFertig(); }
    // Waits until the writing thread has written what the fetches so far brought.
    static void SpeicherFertig() { EXPECT_TRUE(KartenspeicherAbwarten(std::chrono::seconds(20))); }

    TServerAntwort Suche = Inhalt(NominatimListe(TestBreite, TestLaenge), "application/json");
    // Tile targets ("/kacheln/16/1/2.png") whose answer differs from the working tile.
    std::map<std::string, TServerAntwort> Kachelfehler;
    // The answer to every tile request, when set.
    std::optional<TServerAntwort> AlleKacheln;
    std::unique_ptr<TKartenServer> Suchdienst =
        std::make_unique<TKartenServer>([this](const std::string&) { return Suche; });
    std::unique_ptr<TKartenServer> Kachelserver =
        std::make_unique<TKartenServer>([this](const std::string& Ziel) {
            if (AlleKacheln)
                return *AlleKacheln;
            if (const auto it = Kachelfehler.find(Ziel); it != Kachelfehler.end())
                return it->second;
            return OsmAntwort(Ziel.substr(std::string("/kacheln").size()));
        });
    TTestVerzeichnis Verzeichnis;
    std::string SuchHost = Suchdienst->Host();
    std::string KachelHost = Kachelserver->Host();

    TOsmDienst Dienst() const
    {
        TOsmDienst dienst;
        dienst.Suche = "http://" + SuchHost + "/search";
        dienst.Kacheln = "http://" + KachelHost + "/kacheln/{z}/{x}/{y}.png";
        dienst.Kontakt = "wache@feuerwehr-neuhof.example";
        dienst.Speicher = Verzeichnis.Datei("Kartenspeicher.mbtiles");
        return dienst;
    }
    static THttpGrenzen Grenzen(long ZeitMs = 3000)
    {
        THttpGrenzen grenzen;
        grenzen.ZeitMs = ZeitMs;
        return grenzen;
    }
    static std::string KachelZielVon(int Z, int X, int Y)
    {
        return "/kacheln/" + std::to_string(Z) + "/" + std::to_string(X) + "/" + std::to_string(Y) +
               ".png";
    }
    static std::vector<std::string> Meldungen(const TKartenAntwort& Antwort)
    {
        std::vector<std::string> meldungen;
        auto alle = Antwort.Hinweise;
        alle.push_back(Antwort.Fehler);
        for (const auto& fehler : alle) {
            if (!fehler)
                continue;
            try {
                std::rethrow_exception(fehler);
            } catch (const std::exception& E) {
                meldungen.push_back(FehlerText(E));
            }
        }
        return meldungen;
    }
};

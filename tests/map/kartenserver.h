#pragma once
// A small HTTP server on 127.0.0.1 that stands in for the map services in tests: it answers
// each request by its target through a function, each connection on a thread of its own (so
// a stalled answer holds up no other), and keeps the request lines and User-Agents it saw
// (and appends the lines to a log file when one is named).

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct TServerAntwort {
    int Status = 200;
    std::string Grund = "OK";
    std::string Typ = "text/html";
    std::string Koerper;
    // Read the request, send the first SchweigenNach bytes of the answer, then nothing more
    // until the client gives up.
    bool Schweigen = false;
    std::size_t SchweigenNach = 0;
    // Send no Content-Length; the end of the body is the end of the connection.
    bool OhneLaenge = false;
    // Wait this long after the request before answering, as a slow service does.
    std::chrono::milliseconds Verzoegerung{0};
    // Send the answer one byte at a time, this long apart, as a service on a failing line.
    std::chrono::milliseconds Tropfen{0};
    // Further header lines, each ending in CRLF ("Retry-After: 30\r\n").
    std::string Kopf;
};

TServerAntwort Inhalt(std::string Koerper, std::string Typ = "text/html");
TServerAntwort Status(int Status, std::string Grund, std::string Koerper = {});
TServerAntwort Schweigend();

class TKartenServer {
public:
    // Target of the request ("/maps?q=...") to the answer.
    using TBeantworter = std::function<TServerAntwort(const std::string& Ziel)>;

    // Port 0 takes any free port.
    explicit TKartenServer(TBeantworter Beantworter, std::uint16_t Port = 0,
                           std::string LogDatei = {});
    ~TKartenServer();
    TKartenServer(const TKartenServer&) = delete;
    TKartenServer& operator=(const TKartenServer&) = delete;

    std::uint16_t Port() const { return m_port; }
    // "127.0.0.1:port", as the settings name a host.
    std::string Host() const;
    std::vector<std::string> Anfragen() const;
    // The targets of those requests ("/maps?q=..."), in order.
    std::vector<std::string> Ziele() const;
    // The User-Agent of each request, in the order of Anfragen; empty when it sent none.
    std::vector<std::string> Kennungen() const;
    // When each request came, in the order of Anfragen.
    std::vector<std::chrono::steady_clock::time_point> Zeiten() const;
    // Waits until the server has taken Anzahl requests in all; false when Frist ran out.
    bool WarteAufAnfragen(std::size_t Anzahl, std::chrono::milliseconds Frist) const;

private:
    void Laufen();
    void Bedienen(int Verbindung);
    void Antworten(int Verbindung);
    bool AufDaten(int Verbindung, int ZeitMs) const;
    void Tropfen(int Verbindung, const std::string& Daten, std::chrono::milliseconds Abstand);
    void Aufzeichnen(const std::string& Zeile, const std::string& Kennung);

    TBeantworter m_beantworter;
    std::string m_logDatei;
    int m_lauscher = -1;
    int m_wecker[2] = {-1, -1};
    std::uint16_t m_port = 0;
    mutable std::mutex m_sperre;
    mutable std::condition_variable m_neueAnfrage;
    std::vector<std::string> m_anfragen;
    std::vector<std::string> m_kennungen;
    std::vector<std::chrono::steady_clock::time_point> m_zeiten;
    // The threads of the connections and whether each is done; only the accepting thread
    // touches the list, and joins finished ones as it goes.
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> m_verbindungen;
    std::thread m_faden;
};

// A GIF of 4 x 2 pixels: red, blue, green, white, then white, green, blue, red.
extern const std::string KleinesGif;

// A search answer page that holds Url once, in an img tag.
std::string SuchSeite(const std::string& Url);

// The answers of a map service that works: a search page pointing at BildHost, the GIF
// for "/mapdata?" targets, 404 for everything else.
TServerAntwort DienstAntwort(const std::string& Ziel, const std::string& BildHost);

// The OpenStreetMap services. A Nominatim jsonv2 answer with one place:
std::string NominatimListe(double Breite, double Laenge, const std::string& Name = "Testort");
// A PNG of one colour (0xAARRGGBB).
std::string EinfarbigesPng(int Breite, int Hoehe, unsigned Farbe);
// The colour of the test tile Z/X/Y, different for neighbours; and the tile, a 256-pixel PNG
// of that colour.
unsigned KachelFarbe(int Z, int X, int Y);
std::string KachelPng(int Z, int X, int Y);
// A tile of noise that hardly compresses (about 200 kB), as a detailed map's tile weighs
// far more than the seeding's estimate.
std::string RauschPng(int Z, int X, int Y);
// Z/X/Y of a target "/Z/X/Y.png" (after an optional prefix path); false for anything else.
bool KachelZiel(const std::string& Ziel, int& Z, int& X, int& Y);
// Where the test search service puts every address.
inline constexpr double TestBreite = 52.37;
inline constexpr double TestLaenge = 9.73;
// A working search service ("/search?...") and tile server ("/Z/X/Y.png"); 404 otherwise.
TServerAntwort OsmAntwort(const std::string& Ziel);

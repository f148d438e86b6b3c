/*
 * Builds canned map pages, images and place lists, and serves them over loopback HTTP. The
 * constructor opens a listening socket and a wake pipe, then starts the accepting thread; each
 * connection thread reads one request head, records it, asks the answer function and sends the
 * result. Test code reads the same records, so m_sperre guards them. To stop, the destructor
 * writes one byte to the pipe, which the waiting polls watch, and joins the threads before it
 * closes the descriptors.
 */
#include "kartenserver.h"

#include <QBuffer>
#include <QImage>
#include <arpa/inet.h>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned char GifBytes[] = {
    0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x04, 0x00, 0x02, 0x00, 0x81, 0x00, 0x00, 0xFF, 0x00,
    0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x2C, 0x00, 0x00, 0x00, 0x00,
    0x04, 0x00, 0x02, 0x00, 0x00, 0x02, 0x05, 0x44, 0xA8, 0x71, 0x62, 0x50, 0x00, 0x3B};

// The size is checked before each recv of up to 4096 bytes, so a request can grow to 65535 + 4096
// bytes before reading stops.
constexpr std::size_t MaxAnfrage = 64 * 1024;

// Takes the text between the first two spaces: in "GET /a HTTP/1.1" they are at 3 and 6, so
// substr(4, 2) gives "/a". Without a second space the rest of the line counts; without any, the
// result is empty.
std::string Zielteil(const std::string& Anfragezeile)
{
    const auto anfang = Anfragezeile.find(' ');
    const auto ende = Anfragezeile.find(' ', anfang + 1);
    if (anfang == std::string::npos)
        return {};
    return Anfragezeile.substr(anfang + 1, ende == std::string::npos ? ende : ende - anfang - 1);
}

void AllesSenden(int Verbindung, const std::string& Daten)
{
    std::size_t gesendet = 0;
    while (gesendet < Daten.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a
        // closed connection into an error return instead of a SIGPIPE that would end the test
        // process.
        const ssize_t n =
            send(Verbindung, Daten.data() + gesendet, Daten.size() - gesendet, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        gesendet += static_cast<std::size_t>(n);
    }
}

std::string Antworttext(const TServerAntwort& Antwort)
{
    const std::string laenge =
        Antwort.OhneLaenge ? ""
                           : "Content-Length: " + std::to_string(Antwort.Koerper.size()) + "\r\n";
    return "HTTP/1.1 " + std::to_string(Antwort.Status) + " " + Antwort.Grund +
           "\r\nContent-Type: " + Antwort.Typ + "\r\n" + laenge + Antwort.Kopf +
           "Connection: close\r\n\r\n" + Antwort.Koerper;
}

// The value of a header line of the request head; empty when it is missing.
std::string Kopfwert(const std::string& Kopf, const std::string& Name)
{
    // The leading line break ties the name to the start of a line, so "X-User-Agent" does not
    // match a search for "User-Agent".
    const std::string suche = "\r\n" + Name + ": ";
    const auto anfang = Kopf.find(suche);
    if (anfang == std::string::npos)
        return {};
    const auto wert = anfang + suche.size();
    return Kopf.substr(wert, Kopf.find("\r\n", wert) - wert);
}

} // namespace

std::string NominatimListe(double Breite, double Laenge, const std::string& Name)
{
    char text[512];
    std::snprintf(text, sizeof text,
                  "[{\"place_id\":1,\"licence\":\"Data \\u00a9 OpenStreetMap contributors\","
                  "\"lat\":\"%.7f\",\"lon\":\"%.7f\",\"category\":\"building\","
                  "\"type\":\"house\",\"place_rank\":30,\"display_name\":\"%s\"}]",
                  Breite, Laenge, Name.c_str());
    return text;
}

unsigned KachelFarbe(int Z, int X, int Y)
{
    // Each channel stays below 256, so the shifted parts cannot overlap. Z=3, X=7, Y=4 gives 130,
    // 220 and 240, that is 0xFF82DCF0. Colours repeat every five tiles in X and Y and every four
    // zoom levels. The arguments must not be negative.
    const unsigned rot = 40 + unsigned(X % 5) * 45;
    const unsigned gruen = 40 + unsigned(Y % 5) * 45;
    const unsigned blau = 60 + unsigned(Z % 4) * 60;
    return 0xFF000000u | rot << 16 | gruen << 8 | blau;
}

std::string EinfarbigesPng(int Breite, int Hoehe, unsigned Farbe)
{
    QImage bild(Breite, Hoehe, QImage::Format_RGB32);
    bild.fill(QColor::fromRgb(Farbe));
    QByteArray daten;
    QBuffer puffer(&daten);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return daten.toStdString();
}

std::string KachelPng(int Z, int X, int Y)
{
    return EinfarbigesPng(256, 256, KachelFarbe(Z, X, Y));
}

std::string RauschPng(int Z, int X, int Y)
{
    QImage bild(256, 256, QImage::Format_RGB32);
    // The seed depends only on Z, X and Y, so a tile has the same noise on every call. The final |
    // 1u keeps it from being zero, a state the xor and shift steps below could never leave.
    std::uint32_t zustand =
        (std::uint32_t(Z) * 7919u + std::uint32_t(X) * 104729u + std::uint32_t(Y) * 1299709u) | 1u;
    for (int y = 0; y < bild.height(); ++y)
        for (int x = 0; x < bild.width(); ++x) {
            zustand ^= zustand << 13;
            zustand ^= zustand >> 17;
            zustand ^= zustand << 5;
            bild.setPixel(x, y, zustand | 0xFF000000u);
        }
    QByteArray bytes;
    QBuffer puffer(&bytes);
    puffer.open(QIODevice::WriteOnly);
    bild.save(&puffer, "PNG");
    return bytes.toStdString();
}

bool KachelZiel(const std::string& Ziel, int& Z, int& X, int& Y)
{
    const auto ende = Ziel.rfind(".png");
    if (ende == std::string::npos || ende + 4 != Ziel.size())
        return false;
    // Reads the numbers from the right, which lets any prefix path pass: "/tiles/12/2158/1362.png"
    // yields 1362, 2158, then 12.
    std::size_t stelle = ende;
    int teile[3];
    for (int i = 2; i >= 0; --i) {
        const auto strich = Ziel.rfind('/', stelle - 1);
        // Rejects an empty number, as in "//". It also catches a target with too few parts: once
        // stelle is 0, stelle - 1 wraps and rfind searches the whole string again, but any slash
        // it finds fails this test.
        if (strich == std::string::npos || strich + 1 >= stelle)
            return false;
        const std::string zahl = Ziel.substr(strich + 1, stelle - strich - 1);
        // Seven digits at most keep std::stoi within the range of int; the digit test also rules
        // out signs.
        if (zahl.find_first_not_of("0123456789") != std::string::npos || zahl.size() > 7)
            return false;
        teile[i] = std::stoi(zahl);
        stelle = strich;
    }
    // Written only once all three parts are valid, so a false result leaves the caller's variables
    // as they were.
    Z = teile[0];
    X = teile[1];
    Y = teile[2];
    return true;
}

TServerAntwort OsmAntwort(const std::string& Ziel)
{
    if (Ziel.starts_with("/search?"))
        return Inhalt(NominatimListe(TestBreite, TestLaenge), "application/json");
    int z = 0, x = 0, y = 0;
    if (KachelZiel(Ziel, z, x, y))
        return Inhalt(KachelPng(z, x, y), "image/png");
    return Status(404, "Not Found", "nicht da");
}

TServerAntwort Inhalt(std::string Koerper, std::string Typ)
{
    TServerAntwort antwort;
    antwort.Koerper = std::move(Koerper);
    antwort.Typ = std::move(Typ);
    return antwort;
}

TServerAntwort Status(int Status, std::string Grund, std::string Koerper)
{
    TServerAntwort antwort = Inhalt(std::move(Koerper));
    antwort.Status = Status;
    antwort.Grund = std::move(Grund);
    return antwort;
}

TServerAntwort Schweigend()
{
    // SchweigenNach stays 0, so not even the status line is sent.
    TServerAntwort antwort;
    antwort.Schweigen = true;
    return antwort;
}

// The length is given because the data contains zero bytes; without it the string would end before
// the first of them.
const std::string KleinesGif(reinterpret_cast<const char*>(GifBytes), sizeof GifBytes);

std::string SuchSeite(const std::string& Url)
{
    return "<html><body><p>Karte</p><img src=\"" + Url + "\" width=4 height=2></body></html>";
}

TServerAntwort DienstAntwort(const std::string& Ziel, const std::string& BildHost)
{
    if (Ziel.starts_with("/maps?"))
        return Inhalt(SuchSeite("http://" + BildHost + "/mapdata?x=1&y=2&zoom=1"));
    if (Ziel.starts_with("/mapdata?"))
        return Inhalt(KleinesGif, "image/gif");
    return Status(404, "Not Found", "nicht da");
}

TKartenServer::TKartenServer(TBeantworter Beantworter, std::uint16_t Port, std::string LogDatei)
    : m_beantworter(std::move(Beantworter)), m_logDatei(std::move(LogDatei))
{
    m_lauscher = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int ja = 1;
    setsockopt(m_lauscher, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
    sockaddr_in adresse{};
    adresse.sin_family = AF_INET;
    adresse.sin_port = htons(Port);
    adresse.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t laenge = sizeof adresse;
    // The order matters: bind settles the port, and getsockname then writes it back into adresse,
    // which is how Port 0 becomes a real number for m_port.
    if (m_lauscher < 0 || bind(m_lauscher, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 ||
        listen(m_lauscher, 64) != 0 ||
        getsockname(m_lauscher, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0 ||
        pipe2(m_wecker, O_CLOEXEC) != 0) {
        throw std::runtime_error("test map server cannot listen");
    }
    m_port = ntohs(adresse.sin_port);
    // Started last, since Laufen uses the socket and the pipe at once.
    m_faden = std::thread([this] { Laufen(); });
}

TKartenServer::~TKartenServer()
{
    // Nobody reads this byte, so the pipe stays readable and the one write wakes all threads that
    // poll it, now or later.
    const char x = 0;
    (void)!write(m_wecker[1], &x, 1);
    // Laufen joins the connection threads before it returns, so after this no thread uses the
    // descriptors closed below.
    m_faden.join();
    close(m_lauscher);
    close(m_wecker[0]);
    close(m_wecker[1]);
}

std::string TKartenServer::Host() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> TKartenServer::Anfragen() const
{
    std::lock_guard sperre(m_sperre);
    return m_anfragen;
}

std::vector<std::string> TKartenServer::Ziele() const
{
    // "GET /maps?q=... HTTP/1.1"
    std::vector<std::string> ziele;
    for (const std::string& zeile : Anfragen()) {
        // Cuts between the first and the last space. A line without spaces is returned whole,
        // because npos + 1 is 0.
        const auto anfang = zeile.find(' ') + 1;
        ziele.push_back(zeile.substr(anfang, zeile.rfind(' ') - anfang));
    }
    return ziele;
}

bool TKartenServer::WarteAufAnfragen(std::size_t Anzahl, std::chrono::milliseconds Frist) const
{
    std::unique_lock sperre(m_sperre);
    // Counts requests since the server started, so it returns at once if enough have come. A
    // request counts before its answer is made, so true does not mean that the answer was sent.
    return m_neueAnfrage.wait_for(sperre, Frist, [&] { return m_anfragen.size() >= Anzahl; });
}

void TKartenServer::Laufen()
{
    while (AufDaten(m_lauscher, -1)) {
        const int verbindung = accept4(m_lauscher, nullptr, nullptr, SOCK_CLOEXEC);
        // Runs at each new connection. A finished thread must still be joined before its
        // std::thread is destroyed, or the program terminates; the flag keeps this from waiting on
        // a busy one.
        std::erase_if(m_verbindungen, [](auto& Faden) {
            if (!Faden.second->load())
                return false;
            Faden.first.join();
            return true;
        });
        if (verbindung < 0)
            continue;
        // Shared with the thread, so the flag stays valid when the list moves or drops its
        // entries.
        auto fertig = std::make_shared<std::atomic<bool>>(false);
        m_verbindungen.emplace_back(std::thread([this, verbindung, fertig] {
                                        Bedienen(verbindung);
                                        *fertig = true;
                                    }),
                                    fertig);
    }
    for (auto& faden : m_verbindungen)
        faden.first.join();
}

void TKartenServer::Bedienen(int Verbindung)
{
    // Antworten returns from many places; closing here covers them all.
    Antworten(Verbindung);
    close(Verbindung);
}

// Waits for data on Verbindung; false when the server is being stopped or time is up.
bool TKartenServer::AufDaten(int Verbindung, int ZeitMs) const
{
    pollfd warten[2] = {{Verbindung, POLLIN, 0}, {m_wecker[0], POLLIN, 0}};
    // Zero is a timeout and a negative result an error; a negative ZeitMs waits without limit. A
    // client hanging up counts as data, and the recv that follows reports it.
    if (poll(warten, 2, ZeitMs) <= 0)
        return false;
    return !(warten[1].revents & POLLIN);
}

void TKartenServer::Antworten(int Verbindung)
{
    std::string anfrage;
    char puffer[4096];
    while (anfrage.find("\r\n\r\n") == std::string::npos && anfrage.size() < MaxAnfrage) {
        // The five seconds apply to each wait, not to the whole head. A client that stalls or
        // closes before the head is complete leaves no record.
        if (!AufDaten(Verbindung, 5000))
            return;
        const ssize_t n = recv(Verbindung, puffer, sizeof puffer, 0);
        if (n <= 0)
            return;
        anfrage.append(puffer, static_cast<std::size_t>(n));
    }
    const std::string zeile = anfrage.substr(0, anfrage.find("\r\n"));
    // Recorded before the answer is made, so tests can see a request whose answer is delayed or
    // withheld.
    Aufzeichnen(zeile, Kopfwert(anfrage, "User-Agent"));
    // Runs on the connection's thread without m_sperre held, so several calls can overlap and the
    // function must allow that.
    const TServerAntwort antwort = m_beantworter(Zielteil(zeile));
    // A delay ends early when the server is being stopped.
    if (antwort.Verzoegerung.count() > 0) {
        pollfd wecker{m_wecker[0], POLLIN, 0};
        if (poll(&wecker, 1, int(antwort.Verzoegerung.count())) > 0)
            return;
    }
    const std::string text = Antworttext(antwort);
    if (antwort.Schweigen) {
        // SchweigenNach counts from the status line, not from the body; a value beyond the end
        // sends the whole text.
        AllesSenden(Verbindung, text.substr(0, antwort.SchweigenNach));
        // Hold the connection until the client closes it or the server stops.
        while (AufDaten(Verbindung, -1) && recv(Verbindung, puffer, sizeof puffer, 0) > 0) {
        }
        return;
    }
    if (antwort.Tropfen.count() > 0)
        Tropfen(Verbindung, text, antwort.Tropfen);
    else
        AllesSenden(Verbindung, text);
}

// Ends early when the client has gone or the server is being stopped.
void TKartenServer::Tropfen(int Verbindung, const std::string& Daten,
                            std::chrono::milliseconds Abstand)
{
    for (const char byte : Daten) {
        if (send(Verbindung, &byte, 1, MSG_NOSIGNAL) != 1)
            return;
        pollfd wecker{m_wecker[0], POLLIN, 0};
        // The poll serves as the pause: 0 means Abstand has passed. Headers drip too, so 200 bytes
        // at 50 ms take about ten seconds.
        if (poll(&wecker, 1, int(Abstand.count())) != 0)
            return;
    }
}

std::vector<std::string> TKartenServer::Kennungen() const
{
    std::lock_guard sperre(m_sperre);
    return m_kennungen;
}

std::vector<std::chrono::steady_clock::time_point> TKartenServer::Zeiten() const
{
    std::lock_guard sperre(m_sperre);
    return m_zeiten;
}

void TKartenServer::Aufzeichnen(const std::string& Zeile, const std::string& Kennung)
{
    // One lock covers all three lists, so equal indexes belong to the same request. The log line
    // is written and its file closed before the lock is released, so a test woken by
    // WarteAufAnfragen can already read it.
    std::lock_guard sperre(m_sperre);
    m_anfragen.push_back(Zeile);
    m_kennungen.push_back(Kennung);
    m_zeiten.push_back(std::chrono::steady_clock::now());
    if (!m_logDatei.empty())
        std::ofstream(m_logDatei, std::ios::app) << Zeile << "\n";
    m_neueAnfrage.notify_all();
}

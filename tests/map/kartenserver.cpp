#include "kartenserver.h"

#include <arpa/inet.h>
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

constexpr std::size_t MaxAnfrage = 64 * 1024;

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
           "\r\nContent-Type: " + Antwort.Typ + "\r\n" + laenge + "Connection: close\r\n\r\n" +
           Antwort.Koerper;
}

} // namespace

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
    TServerAntwort antwort;
    antwort.Schweigen = true;
    return antwort;
}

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
    if (m_lauscher < 0 || bind(m_lauscher, reinterpret_cast<sockaddr*>(&adresse), laenge) != 0 ||
        listen(m_lauscher, 16) != 0 ||
        getsockname(m_lauscher, reinterpret_cast<sockaddr*>(&adresse), &laenge) != 0 ||
        pipe2(m_wecker, O_CLOEXEC) != 0) {
        throw std::runtime_error("test map server cannot listen");
    }
    m_port = ntohs(adresse.sin_port);
    m_faden = std::thread([this] { Laufen(); });
}

TKartenServer::~TKartenServer()
{
    const char x = 0;
    (void)!write(m_wecker[1], &x, 1);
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

bool TKartenServer::WarteAufAnfragen(std::size_t Anzahl, std::chrono::milliseconds Frist) const
{
    std::unique_lock sperre(m_sperre);
    return m_neueAnfrage.wait_for(sperre, Frist, [&] { return m_anfragen.size() >= Anzahl; });
}

void TKartenServer::Laufen()
{
    while (AufDaten(m_lauscher, -1)) {
        const int verbindung = accept4(m_lauscher, nullptr, nullptr, SOCK_CLOEXEC);
        if (verbindung >= 0) {
            Bedienen(verbindung);
            close(verbindung);
        }
    }
}

// Waits for data on Verbindung; false when the server is being stopped or time is up.
bool TKartenServer::AufDaten(int Verbindung, int ZeitMs) const
{
    pollfd warten[2] = {{Verbindung, POLLIN, 0}, {m_wecker[0], POLLIN, 0}};
    if (poll(warten, 2, ZeitMs) <= 0)
        return false;
    return !(warten[1].revents & POLLIN);
}

void TKartenServer::Bedienen(int Verbindung)
{
    std::string anfrage;
    char puffer[4096];
    while (anfrage.find("\r\n\r\n") == std::string::npos && anfrage.size() < MaxAnfrage) {
        if (!AufDaten(Verbindung, 5000))
            return;
        const ssize_t n = recv(Verbindung, puffer, sizeof puffer, 0);
        if (n <= 0)
            return;
        anfrage.append(puffer, static_cast<std::size_t>(n));
    }
    const std::string zeile = anfrage.substr(0, anfrage.find("\r\n"));
    Aufzeichnen(zeile);
    const TServerAntwort antwort = m_beantworter(Zielteil(zeile));
    // A delay ends early when the server is being stopped.
    if (antwort.Verzoegerung.count() > 0) {
        pollfd wecker{m_wecker[0], POLLIN, 0};
        if (poll(&wecker, 1, int(antwort.Verzoegerung.count())) > 0)
            return;
    }
    const std::string text = Antworttext(antwort);
    if (antwort.Schweigen) {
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
        if (poll(&wecker, 1, int(Abstand.count())) != 0)
            return;
    }
}

void TKartenServer::Aufzeichnen(const std::string& Zeile)
{
    std::lock_guard sperre(m_sperre);
    m_anfragen.push_back(Zeile);
    if (!m_logDatei.empty())
        std::ofstream(m_logDatei, std::ios::app) << Zeile << "\n";
    m_neueAnfrage.notify_all();
}

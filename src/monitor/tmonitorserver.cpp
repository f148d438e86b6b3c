#include "tmonitorserver.h"

#include "anfrage.h"
#include "common/text.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <httplib.h>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TUhr = TMonitorLage::TUhr;
using TStetig = std::chrono::steady_clock;

constexpr const char* CookieName = "melvorad_zugang";
constexpr auto LeseFrist = 5s;  // for each wait for bytes of a request
constexpr auto KopfFrist = 10s; // for a whole request head
constexpr auto ErsteFrist = 2s; // for the first request head of a connection
// A connection that has waited this long for its first request head gives its place at the door
// to a new one: a browser sends its request at once, one that sends nothing holds nobody up.
constexpr auto Geduld = 250ms;
constexpr auto SchreibFrist = 5s; // for each wait until a client takes bytes
constexpr auto VerweilFrist = 2s; // reading what a refused client still sends
constexpr std::size_t VerweilGrenze = 4 << 20;
constexpr auto Takt = 200ms;            // how often a waiting thread looks whether to stop
constexpr std::size_t ZusatzFaeden = 8; // beyond the connections: for the 503 answers
constexpr int AnfragenJeVerbindung = 100;
// Descriptors the monitor leaves to the rest of the program (serial lines, printing, maps, the
// archive, the broker): its connections never take them.
constexpr rlim_t DeskriptorReserve = 256;

// The connection a server thread is handling, for the event stream's look at whether the
// client is still there.
thread_local int t_sockel = -1;
// Set on the accepting thread for a connection beyond what the server's threads can hold.
thread_local bool t_sofortSchliessen = false;

const char* const SicherheitsKoepfe[][2] = {
    {"Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"Cache-Control", "no-store"},
};

std::string Ressource(const char* Name)
{
    QFile datei(QString(":/monitor/") + Name);
    if (!datei.open(QIODevice::ReadOnly))
        throw EMonitorFehler(std::string("Monitor: die Seite \"") + Name + "\" fehlt im Programm");
    return datei.readAll().toStdString();
}

const char* StatusText(int Status)
{
    switch (Status) {
    case 303:
        return "See Other";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

// The short German page of every refusal (UTF-8). OhneZugang: the monitor has no token and
// shows itself only under a loopback name.
std::string FehlerSeite(int Status, bool OhneZugang = false)
{
    const char* text = "Die Anfrage ist fehlerhaft.";
    switch (Status) {
    case 303:
        text = "Angemeldet. Weiter zum Monitor: /";
        break;
    case 401:
        text = OhneZugang ? "Kein Zugang: dieser Monitor hat keinen Zugang eingerichtet und zeigt "
                            "sich nur auf diesem Rechner, unter http://127.0.0.1 oder "
                            "http://localhost."
                          : "Kein Zugang: der Monitor zeigt sich nur mit dem Zugang der Wache. "
                            "Bitte die Kiosk-Adresse mit „?zugang=…“ verwenden.";
        break;
    case 404:
        text = "Diese Seite gibt es nicht.";
        break;
    case 405:
        text = "Der Monitor nimmt nur GET und HEAD an.";
        break;
    case 414:
        text = "Die Adresse der Anfrage ist zu lang.";
        break;
    case 431:
        text = "Die Kopfzeilen der Anfrage sind zu groß.";
        break;
    case 500:
        text = "Im Monitor ist ein Fehler aufgetreten.";
        break;
    case 503:
        text = "Der Monitor hat zu viele offene Verbindungen. Bitte gleich noch einmal.";
        break;
    }
    return "<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Melvorad "
           "Monitor</title></head><body><h1>" +
           std::to_string(Status) + " " + StatusText(Status) + "</h1><p>" + text +
           "</p></body></html>\n";
}

// A whole answer written by the monitor itself, for requests the library never sees.
std::string RoheAntwort(int Status)
{
    const std::string seite = FehlerSeite(Status);
    std::string antwort = "HTTP/1.1 " + std::to_string(Status) + " " + StatusText(Status) +
                          "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                          std::to_string(seite.size()) + "\r\nConnection: close\r\n";
    for (const auto& kopf : SicherheitsKoepfe)
        antwort += std::string(kopf[0]) + ": " + kopf[1] + "\r\n";
    if (Status == 405)
        antwort += "Allow: GET, HEAD\r\n";
    if (Status == 503)
        antwort += "Retry-After: 5\r\n";
    return antwort + "\r\n" + seite;
}

int Millisekunden(std::chrono::steady_clock::duration Dauer)
{
    return int(std::max<long long>(
        0, std::chrono::duration_cast<std::chrono::milliseconds>(Dauer).count()));
}

bool Bereit(int Fd, short Ereignis, std::chrono::milliseconds Frist)
{
    pollfd p{Fd, Ereignis, 0};
    for (;;) {
        const int n = ::poll(&p, 1, int(Frist.count()));
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0 && (p.revents & (Ereignis | POLLHUP | POLLERR)) != 0;
    }
}

bool AllesSenden(int Fd, const char* Daten, std::size_t Anzahl)
{
    while (Anzahl > 0) {
        if (!Bereit(Fd, POLLOUT, SchreibFrist))
            return false;
        const ssize_t n = ::send(Fd, Daten, Anzahl, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        Daten += n;
        Anzahl -= std::size_t(n);
    }
    return true;
}

// After a refusal: the rest of what the client sends is read and dropped for a moment, so
// that it reads the answer instead of a reset connection.
void Verweilen(int Fd)
{
    ::shutdown(Fd, SHUT_WR);
    const auto ende = TStetig::now() + VerweilFrist;
    std::size_t gelesen = 0;
    char puffer[16384];
    while (gelesen < VerweilGrenze && TStetig::now() < ende) {
        if (!Bereit(Fd, POLLIN, std::chrono::milliseconds(Millisekunden(ende - TStetig::now()))))
            break;
        const ssize_t n = ::recv(Fd, puffer, sizeof puffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        gelesen += std::size_t(n);
    }
}

// Whether the client of the connection has gone (closed or reset).
bool KlientWeg(int Fd)
{
    pollfd p{Fd, short(POLLIN | POLLRDHUP), 0};
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char c;
    return ::recv(Fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

void Adresse(int Fd, bool Eigene, std::string& Ip, int& Port)
{
    sockaddr_storage a{};
    socklen_t laenge = sizeof a;
    const int ok = Eigene ? ::getsockname(Fd, reinterpret_cast<sockaddr*>(&a), &laenge)
                          : ::getpeername(Fd, reinterpret_cast<sockaddr*>(&a), &laenge);
    char text[INET6_ADDRSTRLEN] = "";
    Port = -1;
    if (ok == 0 && a.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&a);
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        Port = ntohs(v4->sin_port);
    } else if (ok == 0 && a.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&a);
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        Port = ntohs(v6->sin6_port);
    }
    Ip = text;
}

// One request's bytes for the library: the head the monitor has read and checked already,
// then the socket, with the monitor's time limits.
class TSockelStrom : public httplib::Stream {
public:
    TSockelStrom(int Fd, const std::string& Vorrat) : m_fd(Fd), m_vorrat(Vorrat) {}

    std::size_t Verbraucht() const { return m_pos; }

    bool is_readable() const override
    {
        return m_pos < m_vorrat.size() || Bereit(m_fd, POLLIN, LeseFrist);
    }
    bool is_writable() const override { return Bereit(m_fd, POLLOUT, SchreibFrist); }
    ssize_t read(char* Ziel, size_t Anzahl) override
    {
        if (m_pos < m_vorrat.size()) {
            const std::size_t n = std::min(Anzahl, m_vorrat.size() - m_pos);
            std::memcpy(Ziel, m_vorrat.data() + m_pos, n);
            m_pos += n;
            return ssize_t(n);
        }
        if (!Bereit(m_fd, POLLIN, LeseFrist))
            return -1;
        ssize_t n;
        do
            n = ::recv(m_fd, Ziel, Anzahl, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    ssize_t write(const char* Daten, size_t Anzahl) override
    {
        return AllesSenden(m_fd, Daten, Anzahl) ? ssize_t(Anzahl) : -1;
    }
    void get_remote_ip_and_port(std::string& Ip, int& Port) const override
    {
        Adresse(m_fd, false, Ip, Port);
    }
    void get_local_ip_and_port(std::string& Ip, int& Port) const override
    {
        Adresse(m_fd, true, Ip, Port);
    }
    socket_t socket() const override { return m_fd; }

private:
    int m_fd;
    const std::string& m_vorrat;
    std::size_t m_pos = 0;
};

// The page image and the map of the current alarm as PNG, made once per alarm on the first
// request, not on the user-interface thread.
class TBildSpeicher {
public:
    std::string Png(const std::shared_ptr<const TAlarm>& Alarm, bool Karte)
    {
        std::lock_guard sperre(m_sperre);
        if (m_alarm.lock() != Alarm) {
            m_alarm = Alarm;
            m_seite.clear();
            m_karte.clear();
        }
        std::string& png = Karte ? m_karte : m_seite;
        const QImage& bild = Karte ? Alarm->Karte : Alarm->Seite;
        if (png.empty() && !bild.isNull()) {
            QByteArray daten;
            QBuffer puffer(&daten);
            puffer.open(QIODevice::WriteOnly);
            bild.save(&puffer, "PNG");
            png = daten.toStdString();
        }
        return png;
    }

private:
    std::mutex m_sperre;
    std::weak_ptr<const TAlarm> m_alarm;
    std::string m_seite;
    std::string m_karte;
};

// The server's threads, with a bound: a connection beyond what they can hold is closed at once
// on the accepting thread (t_sofortSchliessen) instead of waiting in a queue with its
// descriptor, so that idle connections cannot pile up until the process has none left.
class TAufgaben : public httplib::TaskQueue {
public:
    explicit TAufgaben(std::size_t Faeden) : m_grenze(Faeden)
    {
        for (std::size_t i = 0; i < Faeden; ++i)
            m_faeden.emplace_back([this] { Arbeiten(); });
    }
    ~TAufgaben() override { shutdown(); }

    void enqueue(std::function<void()> Aufgabe) override
    {
        {
            std::lock_guard sperre(m_sperre);
            if (!m_ende && m_belegt < m_grenze) {
                ++m_belegt;
                m_schlange.push_back(std::move(Aufgabe));
                m_wecker.notify_one();
                return;
            }
        }
        t_sofortSchliessen = true;
        Aufgabe();
        t_sofortSchliessen = false;
    }

    void shutdown() override
    {
        {
            std::lock_guard sperre(m_sperre);
            m_ende = true;
        }
        m_wecker.notify_all();
        for (std::thread& faden : m_faeden)
            if (faden.joinable())
                faden.join();
    }

private:
    void Arbeiten()
    {
        for (;;) {
            std::function<void()> aufgabe;
            {
                std::unique_lock sperre(m_sperre);
                m_wecker.wait(sperre, [this] { return m_ende || !m_schlange.empty(); });
                if (m_schlange.empty())
                    return;
                aufgabe = std::move(m_schlange.front());
                m_schlange.pop_front();
            }
            aufgabe();
            std::lock_guard sperre(m_sperre);
            --m_belegt;
        }
    }

    const std::size_t m_grenze;
    std::mutex m_sperre;
    std::condition_variable m_wecker;
    std::deque<std::function<void()>> m_schlange;
    std::size_t m_belegt = 0; // waiting and running
    bool m_ende = false;
    std::vector<std::thread> m_faeden;
};

// A connection that has not shown the token yet waits at the door: the door has its own places,
// so that such connections never take those of the ones that have.
struct TTuerPlatz {
    int Sockel;
    TStetig::time_point Seit;
    bool Wartet = true;      // for its first request head
    bool Verdraengt = false; // gave its place to a newer one
};

// What the handlers learn of the connection they answer on.
struct TVerbindung {
    std::list<TTuerPlatz>::iterator Tuer;
    bool AnDerTuer = false;
    bool Geprueft = false;   // has shown the token: counted in the budget for those
    bool Schliessen = false; // refused: no further request on it
};
thread_local TVerbindung* t_verbindung = nullptr;

// The budget of connections that showed the token, cut so that the monitor's connections and
// threads leave DeskriptorReserve of the process's descriptors.
std::size_t Begrenzt(std::size_t Gewuenscht, std::size_t Tuer)
{
    rlimit grenze{};
    if (::getrlimit(RLIMIT_NOFILE, &grenze) != 0 || grenze.rlim_cur == RLIM_INFINITY)
        return Gewuenscht;
    const rlim_t frei =
        grenze.rlim_cur > DeskriptorReserve + 16 ? grenze.rlim_cur - DeskriptorReserve - 16 : 1;
    const std::size_t hoechstens =
        frei > Tuer + ZusatzFaeden ? std::size_t(frei) - Tuer - ZusatzFaeden : std::size_t(1);
    return std::max<std::size_t>(1, std::min(Gewuenscht, hoechstens));
}

} // namespace

class TMonitorServer::TServer : public httplib::Server {
public:
    TServer(const TMonitorLage& Lage, TOptionen Optionen)
        : m_lage(Lage), m_optionen(std::move(Optionen)),
          m_geprueftGrenze(
              Begrenzt(m_optionen.GroessteVerbindungen, m_optionen.GroessteOhneZugang)),
          m_seite(Ressource("index.html")), m_stil(Ressource("monitor.css")),
          m_skript(Ressource("monitor.js"))
    {
        const std::size_t faeden = m_geprueftGrenze + m_optionen.GroessteOhneZugang + ZusatzFaeden;
        new_task_queue = [faeden] { return new TAufgaben(faeden); };
        httplib::Headers koepfe;
        for (const auto& kopf : SicherheitsKoepfe)
            koepfe.emplace(kopf[0], kopf[1]);
        set_default_headers(koepfe);
        // Not the library's SO_REUSEPORT: a second program must not share the port.
        set_socket_options([](socket_t Sockel) {
            const int ja = 1;
            ::setsockopt(Sockel, SOL_SOCKET, SO_REUSEADDR, &ja, sizeof ja);
        });
        set_pre_routing_handler(
            [this](const httplib::Request& Anfrage, httplib::Response& Antwort) {
                return Zugelassen(Anfrage, Antwort) ? HandlerResponse::Unhandled
                                                    : HandlerResponse::Handled;
            });
        // A failing handler answers with the German page, not with the exception's text.
        set_exception_handler(
            [](const httplib::Request&, httplib::Response& Antwort, std::exception_ptr) {
                Antwort.status = 500;
                Antwort.set_content(FehlerSeite(500), "text/html; charset=utf-8");
            });
        set_error_handler([this](const httplib::Request&, httplib::Response& Antwort) {
            if (Antwort.body.empty())
                Antwort.set_content(FehlerSeite(Antwort.status, m_optionen.Zugang.empty()),
                                    "text/html; charset=utf-8");
        });
        Wege();
    }

    // The port taken, or EMonitorFehler.
    int Binden()
    {
        const std::string& adresse = m_optionen.Adresse;
        const int port = m_optionen.Port == 0                     ? bind_to_any_port(adresse)
                         : bind_to_port(adresse, m_optionen.Port) ? m_optionen.Port
                                                                  : -1;
        if (port <= 0)
            throw EMonitorFehler("Monitor: Adresse \"" + adresse + "\" mit Port " +
                                 std::to_string(m_optionen.Port) +
                                 u8" kann nicht belegt werden (Port schon belegt, oder die Adresse "
                                 u8"gehört nicht zu diesem Rechner)"_ansi);
        return port;
    }

    void Beenden()
    {
        m_ende = true;
        m_lage.Wecken();
        stop();
    }

private:
    void Wege()
    {
        const auto fest = [this](const char* Weg, const std::string& Inhalt, const char* Art) {
            Get(Weg, [&Inhalt, Art](const httplib::Request&, httplib::Response& Antwort) {
                Antwort.set_content(Inhalt, Art);
            });
        };
        fest("/", m_seite, "text/html; charset=utf-8");
        fest("/monitor\\.css", m_stil, "text/css; charset=utf-8");
        fest("/monitor\\.js", m_skript, "text/javascript; charset=utf-8");
        Get("/api/lage", [this](const httplib::Request&, httplib::Response& Antwort) {
            Antwort.set_content(m_lage.Json(TUhr::now()), "application/json; charset=utf-8");
        });
        Get("/seite\\.png", [this](const auto&, auto& Antwort) { Bild(Antwort, false); });
        Get("/karte\\.png", [this](const auto&, auto& Antwort) { Bild(Antwort, true); });
        Get("/ereignisse",
            [this](const httplib::Request&, httplib::Response& Antwort) { Ereignisse(Antwort); });
    }

    // The token from the query (the kiosk address, kept in a cookie from then on), the
    // Authorization header or the cookie. Without a token the loopback alone is let in. A
    // refused request ends its connection; one let in moves its connection from the door to
    // the places of those with the token, or is refused when they are all taken. The kiosk
    // address itself is answered with the cookie and a redirect to the plain address, so that
    // the token stays out of the browser's history and address bar.
    bool Zugelassen(const httplib::Request& Anfrage, httplib::Response& Antwort)
    {
        const std::string& zugang = m_optionen.Zugang;
        bool gut = false;
        bool perQuery = false;
        if (zugang.empty()) {
            gut = LoopbackHost(Anfrage.get_header_value("Host"));
        } else {
            const std::string ausQuery = QueryWert(Anfrage.target, "zugang");
            if (!ausQuery.empty() && GleicherZugang(ausQuery, zugang)) {
                // %XX for all but letters, digits and "-._~", so any token fits in a cookie.
                Antwort.set_header("Set-Cookie",
                                   std::string(CookieName) + "=" +
                                       ProzentKodiert(zugang, ProzentFrei, TLeerzeichen::Prozent) +
                                       "; Path=/; Max-Age=31536000; HttpOnly; "
                                       "SameSite=Strict");
                gut = perQuery = true;
            }
            gut =
                gut ||
                GleicherZugang(BearerWert(Anfrage.get_header_value("Authorization")), zugang) ||
                GleicherZugang(CookieWert(Anfrage.get_header_value("Cookie"), CookieName), zugang);
        }
        if (!gut) {
            Abweisen(Antwort, 401);
            return false;
        }
        if (!Aufsteigen()) {
            Abweisen(Antwort, 503);
            Antwort.set_header("Retry-After", "5");
            return false;
        }
        if (perQuery && Anfrage.path == "/") {
            Antwort.status = 303;
            Antwort.set_header("Location", "/");
            Antwort.set_content(FehlerSeite(303), "text/html; charset=utf-8");
            return false;
        }
        return true;
    }

    void Abweisen(httplib::Response& Antwort, int Status) const
    {
        Antwort.status = Status;
        Antwort.set_header("Connection", "close");
        Antwort.set_content(FehlerSeite(Status, m_optionen.Zugang.empty()),
                            "text/html; charset=utf-8");
        if (t_verbindung)
            t_verbindung->Schliessen = true;
    }

    // From the door to the places of those with the token; false when they are all taken.
    bool Aufsteigen()
    {
        TVerbindung* v = t_verbindung;
        if (!v || v->Geprueft)
            return true;
        if (++m_geprueft > m_geprueftGrenze) {
            --m_geprueft;
            return false;
        }
        v->Geprueft = true;
        Austreten(*v);
        return true;
    }

    // A place at the door. When they are taken, the one that has waited longest for its first
    // request gives way (its connection is shut, which wakes its thread); when none has waited
    // long enough, the newcomer is refused.
    bool Eintreten(TVerbindung& V, int Sockel)
    {
        std::lock_guard sperre(m_tuerSperre);
        const auto jetzt = TStetig::now();
        std::size_t belegt = 0;
        auto aeltester = m_tuer.end();
        for (auto p = m_tuer.begin(); p != m_tuer.end(); ++p) {
            if (p->Verdraengt)
                continue;
            ++belegt;
            if (p->Wartet && jetzt - p->Seit >= Geduld &&
                (aeltester == m_tuer.end() || p->Seit < aeltester->Seit))
                aeltester = p;
        }
        if (belegt >= m_optionen.GroessteOhneZugang) {
            if (aeltester == m_tuer.end())
                return false;
            aeltester->Verdraengt = true;
            ::shutdown(aeltester->Sockel, SHUT_RDWR);
        }
        V.Tuer = m_tuer.insert(m_tuer.end(), TTuerPlatz{Sockel, jetzt});
        V.AnDerTuer = true;
        return true;
    }

    // Before the connection's descriptor is closed, so that the door never shuts another's.
    void Austreten(TVerbindung& V)
    {
        if (!V.AnDerTuer)
            return;
        std::lock_guard sperre(m_tuerSperre);
        m_tuer.erase(V.Tuer);
        V.AnDerTuer = false;
    }

    void KopfDa(TVerbindung& V)
    {
        if (!V.AnDerTuer)
            return;
        std::lock_guard sperre(m_tuerSperre);
        V.Tuer->Wartet = false;
    }

    void Bild(httplib::Response& Antwort, bool Karte)
    {
        const auto alarm = m_lage.Aktuell(TUhr::now());
        const std::string png = alarm ? m_bilder.Png(alarm, Karte) : std::string();
        if (png.empty()) {
            Antwort.status = 404;
            return;
        }
        Antwort.set_content(png, "image/png");
    }

    struct TStrom {
        bool Begonnen = false;
        std::uint64_t Stand = 0;
        std::shared_ptr<const TAlarm> Aktuell;
        TStetig::time_point Gesendet;
    };

    void Ereignisse(httplib::Response& Antwort)
    {
        Antwort.set_header("X-Accel-Buffering", "no");
        auto strom = std::make_shared<TStrom>();
        // Exactly this type: the library compresses any other text, and a compressed stream
        // holds its events back until its buffer fills.
        Antwort.set_chunked_content_provider("text/event-stream",
                                             [this, strom](std::size_t, httplib::DataSink& Senke) {
                                                 return StromSchritt(*strom, Senke);
                                             });
    }

    // One piece of the event stream: the state when it changed, else a comment line when
    // the stream was quiet for a while. False ends the stream.
    bool StromSchritt(TStrom& Strom, httplib::DataSink& Senke)
    {
        const int sockel = t_sockel;
        const auto lebenszeichen = Strom.Gesendet + m_optionen.Lebenszeichen;
        while (Strom.Begonnen && !m_ende) {
            const auto jetzt = TStetig::now();
            if (jetzt >= lebenszeichen)
                return Senden(Strom, Senke, ": lebt\n\n");
            m_lage.Warten(
                Strom.Stand,
                TUhr::now() + std::min<TStetig::duration>(Takt * 5, lebenszeichen - jetzt), m_ende);
            if (m_lage.Stand() != Strom.Stand || m_lage.Aktuell(TUhr::now()) != Strom.Aktuell)
                break;
            if (sockel >= 0 && KlientWeg(sockel))
                return false;
        }
        if (m_ende)
            return false;
        const std::string anfang = Strom.Begonnen ? "" : "retry: 2000\n\n";
        Strom.Begonnen = true;
        Strom.Stand = m_lage.Stand();
        const auto jetzt = TUhr::now();
        Strom.Aktuell = m_lage.Aktuell(jetzt);
        return Senden(Strom, Senke, anfang + "event: lage\ndata: " + m_lage.Json(jetzt) + "\n\n");
    }

    static bool Senden(TStrom& Strom, httplib::DataSink& Senke, const std::string& Text)
    {
        Strom.Gesendet = TStetig::now();
        return Senke.write(Text.data(), Text.size());
    }

    // Every connection passes here: through the door and into the budget of those with the
    // token (Zugelassen), its request heads read and checked by the monitor before the library
    // parses them.
    bool process_and_close_socket(socket_t Sockel) override
    {
        if (t_sofortSchliessen || m_ende) {
            SofortAblehnen(Sockel);
            return true;
        }
        // Head and body go out in separate writes: without this each answer on a kept
        // connection waits for the client's delayed acknowledgement.
        const int ja = 1;
        ::setsockopt(Sockel, IPPROTO_TCP, TCP_NODELAY, &ja, sizeof ja);
        TVerbindung verbindung;
        if (!Eintreten(verbindung, Sockel)) {
            Ablehnen(Sockel, 503);
            return true;
        }
        t_sockel = Sockel;
        t_verbindung = &verbindung;
        std::string vorrat;
        bool abgelehnt = false;
        for (int n = 0; n < AnfragenJeVerbindung && !m_ende; ++n) {
            const TKopfBefund kopf = KopfLesen(Sockel, vorrat, n == 0 ? ErsteFrist : KopfFrist);
            if (kopf.Art == TKopfBefund::Abgelehnt) {
                abgelehnt = true;
                Austreten(verbindung);
                Ablehnen(Sockel, kopf.Status);
                break;
            }
            if (kopf.Art != TKopfBefund::Fertig)
                break;
            KopfDa(verbindung);
            TSockelStrom strom(Sockel, vorrat);
            bool geschlossen = false;
            const bool letzte = n + 1 == AnfragenJeVerbindung;
            const bool ok = process_request(strom, letzte, geschlossen, nullptr);
            vorrat.erase(0, strom.Verbraucht());
            if (!ok || geschlossen || letzte || verbindung.Schliessen)
                break;
        }
        t_sockel = -1;
        t_verbindung = nullptr;
        if (verbindung.Geprueft)
            --m_geprueft;
        Austreten(verbindung);
        if (!abgelehnt) {
            ::shutdown(Sockel, SHUT_RDWR);
            ::close(Sockel);
        }
        return true;
    }

    // Beyond every bound: the 503 only if it fits the socket's buffer at once, then closed.
    static void SofortAblehnen(int Sockel)
    {
        const std::string antwort = RoheAntwort(503);
        (void)!::send(Sockel, antwort.data(), antwort.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::shutdown(Sockel, SHUT_RDWR);
        ::close(Sockel);
    }

    // Reads until the buffer holds a whole head, or one that is refused; Unvollstaendig when
    // the client went or took too long.
    TKopfBefund KopfLesen(int Sockel, std::string& Vorrat, std::chrono::seconds Frist) const
    {
        const auto ende = TStetig::now() + Frist;
        char puffer[4096];
        for (;;) {
            const TKopfBefund befund = KopfPruefen(Vorrat);
            if (befund.Art != TKopfBefund::Unvollstaendig)
                return befund;
            const auto frist = std::min(ende, TStetig::now() + LeseFrist);
            bool bereit = false;
            while (!m_ende && !bereit && TStetig::now() < frist)
                bereit = Bereit(Sockel, POLLIN,
                                std::min<std::chrono::milliseconds>(
                                    Takt, std::chrono::milliseconds(
                                              Millisekunden(frist - TStetig::now()) + 1)));
            if (!bereit)
                return {};
            const ssize_t n = ::recv(Sockel, puffer, sizeof puffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return {};
            Vorrat.append(puffer, std::size_t(n));
        }
    }

    static void Ablehnen(int Sockel, int Status)
    {
        const std::string antwort = RoheAntwort(Status);
        if (AllesSenden(Sockel, antwort.data(), antwort.size()))
            Verweilen(Sockel);
        ::shutdown(Sockel, SHUT_RDWR);
        ::close(Sockel);
    }

    const TMonitorLage& m_lage;
    const TOptionen m_optionen;
    const std::string m_seite;
    const std::string m_stil;
    const std::string m_skript;
    const std::size_t m_geprueftGrenze;
    TBildSpeicher m_bilder;
    std::atomic<std::size_t> m_geprueft{0}; // connections that have shown the token
    std::mutex m_tuerSperre;
    std::list<TTuerPlatz> m_tuer; // connections that have not, yet
    std::atomic<bool> m_ende{false};
};

TMonitorServer::TMonitorServer(const TMonitorLage& Lage, TOptionen Optionen)
    : m_server(std::make_unique<TServer>(Lage, std::move(Optionen)))
{
}

TMonitorServer::~TMonitorServer()
{
    Anhalten();
}

void TMonitorServer::Starten()
{
    m_port = m_server->Binden();
    m_beendet = false;
    m_faden = std::thread([this] {
        m_server->listen_after_bind();
        m_beendet = true;
    });
}

void TMonitorServer::Anhalten()
{
    if (!m_faden.joinable())
        return;
    // The library's stop does nothing before its loop runs: asked again until it ended.
    while (!m_beendet) {
        m_server->Beenden();
        std::this_thread::sleep_for(Takt / 20);
    }
    m_faden.join();
}

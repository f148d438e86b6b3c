/*
 * Runs a private mosquitto broker and the mosquitto command-line clients as child processes. The
 * constructor picks a port, writes the ACL, password file and configuration into the broker's own
 * directory and starts it; the first step that fails puts its reason in m_mangel and ends the
 * set-up. Port and files then stay as they are, so Starten() can bring the broker back at the same
 * place after Anhalten() or Abwuergen(). TMitleser keeps one subscriber running and parses its
 * output file afresh at each question, while Veroeffentlichen() and Behalten() run a client to its
 * end.
 */
#include "tmosquitto.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool Erreichbar(int Port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(Port));
    const bool offen = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return offen;
}

// Two digits make one byte: "4d51" gives 0x4d and 0x51, "MQ". The bound i + 1 < size() drops a
// lone last digit and lets an empty string through as empty.
std::string AusHex(const std::string& Hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < Hex.size(); i += 2)
        bytes.push_back(char(std::stoi(Hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

TMosquitto::TMosquitto(bool Tls, std::string Namen)
    : m_tls(Tls), m_namen(std::move(Namen)), m_port(FreierPort())
{
    if (::access("/usr/sbin/mosquitto", X_OK) != 0) {
        m_mangel = "mosquitto fehlt (Debian-Paket mosquitto)";
        return;
    }
    // The certificates must exist before the configuration names them and the broker loads them.
    if (Tls && !TlsVorbereiten()) {
        m_mangel = "Test-CA konnte nicht erstellt werden (openssl)";
        return;
    }
    // A "+" stands for exactly one topic level: "leser" may write melvorad/nord/telegramm, but
    // neither melvorad/nord/status nor melvorad/a/b/telegramm.
    m_dir.Schreiben("acl", "user wache\ntopic readwrite melvorad/#\n\n"
                           "user leser\ntopic read melvorad/#\ntopic write melvorad/+/telegramm\n");
    // Without -c, mosquitto_passwd only edits an existing file, so an empty one has to be there
    // first.
    m_dir.Schreiben("passwd", "");
    for (const auto& [name, pw] : {std::pair{"wache", WachePasswort}, {"leser", LeserPasswort}})
        if (TKind({"mosquitto_passwd", "-b", m_dir.Datei("passwd"), name, pw}).Warten() != 0) {
            m_mangel = "mosquitto_passwd fehlt (Debian-Paket mosquitto)";
            return;
        }
    // "user root" matters when the test itself runs as root: mosquitto would otherwise switch to
    // an unprivileged user, who may have no access to this directory.
    std::string conf = "user root\nper_listener_settings false\nallow_anonymous false\n"
                       "password_file " +
                       m_dir.Datei("passwd") + "\nacl_file " + m_dir.Datei("acl") +
                       "\npersistence true\npersistence_location " + m_dir.Pfad() +
                       "\nlog_dest stderr\nlog_type all\nlistener " + std::to_string(m_port) +
                       " 127.0.0.1\n";
    // These options apply to the listener named last, so they have to follow the listener line.
    if (Tls)
        conf += "cafile " + CaDatei() + "\ncertfile " + m_dir.Datei("server.pem") + "\nkeyfile " +
                m_dir.Datei("server.key") + "\n";
    m_dir.Schreiben("mosquitto.conf", conf);
    if (!Starten())
        m_mangel = "mosquitto startet nicht:\n" + Log();
}

// m_broker is declared after m_dir and therefore destroyed first, while the directory with its
// files still exists.
TMosquitto::~TMosquitto() = default;

bool TMosquitto::TlsVorbereiten()
{
    // -nodes leaves the key without a passphrase, so that openssl does not stop to ask for one.
    const auto ca = [&](const std::string& Name) {
        return TKind({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                      "-subj", "/CN=Melvorad Test-CA " + Name, "-keyout",
                      m_dir.Datei(Name + "-ca.key"), "-out", m_dir.Datei(Name + "-ca.pem")},
                     m_dir.Datei("openssl.txt"))
                   .Warten() == 0;
    };
    // The "fremd" CA signs nothing here; its certificate already has the name FremdeCa() returns.
    // Only the test CA's certificate is renamed, its key stays test-ca.key for the signing below.
    if (!ca("test") || !ca("fremd"))
        return false;
    ::rename(m_dir.Datei("test-ca.pem").c_str(), CaDatei().c_str());
    // The names go into a file for the signing step, because openssl x509 -req does not take
    // extensions over from the request by default.
    m_dir.Schreiben("san.ext", "subjectAltName=" + m_namen + "\n");
    return TKind({"openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                  "-keyout", m_dir.Datei("server.key"), "-out", m_dir.Datei("server.csr")},
                 m_dir.Datei("openssl.txt"))
                   .Warten() == 0 &&
           TKind({"openssl", "x509", "-req", "-in", m_dir.Datei("server.csr"), "-CA", CaDatei(),
                  "-CAkey", m_dir.Datei("test-ca.key"), "-CAcreateserial", "-days", "2", "-extfile",
                  m_dir.Datei("san.ext"), "-out", m_dir.Datei("server.pem")},
                 m_dir.Datei("openssl.txt"))
                   .Warten() == 0;
}

bool TMosquitto::Starten()
{
    // An earlier broker must have ended before this call: the new process object is built before
    // the old one is released, and two brokers cannot share the port.
    m_broker = std::make_unique<TKind>(
        std::vector<std::string>{"/usr/sbin/mosquitto", "-c", m_dir.Datei("mosquitto.conf")},
        m_dir.Datei("mosquitto.log"));
    // The wait also ends when the broker dies, for instance on a bad configuration, instead of
    // using up the 10 seconds. The second Laeuft() then tells the two outcomes apart.
    return WarteBis([&] { return Erreichbar(m_port) || !m_broker->Laeuft(); }, 10s) &&
           m_broker->Laeuft();
}

void TMosquitto::Anhalten()
{
    // m_broker is null when the constructor gave up before Starten(), and after Abwuergen().
    if (m_broker)
        m_broker->Beenden();
}

void TMosquitto::Einfrieren()
{
    // The kernel goes on completing TCP connections and queueing data for the stopped process, so
    // a connect still succeeds and Ungelesen() can grow.
    if (m_broker)
        m_broker->Signal(SIGSTOP);
}

void TMosquitto::Abwuergen()
{
    if (m_broker) {
        // SIGKILL also ends a process halted by SIGSTOP, so this works after Einfrieren(). Waiting
        // for the end makes sure the port is released before a new start.
        m_broker->Signal(SIGKILL);
        m_broker->Warten();
    }
    m_broker.reset();
}

// From /proc/net/tcp: the receive queues of the connections whose local port is the broker's.
long TMosquitto::Ungelesen() const
{
    std::ifstream tcp("/proc/net/tcp");
    std::string zeile;
    // The first line holds the column titles.
    std::getline(tcp, zeile);
    long summe = 0;
    while (std::getline(tcp, zeile)) {
        std::istringstream felder(zeile);
        std::string nummer, lokal, fern, zustand, warteschlangen;
        felder >> nummer >> lokal >> fern >> zustand >> warteschlangen;
        const auto doppelpunkt = lokal.find(':');
        // State 01 is an established connection. Ports are in hex: "0100007F:075B" is port 1883.
        // The client's end of a loopback connection has a line of its own with the broker's port
        // on the remote side; it is skipped here.
        if (doppelpunkt == std::string::npos || zustand != "01" ||
            std::stoi(lokal.substr(doppelpunkt + 1), nullptr, 16) != m_port)
            continue;
        // The field is "send:receive" in hex, so "00000000:00000400" adds 1024 bytes.
        summe += std::stol(warteschlangen.substr(warteschlangen.find(':') + 1), nullptr, 16);
    }
    return summe;
}

long TMosquitto::SpeicherKb() const
{
    return m_broker ? m_broker->SpeicherKb() : -1;
}

std::string TMosquitto::Log() const
{
    return std::filesystem::exists(m_dir.Datei("mosquitto.log")) ? m_dir.Lesen("mosquitto.log")
                                                                 : std::string();
}

std::string TMosquitto::PasswortDatei(const std::string& Passwort, const std::string& Name) const
{
    // Calls with the same Name use the same file; passwords needed side by side take different
    // names.
    m_dir.Schreiben(Name, Passwort + "\n");
    ::chmod(m_dir.Datei(Name).c_str(), 0600);
    return m_dir.Datei(Name);
}

std::string TMosquitto::Abschnitt(const std::string& Zusatz) const
{
    // Building the text also writes the password file "pw". Zusatz continues the MQTT section
    // unless it opens one of its own.
    std::string text = "[MQTT]\r\nHost=127.0.0.1\r\nPort=" + std::to_string(m_port) +
                       "\r\nBenutzer=wache\r\nPasswortDatei=" + PasswortDatei(WachePasswort) +
                       "\r\n";
    if (m_tls)
        text += "TLS=1\r\nCaDatei=" + CaDatei() + "\r\n";
    return text + Zusatz;
}

std::vector<std::string> TMosquitto::Klient() const
{
    std::vector<std::string> a = {"-h", "127.0.0.1", "-p", std::to_string(m_port),
                                  "-u", "leser",     "-P", LeserPasswort};
    if (m_tls)
        a.insert(a.end(), {"--cafile", CaDatei()});
    return a;
}

TMitleser::TMitleser(const TMosquitto& Broker, const std::string& Filter, const std::string& Id)
{
    std::vector<std::string> a = {"mosquitto_sub"};
    const auto klient = Broker.Klient();
    a.insert(a.end(), klient.begin(), klient.end());
    // -c keeps the session under the client id, so Id must differ between readers connected at
    // once: a second client with the same id displaces the first. The payload is printed in hex so
    // that line breaks in it cannot split a line.
    a.insert(a.end(), {"-t", Filter, "-q", "1", "-c", "-i", Id, "-F", "%t %r %x"});
    m_sub = std::make_unique<TKind>(a, m_dir.Datei("mitgelesen.txt"));
}

std::vector<std::string> TMitleser::Zeilen() const
{
    std::vector<std::string> zeilen;
    std::istringstream text(m_sub->Ausgabe());
    for (std::string zeile; std::getline(text, zeile);)
        zeilen.push_back(zeile);
    return zeilen;
}

std::vector<std::string> TMitleser::Inhalte(const std::string& Thema) const
{
    std::vector<std::string> inhalte;
    // The space after Thema keeps longer topics out. For "melvorad/a 0 4142" the topic has 10
    // characters, the payload starts at 13 and gives "AB". An empty payload leaves exactly
    // Thema.size() + 3 characters and counts as an empty string.
    for (const std::string& zeile : Zeilen())
        if (zeile.rfind(Thema + " ", 0) == 0 && zeile.size() >= Thema.size() + 3)
            inhalte.push_back(AusHex(zeile.substr(Thema.size() + 3)));
    return inhalte;
}

bool TMitleser::WarteAuf(const std::string& Thema, std::size_t Anzahl,
                         std::chrono::milliseconds Frist) const
{
    // Counts everything since the reader started, not since this call.
    return WarteBis([&] { return Inhalte(Thema).size() >= Anzahl; }, Frist);
}

bool Veroeffentlichen(const TMosquitto& Broker, const std::string& Thema, const std::string& Inhalt)
{
    TOrdner dir;
    // The payload goes through a file because a command-line argument would end at the first NUL
    // byte.
    dir.Schreiben("nachricht", Inhalt);
    std::vector<std::string> a = {"mosquitto_pub"};
    const auto klient = Broker.Klient();
    a.insert(a.end(), klient.begin(), klient.end());
    a.insert(a.end(), {"-t", Thema, "-q", "1", "-f", dir.Datei("nachricht")});
    return TKind(a).Warten() == 0;
}

std::string Behalten(const TMosquitto& Broker, const std::string& Thema)
{
    TOrdner dir;
    std::vector<std::string> a = {"mosquitto_sub"};
    const auto klient = Broker.Klient();
    a.insert(a.end(), klient.begin(), klient.end());
    // -C 1 ends the client after one message, -W 3 after three seconds without one. No message and
    // an empty one both come back as an empty string.
    a.insert(a.end(), {"-t", Thema, "-C", "1", "-W", "3", "-F", "%x"});
    TKind(a, dir.Datei("behalten")).Warten();
    std::string text = dir.Lesen("behalten");
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return AusHex(text);
}

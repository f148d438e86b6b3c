#include "httpklient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Changes ASCII letters only and so does not depend on the locale. Header names are stored and
// looked up in this form.
std::string Klein(std::string Text)
{
    for (char& c : Text)
        if (c >= 'A' && c <= 'Z')
            c = char(c + 32);
    return Text;
}

} // namespace

// A missing header and one with an empty value both give an empty string.
std::string THttpAntwort::Kopf(const std::string& Name) const
{
    const auto stelle = Koepfe.find(Klein(Name));
    return stelle == Koepfe.end() ? std::string() : stelle->second;
}

THttpVerbindung::THttpVerbindung(int Port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(std::uint16_t(Port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(m_fd);
        // A failed connection leaves -1, which Mehr and the destructor test for.
        m_fd = -1;
    }
}

THttpVerbindung::~THttpVerbindung()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool THttpVerbindung::Senden(const std::string& Daten)
{
    std::size_t gesendet = 0;
    while (gesendet < Daten.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the server into an error return; otherwise SIGPIPE would end the test program.
        const ssize_t n =
            ::send(m_fd, Daten.data() + gesendet, Daten.size() - gesendet, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        gesendet += std::size_t(n);
    }
    return true;
}

// Receives once, up to 64 KB, and returns true only if bytes were added. False means deadline,
// close or error. Only after the wait has ended in a failed or empty recv is m_zu set, which is
// how WarteAufEnde tells a close from a timeout.
bool THttpVerbindung::Mehr(std::chrono::steady_clock::time_point Ende)
{
    if (m_zu || m_fd < 0)
        return false;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
        Ende - std::chrono::steady_clock::now());
    // The rest is cut to whole milliseconds, so less than one counts as expired. A negative value
    // must not reach poll, which would then wait without end.
    if (rest.count() <= 0)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, int(rest.count())) <= 0)
        return false;
    char puffer[65536];
    const ssize_t n = ::recv(m_fd, puffer, sizeof puffer, 0);
    if (n <= 0) {
        m_zu = true;
        return false;
    }
    m_gelesen.append(puffer, std::size_t(n));
    return true;
}

// Reads the answer that starts at m_pos. One deadline covers head and body together. If it passes,
// what was parsed so far is returned and m_pos stays, so the next call begins at the same answer
// again.
THttpAntwort THttpVerbindung::Lesen(bool NurKopf, std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    THttpAntwort antwort;
    std::size_t kopfEnde;
    while ((kopfEnde = m_gelesen.find("\r\n\r\n", m_pos)) == std::string::npos)
        if (!Mehr(ende))
            return antwort;
    const std::string kopf = m_gelesen.substr(m_pos, kopfEnde - m_pos);
    std::size_t pos = kopfEnde + 4;
    // In "HTTP/1.1 200 OK" the first space is at 8, so the three characters from 9 on are the
    // status.
    antwort.Status = std::atoi(kopf.substr(kopf.find(' ') + 1, 3).c_str());
    for (std::size_t a = kopf.find("\r\n"); a != std::string::npos;) {
        // a stands on the line break before the header line and e on the one after it. The last
        // line has none, and npos then takes the rest of the head.
        const std::size_t e = kopf.find("\r\n", a + 2);
        const std::string zeile = kopf.substr(a + 2, e == std::string::npos ? e : e - a - 2);
        const std::size_t doppelpunkt = zeile.find(':');
        if (doppelpunkt != std::string::npos) {
            // Repeated headers, such as several Set-Cookie lines, are collected in one value,
            // separated by line feeds.
            std::string& wert = antwort.Koepfe[Klein(zeile.substr(0, doppelpunkt))];
            wert += (wert.empty() ? "" : "\n") +
                    zeile.substr(zeile.find_first_not_of(' ', doppelpunkt + 1));
        }
        a = e;
    }
    // The answer to HEAD may state a Content-Length though no body follows. Reading on would wait
    // for it until the deadline.
    if (NurKopf) {
        m_pos = pos;
        return antwort;
    }
    if (antwort.Kopf("Transfer-Encoding") == "chunked") {
        for (;;) {
            std::size_t zeilenEnde;
            while ((zeilenEnde = m_gelesen.find("\r\n", pos)) == std::string::npos)
                if (!Mehr(ende))
                    return antwort;
            // The chunk size is hexadecimal: "1a" means 26 bytes.
            const std::size_t laenge =
                std::stoul(m_gelesen.substr(pos, zeilenEnde - pos), nullptr, 16);
            // Waits for the data and the line break behind it. For the last chunk, of size 0, that
            // is the blank line closing the body, so pos ends up at the next answer.
            while (m_gelesen.size() < zeilenEnde + 2 + laenge + 2)
                if (!Mehr(ende))
                    return antwort;
            antwort.Rumpf += m_gelesen.substr(zeilenEnde + 2, laenge);
            pos = zeilenEnde + 2 + laenge + 2;
            if (laenge == 0)
                break;
        }
    } else if (!antwort.Kopf("Content-Length").empty()) {
        const std::size_t laenge = std::stoul(antwort.Kopf("Content-Length"));
        while (m_gelesen.size() < pos + laenge)
            if (!Mehr(ende))
                return antwort;
        antwort.Rumpf = m_gelesen.substr(pos, laenge);
        pos += laenge;
    } else {
        // With neither length nor chunks the body lasts until the server closes, or until the
        // deadline.
        while (Mehr(ende)) {
        }
        antwort.Rumpf = m_gelesen.substr(pos);
        pos = m_gelesen.size();
    }
    m_pos = pos;
    return antwort;
}

// Searches all received bytes, heads included, and leaves m_pos alone. Stelle is a position in
// that buffer: the search starts there, and after a hit it points behind the text, so repeated
// calls find one occurrence after another. It is unchanged on failure, and without it the search
// starts at the front.
bool THttpVerbindung::WarteAuf(const std::string& Text, std::chrono::milliseconds Frist,
                               std::size_t* Stelle)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    const std::size_t ab = Stelle ? *Stelle : 0;
    std::size_t gefunden;
    while ((gefunden = m_gelesen.find(Text, ab)) == std::string::npos)
        if (!Mehr(ende))
            return false;
    if (Stelle)
        *Stelle = gefunden + Text.size();
    return true;
}

bool THttpVerbindung::WarteAufEnde(std::chrono::milliseconds Frist)
{
    const auto ende = std::chrono::steady_clock::now() + Frist;
    while (Mehr(ende)) {
    }
    // True only if the connection was ended within the time. Data arriving meanwhile stays in the
    // buffer.
    return m_zu;
}

// The entries of Koepfe are whole lines without a line break. The last line break appended is the
// blank line that ends the head.
std::string Anfrage(int Port, const std::string& Ziel, const std::vector<std::string>& Koepfe,
                    const std::string& Methode)
{
    std::string text =
        Methode + " " + Ziel + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(Port) + "\r\n";
    for (const std::string& kopf : Koepfe)
        text += kopf + "\r\n";
    return text + "\r\n";
}

// If connecting or sending fails, the result is an empty answer, not an exception.
THttpAntwort Holen(int Port, const std::string& Ziel, const std::vector<std::string>& Koepfe,
                   const std::string& Methode)
{
    THttpVerbindung verbindung(Port);
    if (!verbindung.Offen() || !verbindung.Senden(Anfrage(Port, Ziel, Koepfe, Methode)))
        return {};
    return verbindung.Lesen(Methode == "HEAD");
}

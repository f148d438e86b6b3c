#include "tbedienung.h"

#include "sockel.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using TStetig = std::chrono::steady_clock;

constexpr auto LeseFrist = 5s;  // for each wait for bytes of a request
constexpr auto KopfFrist = 10s; // for a whole request head
constexpr auto ErsteFrist = 2s; // for the first request head of a connection
constexpr int AnfragenJeVerbindung = 100;
constexpr std::size_t SofortGrenze = 64 << 10; // read off a connection refused at once

// The refusal of a head, written whole, then the client read off for a moment.
void Ablehnen(int Sockel, int Status)
{
    if (AllesSenden(Sockel, AntwortBytes(StatusAntwort(Status), true, 0, LeseFrist)))
        Verweilen(Sockel);
    ::shutdown(Sockel, SHUT_RDWR);
}

} // namespace

void SofortAblehnen(int Sockel)
{
    const std::string antwort = AntwortBytes(StatusAntwort(503), true, 0, LeseFrist);
    (void)!::send(Sockel, antwort.data(), antwort.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    // What the client has sent already is taken off, so that the close is no reset that could
    // cost it the answer.
    char puffer[4096];
    for (std::size_t gelesen = 0; gelesen < SofortGrenze;) {
        const ssize_t n = ::recv(Sockel, puffer, sizeof puffer, MSG_DONTWAIT);
        if (n <= 0)
            break;
        gelesen += std::size_t(n);
    }
    ::shutdown(Sockel, SHUT_RDWR);
}

void TBedienung::Bedienen(int Sockel) const
{
    if (m_ende)
        return SofortAblehnen(Sockel);
    // Given back before the caller closes the descriptor.
    TTuer::TPlatz platz(m_tuer);
    // Refused at a full door without lingering: such a refusal must not hold a thread, or a
    // burst of silent connections would take the threads the kiosks need.
    if (!m_tuer.Eintreten(platz, Sockel))
        return SofortAblehnen(Sockel);
    std::string vorrat;
    for (int n = 0; n < AnfragenJeVerbindung && !m_ende; ++n) {
        const TKopfBefund kopf = KopfLesen(Sockel, vorrat, n == 0 ? ErsteFrist : KopfFrist);
        if (kopf.Art == TKopfBefund::Abgelehnt) {
            m_tuer.Abweisen(platz);
            return Ablehnen(Sockel, kopf.Status);
        }
        if (kopf.Art != TKopfBefund::Fertig)
            break;
        m_tuer.KopfDa(platz);
        const TAnfrage anfrage = AnfrageZerlegen(std::string_view(vorrat).substr(0, kopf.Laenge));
        vorrat.erase(0, kopf.Laenge);
        TAntwort antwort = m_wege.Beantworten(anfrage, platz);
        antwort.Schliessen = antwort.Schliessen || anfrage.EndetVerbindung();
        if (!Antworten(Sockel, anfrage, antwort, AnfragenJeVerbindung - n - 1))
            break;
    }
    ::shutdown(Sockel, SHUT_RDWR);
}

// Reads until the buffer holds a whole head, or one that is refused; Unvollstaendig when the
// client went, took too long, or the server stops.
TKopfBefund TBedienung::KopfLesen(int Sockel, std::string& Vorrat, std::chrono::seconds Frist) const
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
                            std::min<std::chrono::milliseconds>(MonitorTakt, Rest(frist)));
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

// Whether the connection takes a further request after this answer.
bool TBedienung::Antworten(int Sockel, const TAnfrage& Anfrage, const TAntwort& Antwort,
                           int Uebrig) const
{
    const bool mitRumpf = !Anfrage.NurKopf();
    if (!AllesSenden(Sockel, AntwortBytes(Antwort, mitRumpf, Uebrig, LeseFrist)))
        return false;
    if (Antwort.Strom && mitRumpf) {
        m_strom.Senden(Sockel);
        return false;
    }
    return !Antwort.Schliessen && Uebrig > 0;
}

/*
 * Accepts the monitor's connections on one thread and hands each to a set of serving threads,
 * which run it through m_bedienung. The flag m_ende is shared by accepting, serving and streaming,
 * and ends all three. Starten brings up the socket, the serving threads and the accepting thread
 * in that order; Anhalten takes them down in reverse.
 */
#include "tmonitorserver.h"

#include "common/text.h"
#include "sockel.h"
#include "tbedienung.h"
#include "tereignisstrom.h"
#include "tmonitorwege.h"
#include "ttuer.h"
#include "tverbindungsfaeden.h"

#include <atomic>
#include <optional>
#include <thread>

// What the server is made of, and the thread that accepts its connections. Owned by
// TMonitorServer; Starten and Anhalten come from its owner's thread.
class TMonitorServer::TServer {
public:
    // Initialised in the order of the fields: m_optionen comes before the members that read it,
    // and m_bedienung after the door, routes and stream it refers to.
    TServer(const TMonitorLage& Lage, TOptionen Optionen)
        : m_lage(Lage), m_optionen(std::move(Optionen)),
          m_plaetzeMitZugang(PlaetzeMitZugang(m_optionen.GroessteVerbindungen,
                                              m_optionen.GroessteOhneZugang, DeskriptorGrenze())),
          m_tuer(m_optionen.GroessteOhneZugang, m_plaetzeMitZugang),
          m_wege(Lage, m_optionen.Zugang, m_tuer), m_strom(Lage, m_optionen.Lebenszeichen, m_ende),
          m_bedienung(m_tuer, m_wege, m_strom, m_ende)
    {
    }
    ~TServer() { Anhalten(); }

    // The port taken, or EMonitorFehler.
    int Starten()
    {
        m_lauscher = Lauschen(m_optionen.Adresse, m_optionen.Port);
        // Thrown before a thread exists, so Anhalten then finds nothing to join.
        if (!m_lauscher.Gueltig())
            throw EMonitorFehler("Monitor: Adresse \"" + m_optionen.Adresse + "\" mit Port " +
                                 std::to_string(m_optionen.Port) +
                                 u8" kann nicht belegt werden (Port schon belegt, oder die Adresse "
                                 u8"gehört nicht zu diesem Rechner)"_ansi);
        m_faeden.emplace(m_plaetzeMitZugang + m_optionen.GroessteOhneZugang + ZusatzFaeden,
                         [this](int Sockel) { m_bedienung.Bedienen(Sockel); });
        m_annahme = std::thread([this] { Annehmen(); });
        // Asked of the socket, since with port 0 the system picks one.
        return LokalerPort(m_lauscher.Fd());
    }

    void Anhalten()
    {
        // Makes a repeated call harmless, as from both destructors.
        if (!m_annahme.joinable())
            return;
        // Set before Wecken, so that a woken stream sees it. The accepting thread is joined before
        // m_faeden goes because Annehmen still uses it.
        m_ende = true;
        m_lage.Wecken();
        m_annahme.join();
        m_faeden.reset();
        m_lauscher = TSockel();
    }

private:
    // On the accepting thread until the server stops: a connection beyond what the threads
    // hold is closed at once.
    void Annehmen()
    {
        while (!m_ende) {
            TSockel sockel = NaechsteVerbindung(m_lauscher.Fd());
            // When no thread takes the connection, sockel still holds it and closes it at the end
            // of this turn.
            if (sockel.Gueltig() && !m_faeden->Uebernehmen(sockel))
                SofortAblehnen(sockel.Fd());
        }
    }

    const TMonitorLage& m_lage;
    const TOptionen m_optionen;
    const std::size_t m_plaetzeMitZugang;
    std::atomic<bool> m_ende{false};
    TTuer m_tuer;
    TMonitorWege m_wege;
    TEreignisStrom m_strom;
    TBedienung m_bedienung;
    TSockel m_lauscher;
    std::optional<TVerbindungsFaeden> m_faeden;
    std::thread m_annahme;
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
    m_port = m_server->Starten();
}

void TMonitorServer::Anhalten()
{
    m_server->Anhalten();
}

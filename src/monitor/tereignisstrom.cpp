#include "tereignisstrom.h"

#include "sockel.h"

#include <algorithm>
#include <cstdio>

namespace {

using TUhr = TMonitorLage::TUhr;
using TStetig = std::chrono::steady_clock;

// How long the stream waits on the state before it looks whether the client is still there.
constexpr auto Nachsehen = MonitorTakt * 5;

} // namespace

void TEreignisStrom::Senden(int Sockel) const
{
    TStand stand;
    std::string text = "retry: 2000\n\n" + Ereignis(stand);
    while (Stueck(Sockel, text, stand)) {
        const TWende wende = Abwarten(Sockel, stand);
        if (wende == TWende::Ende)
            return;
        text = wende == TWende::Still ? ": lebt\n\n" : Ereignis(stand);
    }
}

// The state as an event, and what the stream has shown from then on.
std::string TEreignisStrom::Ereignis(TStand& Stand) const
{
    Stand.Stand = m_lage.Stand();
    const auto jetzt = TUhr::now();
    Stand.Aktuell = m_lage.Aktuell(jetzt);
    return "event: lage\ndata: " + m_lage.Json(jetzt) + "\n\n";
}

// Until the state differs from what was sent (the current alarm's display time ending too), the
// stream was quiet for a while, or the client went or the server stops.
TEreignisStrom::TWende TEreignisStrom::Abwarten(int Sockel, const TStand& Stand) const
{
    const auto lebenszeichen = Stand.Gesendet + m_lebenszeichen;
    while (!m_ende) {
        const auto jetzt = TStetig::now();
        if (jetzt >= lebenszeichen)
            return TWende::Still;
        m_lage.Warten(Stand.Stand,
                      TUhr::now() + std::min<TStetig::duration>(Nachsehen, lebenszeichen - jetzt),
                      m_ende);
        if (m_ende)
            break;
        if (m_lage.Stand() != Stand.Stand || m_lage.Aktuell(TUhr::now()) != Stand.Aktuell)
            return TWende::Neu;
        if (KlientWeg(Sockel))
            break;
    }
    return TWende::Ende;
}

bool TEreignisStrom::Stueck(int Sockel, const std::string& Text, TStand& Stand)
{
    char laenge[20];
    std::snprintf(laenge, sizeof laenge, "%zx\r\n", Text.size());
    Stand.Gesendet = TStetig::now();
    return AllesSenden(Sockel, laenge + Text + "\r\n");
}

#pragma once
// The monitor's fixed routes and its token rules: which request is let in, and what it is
// answered. The token comes in the query (the kiosk address, kept in a cookie from then on),
// the Authorization header or the cookie; a monitor without one lets in only requests that
// name the loopback. Called on the connection's thread; it never waits for anything but the
// state's lock.

#include "anfrage.h"
#include "antwort.h"
#include "tbildspeicher.h"
#include "tmonitorlage.h"
#include "ttuer.h"

#include <string>

class TMonitorWege {
public:
    // Lage and Tuer are not owned and outlive the routes. EMonitorFehler when the page is
    // missing from the program.
    TMonitorWege(const TMonitorLage& Lage, std::string Zugang, TTuer& Tuer);

    // The answer to a request whose head passed its checks. A request let in moves its
    // connection from the door to the places of the token holders (Platz).
    TAntwort Beantworten(const TAnfrage& Anfrage, TTuer::TPlatz& Platz);

private:
    enum class TZugang { Nein, Ja, AusQuery };
    TZugang Zugang(const TAnfrage& Anfrage) const;
    TAntwort Weg(const std::string& Weg);
    TAntwort Bild(bool Karte);

    const TMonitorLage& m_lage;
    const std::string m_zugang;
    TTuer& m_tuer;
    const std::string m_seite;
    const std::string m_stil;
    const std::string m_skript;
    TBildSpeicher m_bilder;
};

#pragma once
// One connection from its first byte to its end, on the thread that serves it: a place at the
// door, its request heads read with deadlines and checked before anything else sees them, each
// answered by the routes, the event stream handed on. A refused head is answered whole and the
// rest of what the client sends is read off for a moment.

#include "tereignisstrom.h"
#include "tmonitorwege.h"
#include "ttuer.h"

#include <atomic>
#include <string>

class TBedienung {
public:
    // Not owned; all outlive the connections. Ende is set when the server stops.
    TBedienung(TTuer& Tuer, TMonitorWege& Wege, const TEreignisStrom& Strom,
               const std::atomic<bool>& Ende)
        : m_tuer(Tuer), m_wege(Wege), m_strom(Strom), m_ende(Ende)
    {
    }

    // Returns when the connection is done with; the caller closes it.
    void Bedienen(int Sockel) const;

private:
    TKopfBefund KopfLesen(int Sockel, std::string& Vorrat, std::chrono::seconds Frist) const;
    bool Antworten(int Sockel, const TAnfrage& Anfrage, const TAntwort& Antwort, int Uebrig) const;

    TTuer& m_tuer;
    TMonitorWege& m_wege;
    const TEreignisStrom& m_strom;
    const std::atomic<bool>& m_ende;
};

// Beyond every bound, or at a full door: the 503 only if it fits the socket's buffer at once;
// then shut, never waiting for the client.
void SofortAblehnen(int Sockel);

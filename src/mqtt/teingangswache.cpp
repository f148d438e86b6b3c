/*
 * Judges each incoming message in a fixed order: retained, the station's own, over the rate, too
 * large, more than one telegram. The first test that applies returns a verdict with Auswerten
 * still false, with or without a report. The order decides what uses up the allowance: retained
 * and own messages cost nothing, while oversized or malformed ones have already taken a mark.
 * Gesendet must run before the message goes out, or its copy could come back before it is known.
 * One mutex guards the remembered messages, the marks and the report flags.
 */
#include "teingangswache.h"

#include "common/text.h"

#include <algorithm>

namespace {

std::string Nachricht(const std::string& Thema)
{
    return "MQTT-Nachricht auf " + Utf8ZuAnsi(Thema);
}

} // namespace

void TEingangsWache::Gesendet(const std::string& Thema, const std::string& Inhalt,
                              TUhr::time_point Jetzt)
{
    std::lock_guard sperre(m_sperre);
    // Sending the same text twice leaves two entries, one for each copy that comes back.
    m_eigene.push_back({Thema, Inhalt, Jetzt});
}

TEingangsWache::TUrteil TEingangsWache::Pruefen(const std::string& Thema, const std::string& Inhalt,
                                                bool Behalten, TUhr::time_point Jetzt)
{
    std::lock_guard sperre(m_sperre);
    TUrteil urteil;
    if (Behalten) {
        // An empty retained message is how one is deleted: nothing to say about it.
        if (!Inhalt.empty() && m_behaltenGemeldet.insert(Thema).second)
            urteil.Meldung =
                "Behaltene " + Nachricht(Thema) +
                u8" nicht ausgewertet: sie käme bei jedem Neustart und jeder neuen Verbindung "
                u8"wieder; Telegramme ohne \"-r\" senden, die behaltene löscht "
                u8"\"mosquitto_pub -r -n -t "_ansi +
                Utf8ZuAnsi(Thema) + "\"";
        return urteil;
    }
    if (Eigene(Thema, Inhalt, Jetzt))
        return urteil;
    if (!Zugelassen(Jetzt)) {
        // Set by the first refusal and cleared in Zugelassen, so the rest of the burst is refused
        // silently.
        if (!std::exchange(m_flutGemeldet, true))
            urteil.Meldung = "MQTT-Eingang " + Utf8ZuAnsi(Thema) + ": mehr als " +
                             std::to_string(Buendel) + " Telegramme in kurzer Zeit (erlaubt sind " +
                             std::to_string(60 / Nachschub.count()) +
                             u8" in der Minute); weitere werden nicht ausgewertet, bis es "
                             u8"ruhiger wird"_ansi;
        return urteil;
    }
    // Measured with a closing NUL still on: 65536 bytes pass, 65537 do not, even if the last one
    // is that NUL.
    if (Inhalt.size() > GroessteNachricht) {
        urteil.Meldung = Nachricht(Thema) + " nicht ausgewertet: " + std::to_string(Inhalt.size()) +
                         u8" Bytes, ein Telegramm hat höchstens "_ansi +
                         std::to_string(GroessteNachricht);
        return urteil;
    }
    std::string telegramm = Inhalt;
    // One NUL at the end is a terminator and is dropped; any left after that separates telegrams.
    // "AB\0" becomes "AB", while "A\0B" is refused with a NUL after 1 byte.
    if (!telegramm.empty() && telegramm.back() == '\0')
        telegramm.pop_back();
    if (const auto nul = telegramm.find('\0'); nul != std::string::npos) {
        urteil.Meldung = Nachricht(Thema) +
                         u8" nicht ausgewertet: sie enthält mehr als ein "
                         u8"Telegramm (NUL nach "_ansi +
                         std::to_string(nul) +
                         " Bytes); eine Nachricht muss genau ein Telegramm sein";
        return urteil;
    }
    urteil.Auswerten = true;
    urteil.Telegramm = std::move(telegramm);
    return urteil;
}

// Under the lock. The copy that came back is used up, so that a second one is the broker's.
bool TEingangsWache::Eigene(const std::string& Thema, const std::string& Inhalt,
                            TUhr::time_point Jetzt)
{
    // Looking at the front is enough because the oldest entry stands there; one exactly 60 seconds
    // old still counts.
    while (!m_eigene.empty() && Jetzt - m_eigene.front().Zeit > EigenFenster)
        m_eigene.pop_front();
    const auto eigene = std::find_if(m_eigene.begin(), m_eigene.end(), [&](const TEigene& E) {
        return E.Thema == Thema && E.Inhalt == Inhalt;
    });
    if (eigene == m_eigene.end())
        return false;
    m_eigene.erase(eigene);
    return true;
}

// Under the lock. A burst ends when the allowance is whole again; the next one is reported anew.
bool TEingangsWache::Zugelassen(TUhr::time_point Jetzt)
{
    // The default time means no message has been rated yet: the marks start full and there is
    // nothing to add.
    if (m_gefuellt != TUhr::time_point{}) {
        const double dazu = std::chrono::duration<double>(Jetzt - m_gefuellt) /
                            std::chrono::duration<double>(Nachschub);
        // Fractions are kept: 3 seconds add 0.5 marks, 9 seconds 1.5, and the sum stops at 10.
        // Callers take their time before the lock, so Jetzt may lie before m_gefuellt; that adds 0
        // instead of taking marks away.
        m_marken = std::min<double>(Buendel, m_marken + std::max(0.0, dazu));
    }
    m_gefuellt = Jetzt;
    // Tested before this message takes its mark, as the count is below 10 afterwards. From 0 marks
    // it takes 60 quiet seconds to get here; a steady telegram every 6 seconds does not refill the
    // allowance, so the same flood is not reported again.
    if (m_marken >= Buendel)
        m_flutGemeldet = false;
    if (m_marken < 1)
        return false;
    m_marken -= 1;
    return true;
}

#pragma once
// The event stream of one connection, on that connection's thread: the state at once and on
// every change, a comment line when it was quiet for a while, each as one chunk, until the
// client goes, stops taking bytes or the server stops. It only reads the state: however slow
// the client, nobody else waits for it.

#include "tmonitorlage.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

class TEreignisStrom {
public:
    // Lage and Ende are not owned and outlive the stream.
    TEreignisStrom(const TMonitorLage& Lage, std::chrono::milliseconds Lebenszeichen,
                   const std::atomic<bool>& Ende)
        : m_lage(Lage), m_lebenszeichen(Lebenszeichen), m_ende(Ende)
    {
    }

    // Writes the stream's body (after its head) until it ends.
    void Senden(int Sockel) const;

private:
    struct TStand {
        std::uint64_t Stand = 0;
        std::shared_ptr<const TAlarm> Aktuell;
        std::chrono::steady_clock::time_point Gesendet;
    };
    enum class TWende { Neu, Still, Ende };

    std::string Ereignis(TStand& Stand) const;
    TWende Abwarten(int Sockel, const TStand& Stand) const;
    static bool Stueck(int Sockel, const std::string& Text, TStand& Stand);

    const TMonitorLage& m_lage;
    const std::chrono::milliseconds m_lebenszeichen;
    const std::atomic<bool>& m_ende;
};

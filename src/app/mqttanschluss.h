#pragma once
// The message broker wired into the program: started from the settings at start-up, it
// publishes every finished alarm (from the alarm hub) and the state of the lines, passes on
// the line's telegrams and takes telegrams from the broker to the user-interface thread,
// where they enter the same road as the line's. A telegram that came over both roads is
// evaluated once: the filter that remembers them is the window's, so that it outlives a
// client made anew for changed settings.

#include "alarm/talarmnabe.h"
#include "mqtt/tdoppelfilter.h"
#include "mqtt/tmqttklient.h"
#include "settings/teinstellungen.h"
#include "stationsblick.h"

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

class TLeitungen;
class TMelder;

class TMqttAnschluss {
public:
    // Where a telegram from the broker enters the program (its bytes, without NUL).
    using TEinspeisen = std::function<void(const std::string& Telegramm)>;

    // The parts it reads, not owned; they must outlive it.
    struct TTeile {
        const TEinstellungen& Einstellungen;
        const TLeitungen& Leitungen;
        TAlarmNabe& Alarme;
        TDoppelFilter& Doppelt; // the telegrams seen on either road
    };

    // Starts the client when the settings switch it on; raises EMqttFehler when they keep it
    // off. The report is not owned and must outlive it.
    TMqttAnschluss(TTeile Teile, TMelder& Melder, TEinspeisen Einspeisen);
    ~TMqttAnschluss();
    TMqttAnschluss(const TMqttAnschluss&) = delete;
    TMqttAnschluss& operator=(const TMqttAnschluss&) = delete;

    bool Laeuft() const { return m_klient != nullptr; }
    // Ends the client and hands on the telegrams it took from the broker that still wait for
    // this thread: the broker counts them as delivered, so a part made anew for changed
    // settings must not drop them. Not at the program's end, when the evaluation is gone.
    void Beenden();
    // The client's options; null while it is off.
    const TMqttOptionen* Optionen() const { return m_klient ? &m_klient->Optionen() : nullptr; }
    // Whether the broker acknowledged the event of this finished alarm (one of the last few).
    bool Zugestellt(const std::shared_ptr<const TAlarm>& Alarm);

    // A telegram completed on the serial line, before its evaluation: passed on to the
    // broker when the settings say so. False when the broker brought it already, so that it
    // is not evaluated twice; true while the client is off.
    bool VonDerLeitung(const std::string& Telegramm);

private:
    static std::string MitKennung(const TAlarm& Alarm);
    void Melden(TMqttKlient::TArt Art, const std::string& Text);
    void VomBroker(std::string Telegramm);

    TMelder& m_melder;
    TEinspeisen m_einspeisen;
    QObject m_kontext; // the user-interface thread's end of the client's reports
    TDoppelFilter& m_doppelt;
    std::unique_ptr<TMqttKlient> m_klient;
    std::unique_ptr<TStationsBlick> m_blick;
    // The last alarms published, with their event's number.
    std::deque<std::pair<std::weak_ptr<const TAlarm>, std::uint64_t>> m_gesendet;
};

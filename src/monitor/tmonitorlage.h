#pragma once
// What the monitor shows, shared between the user-interface thread, which puts the alarms and
// the state of the lines in, and the server's threads, which read it. Every change raises the
// Stand and wakes whoever waits for one. An alarm stays the current one for the display time
// after its evaluation; a later dispatch for another unit does not replace it.

#include "alarm/talarm.h"
#include "alarm/tleitungsstand.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class TMonitorLage {
public:
    using TUhr = TAlarm::TUhr;
    static constexpr std::size_t LetzteAnzahl = 5;

    using TLeitungen = TLeitungsStand;

    // Feuerwehr in Windows-1252, as the settings hold it.
    TMonitorLage(const std::string& Feuerwehr, std::chrono::milliseconds Anzeigedauer);

    void AlarmAufnehmen(std::shared_ptr<const TAlarm> Alarm);
    // A change only when the state differs from the last one.
    void LeitungenSetzen(const TLeitungen& Leitungen);

    // The station's full alarm still on the monitor at that moment, or none.
    std::shared_ptr<const TAlarm> Aktuell(TUhr::time_point Jetzt) const;
    // The JSON of "/api/lage", UTF-8.
    std::string Json(TUhr::time_point Jetzt) const;
    std::uint64_t Stand() const;
    std::chrono::milliseconds Anzeigedauer() const { return m_anzeigedauer; }

    // Waits until the Stand differs from Bekannt, the current alarm's display time ends,
    // Frist passes or Abbruch is set (and Wecken called).
    void Warten(std::uint64_t Bekannt, TUhr::time_point Frist,
                const std::atomic<bool>& Abbruch) const;
    void Wecken() const;

private:
    struct TEintrag {
        std::shared_ptr<const TAlarm> Alarm;
        std::string Json;
    };
    const TEintrag* AktuellerEintrag(TUhr::time_point Jetzt) const;
    void Geaendert();

    const std::string m_feuerwehrJson;
    const std::chrono::milliseconds m_anzeigedauer;
    mutable std::mutex m_sperre;
    mutable std::condition_variable m_wecker;
    std::uint64_t m_stand = 1;
    std::optional<TEintrag> m_vollalarm; // the newest alarm of the station's own unit
    std::deque<TEintrag> m_letzte;       // newest first
    TLeitungen m_leitungen;
};

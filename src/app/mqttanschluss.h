#pragma once
// The message broker wired into the program: started from the settings at start-up, it
// publishes every finished alarm (from the alarm hub) and the state of the lines, passes on
// the line's telegrams and takes telegrams from the broker to the user-interface thread,
// where they enter the same road as the line's. A telegram that came over both roads is
// evaluated once.

#include "alarm/tleitungsstand.h"
#include "mqtt/tdoppelfilter.h"
#include "mqtt/tmqttklient.h"
#include "tprogrammteile.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class TMelder;

class TMqttAnschluss {
public:
    static constexpr std::chrono::milliseconds LeitungsTakt{1000};
    // Where a telegram from the broker enters the program (its bytes, without NUL).
    using TEinspeisen = std::function<void(const std::string& Telegramm)>;

    // Starts the client when the settings switch it on; raises EMqttFehler when they keep it
    // off. The parts and the report are not owned and must outlive it.
    TMqttAnschluss(TProgrammTeile& Teile, TMelder& Melder, TEinspeisen Einspeisen);
    ~TMqttAnschluss();
    TMqttAnschluss(const TMqttAnschluss&) = delete;
    TMqttAnschluss& operator=(const TMqttAnschluss&) = delete;

    bool Laeuft() const { return m_klient != nullptr; }

private:
    void Melden(TMqttKlient::TArt Art, const std::string& Text);
    bool VonDerLeitung(const std::string& Telegramm);
    void VomBroker(std::string Telegramm);
    void LeitungenAnsehen();

    TProgrammTeile& m_teile;
    TMelder& m_melder;
    TEinspeisen m_einspeisen;
    QObject m_kontext; // the user-interface thread's end of the client's reports
    TDoppelFilter m_doppelt;
    std::unique_ptr<TMqttKlient> m_klient;
    int m_abo = 0;
    QTimer m_takt;
    std::optional<TLeitungsStand> m_leitungen; // the state published last
};

#pragma once
// The assistant's connection test of a message broker: one connect with the options the
// program would use (a clean session, no will), on a thread of its own, so the window and
// every alarm go on meanwhile. The answer comes on the thread that started it.

#include "mqtt/tmqttoptionen.h"

#include <QObject>
#include <functional>
#include <memory>
#include <thread>

class TVerbindungstest : public QObject {
public:
    // Antwort: empty text on success, else why not (German, Windows-1252).
    using TAntwort = std::function<void(const std::string& Fehler)>;
    explicit TVerbindungstest(QObject* Eltern = nullptr);
    ~TVerbindungstest() override; // waits for a test under way, at most its bound

    bool Laeuft() const { return m_laeuft; }
    void Starten(TMqttOptionen Optionen, TAntwort Antwort);

private:
    std::thread m_faden;
    bool m_laeuft = false;
};

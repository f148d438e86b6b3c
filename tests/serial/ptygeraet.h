#pragma once
// A pseudo-terminal standing in for a serial device: the program opens Pfad() (a symbolic
// link to the terminal side) as it would open /dev/ttyUSB0, and the test plays the control
// centre or the output device on the other side. Trennen is a USB adapter pulled out;
// Anschliessen plugs a fresh one in under the same path.

#include "testhilfe.h"

#include <functional>
#include <string>

class TPtyGeraet {
public:
    explicit TPtyGeraet(std::string Pfad, bool Angeschlossen = true);
    ~TPtyGeraet();
    TPtyGeraet(const TPtyGeraet&) = delete;
    TPtyGeraet& operator=(const TPtyGeraet&) = delete;

    const std::string& Pfad() const { return m_pfad; }
    void Anschliessen();
    void Trennen();

    // Writes all bytes in one piece, so that they arrive as one burst.
    void Schreiben(const std::string& Bytes);
    // Writes all bytes, running the Qt event loop whenever the terminal is full, so that the
    // program on this thread reads them; more than a terminal holds at once.
    void AllesSchreiben(const std::string& Bytes, int Millisekunden = 10000);
    // What the program sent, collected until Anzahl bytes came or the time ran out.
    std::string Lesen(std::size_t Anzahl, int Millisekunden = 5000);

private:
    std::string m_pfad;
    int m_master = -1;
};

// Runs the event loop for a while, for checks that something does not happen.
void EreignisseAbarbeiten(int Millisekunden);

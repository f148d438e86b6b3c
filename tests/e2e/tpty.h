#pragma once
// A pseudo-terminal standing in for a serial line between the real program and the test:
// the program opens Pfad() as it would open /dev/ttyUSB0, the test plays the control centre
// or the output device on the master side. The test keeps the terminal side open itself, so
// the master never reads EIO while the program has not opened (or has closed) the line.

#include "ptypaar.h"

#include <chrono>
#include <string>

class TPty {
public:
    using TUhr = std::chrono::steady_clock;

    TPty();
    ~TPty();
    TPty(const TPty&) = delete;
    TPty& operator=(const TPty&) = delete;

    // The terminal side, "/dev/pts/N".
    const std::string& Pfad() const { return m_pfad; }

    // Writes all bytes with one write, so that they arrive as one burst; the moment right
    // before the write, so that a latency measured from it is never too short.
    TUhr::time_point Schreiben(const std::string& Bytes);
    // Writes all bytes, waiting whenever the terminal's buffer is full (a program busy
    // with an evaluation reads nothing for a while); false when no room came within Frist.
    bool AllesSchreiben(const std::string& Bytes, std::chrono::milliseconds Frist);
    // What came from the program within the time: until Anzahl bytes are there or the time
    // is up.
    std::string Lesen(std::size_t Anzahl, std::chrono::milliseconds Frist);
    // Everything that came up to now, without waiting.
    std::string Abholen();
    // Whether bytes are waiting, after at most Frist.
    bool Bereit(std::chrono::milliseconds Frist);

private:
    int m_master = -1;
    int m_terminal = -1;
    std::string m_pfad;
};

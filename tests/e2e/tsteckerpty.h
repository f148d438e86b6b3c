#pragma once
// A serial device that can be pulled out and plugged in again while the program runs, as a
// USB adapter can: a pty reached through a link of its own, the path the settings name.
// Pulling closes the pty (the program's line fails) and removes the link; plugging in makes
// a new pty behind the same link, so reopening the path finds a device again.

#include <chrono>
#include <string>

class TSteckerPty {
public:
    TSteckerPty();
    ~TSteckerPty();
    TSteckerPty(const TSteckerPty&) = delete;
    TSteckerPty& operator=(const TSteckerPty&) = delete;

    // The link, as the settings name the device.
    const std::string& Pfad() const { return m_link; }
    void Ziehen();
    void Stecken();

    void Schreiben(const std::string& Bytes);
    // What came within the time, until Anzahl bytes are there.
    std::string Lesen(std::size_t Anzahl, std::chrono::milliseconds Frist);

private:
    std::string m_verzeichnis;
    std::string m_link;
    int m_master = -1;
    int m_terminal = -1; // kept open, so the master reads no EIO while the program reopens
};

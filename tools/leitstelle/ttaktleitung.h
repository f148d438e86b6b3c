#pragma once
// One serial line (or pty) written at the pace of real equipment: 8N1 at the given speed, so
// each byte takes ten bit times on the line. Bytes go out at absolute deadlines from the start
// of a telegram, so the total time is right however late a single wake-up comes.

#include "common/datei.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <termios.h>

class TTaktLeitung {
public:
    using TUhr = std::chrono::steady_clock;

    // Opens and sets up the device; EInOutError with a German message when it cannot.
    TTaktLeitung(const std::string& Geraet, int Baud);

    // The termios speed of a baud rate, none when the line cannot take it.
    static std::optional<speed_t> Geschwindigkeit(int Baud);
    // Line time of one byte: start bit, eight data bits, stop bit.
    static std::chrono::nanoseconds Bytezeit(int Baud);

    // Writes the bytes one line time apart, starting when the line is free.
    void Senden(std::string_view Bytes);
    // Keeps the line idle for a while after what was sent.
    void Pause(std::chrono::nanoseconds Dauer);
    // Returns when every byte has left the device and its line time is over.
    void Abwarten();

private:
    void Einstellen(int Baud);
    [[noreturn]] void Fehler(const std::string& Was, int Fehlernummer) const;

    std::string m_geraet;
    TDeskriptor m_leitung;
    std::chrono::nanoseconds m_bytezeit{};
    TUhr::time_point m_frei{}; // when the last byte sent has left the line
};

/*
 * Writes bytes to a serial line at the pace at which the line itself would carry them. The shared
 * state is m_frei, the moment the line becomes free: Senden starts no earlier and moves it on by
 * the length of its data, Pause adds a gap, and Abwarten sleeps until it is reached. Due times are
 * computed from the start of a telegram, so a late wake-up is caught up instead of delaying the
 * rest. Failures leave as exceptions through Fehler.
 */
#include "ttaktleitung.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int BitsJeByte = 10; // 8N1: start bit, eight data bits, stop bit

constexpr std::pair<int, speed_t> Geschwindigkeiten[] = {
    {300, B300},     {600, B600},     {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},   {9600, B9600},     {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400},
};

void SchlafenBis(TTaktLeitung::TUhr::time_point Zeitpunkt)
{
    // steady_clock is CLOCK_MONOTONIC; sleeping to an absolute time keeps errors from adding up.
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(Zeitpunkt.time_since_epoch()).count();
    // Splits the time into whole seconds and the remaining nanoseconds, as timespec requires.
    const timespec ziel{time_t(ns / 1000000000), long(ns % 1000000000)};
    // A signal can end the sleep early; repeating the call does not lengthen it, because the
    // target is absolute.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ziel, nullptr) == EINTR) {
    }
}

} // namespace

std::optional<speed_t> TTaktLeitung::Geschwindigkeit(int Baud)
{
    for (const auto& [baud, speed] : Geschwindigkeiten)
        if (baud == Baud)
            return speed;
    return std::nullopt;
}

std::chrono::nanoseconds TTaktLeitung::Bytezeit(int Baud)
{
    // At 9600 baud this is 10 * 1000000000 / 9600 = 1041666 ns. The product needs 64 bits, and
    // Baud must not be 0.
    return std::chrono::nanoseconds(std::int64_t(BitsJeByte) * 1000000000 / Baud);
}

TTaktLeitung::TTaktLeitung(const std::string& Geraet, int Baud)
    : m_geraet(Geraet), m_bytezeit(Bytezeit(Baud))
{
    // Non-blocking only for opening, so that a modem line without carrier cannot hold us.
    std::error_code fehler;
    m_leitung = DateiOeffnen(Geraet, O_WRONLY | O_NOCTTY | O_NONBLOCK, fehler);
    if (fehler)
        Fehler(u8"Die Leitung lässt sich nicht öffnen"_ansi, fehler.value());
    // Refuses ordinary files and pipes, which have no line settings; a pty passes.
    if (!::isatty(m_leitung.Fd()))
        Fehler("Das ist keine serielle Schnittstelle", ENOTTY);
    ::fcntl(m_leitung.Fd(), F_SETFL, ::fcntl(m_leitung.Fd(), F_GETFL) & ~O_NONBLOCK);
    Einstellen(Baud);
    m_frei = TUhr::now();
}

void TTaktLeitung::Einstellen(int Baud)
{
    termios modus{};
    if (::tcgetattr(m_leitung.Fd(), &modus) != 0)
        Fehler(u8"Die Leitung lässt sich nicht einstellen"_ansi, errno);
    ::cfmakeraw(&modus);
    // The size bits have to be cleared before CS8 is set, or bits of the old size could remain.
    modus.c_cflag &= ~tcflag_t(CSTOPB | PARENB | CRTSCTS | CSIZE);
    modus.c_cflag |= CS8 | CLOCAL | CREAD;
    modus.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    const auto speed = Geschwindigkeit(Baud);
    if (!speed)
        Fehler("Diese Geschwindigkeit kennt die Leitung nicht: " + std::to_string(Baud), EINVAL);
    ::cfsetispeed(&modus, *speed);
    ::cfsetospeed(&modus, *speed);
    if (::tcsetattr(m_leitung.Fd(), TCSANOW, &modus) != 0)
        Fehler("Die Leitung nimmt " + std::to_string(Baud) + " Baud, 8N1 nicht an", errno);
}

void TTaktLeitung::Senden(std::string_view Bytes)
{
    // Starts at once on an idle line, otherwise when the previous telegram and any pause are over.
    const TUhr::time_point beginn = std::max(TUhr::now(), m_frei);
    std::size_t gesendet = 0;
    while (gesendet < Bytes.size()) {
        const TUhr::time_point faellig = beginn + m_bytezeit * std::int64_t(gesendet);
        const TUhr::time_point jetzt = TUhr::now();
        if (jetzt < faellig) {
            SchlafenBis(faellig);
            // Reads the clock again after sleeping, so the amount due is based on the actual
            // wake-up time.
            continue;
        }
        // After a late wake-up every byte whose time has come goes at once.
        const auto verstrichen = std::size_t((jetzt - beginn) / m_bytezeit) + 1;
        // Byte 0 is due immediately, hence the + 1 above. After 3.5 byte times four bytes are due;
        // if two are out, two follow. At this point at least one is always due, so the loop moves
        // forward.
        const std::size_t anzahl = std::min(Bytes.size(), verstrichen) - gesendet;
        if (const std::error_code fehler = m_leitung.Schreiben(Bytes.substr(gesendet, anzahl)))
            Fehler("Schreiben auf die Leitung fehlgeschlagen", fehler.value());
        gesendet += anzahl;
    }
    // Set to the end of the last byte, not the time of its writing, so the next telegram cannot
    // overlap this one.
    m_frei = beginn + m_bytezeit * std::int64_t(Bytes.size());
}

// Does not sleep itself; the next Senden or Abwarten waits for the moved time. Several pauses in a
// row add up.
void TTaktLeitung::Pause(std::chrono::nanoseconds Dauer)
{
    m_frei = std::max(TUhr::now(), m_frei) + Dauer;
}

void TTaktLeitung::Abwarten()
{
    while (::tcdrain(m_leitung.Fd()) != 0)
        if (errno != EINTR)
            Fehler("Warten auf das Ende der Sendung fehlgeschlagen", errno);
    // The driver may report an empty buffer before the computed time is over, for example on a
    // pty, so the rest is waited for here.
    SchlafenBis(m_frei);
}

// Never returns, and the callers depend on that: they go on after the call as if the step had
// succeeded.
void TTaktLeitung::Fehler(const std::string& Was, int Fehlernummer) const
{
    throw EInOutError(Was + ": " + PfadText(m_geraet) + " (" + SystemGrund(Fehlernummer) + ")");
}

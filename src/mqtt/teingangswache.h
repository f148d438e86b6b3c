#pragma once
// The door of the input topic: decides for each message that arrives there whether it is a
// telegram to evaluate. A retained message is never one (it would raise the alarm again at
// every restart and reconnect), nor a message the station sent itself, nor one that holds more
// than one telegram or more than a telegram can be; and beyond a rate the input is refused, so
// that a flood cannot turn into alarms. Each refusal has its German report: a retained topic
// once, a flood once per burst. Safe to call from any thread.

#include <chrono>
#include <deque>
#include <mutex>
#include <set>
#include <string>

class TEingangsWache {
public:
    using TUhr = std::chrono::steady_clock;
    // At most Buendel telegrams at once, and one more for every Nachschub after: ten a minute,
    // where a real control centre sends a few.
    static constexpr int Buendel = 10;
    static constexpr std::chrono::seconds Nachschub{6};
    // How long a message sent by the station counts as its own when it comes back.
    static constexpr std::chrono::seconds EigenFenster{60};
    // As much as the line takes for one telegram.
    static constexpr std::size_t GroessteNachricht = 64 * 1024;

    struct TUrteil {
        bool Auswerten = false;
        std::string Telegramm; // without the closing NUL
        std::string Meldung;   // a report to give, Windows-1252; empty for none
    };

    // A message the station publishes on Thema (UTF-8), before it goes out.
    void Gesendet(const std::string& Thema, const std::string& Inhalt,
                  TUhr::time_point Jetzt = TUhr::now());
    // The verdict on a message that arrived on Thema (UTF-8).
    TUrteil Pruefen(const std::string& Thema, const std::string& Inhalt, bool Behalten,
                    TUhr::time_point Jetzt = TUhr::now());

private:
    struct TEigene {
        std::string Thema;
        std::string Inhalt;
        TUhr::time_point Zeit;
    };
    bool Eigene(const std::string& Thema, const std::string& Inhalt, TUhr::time_point Jetzt);
    bool Zugelassen(TUhr::time_point Jetzt);

    std::mutex m_sperre;
    std::deque<TEigene> m_eigene; // oldest first
    std::set<std::string> m_behaltenGemeldet;
    double m_marken = Buendel;
    TUhr::time_point m_gefuellt{};
    bool m_flutGemeldet = false;
};

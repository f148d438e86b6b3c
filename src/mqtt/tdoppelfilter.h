#pragma once
// Keeps a telegram that reaches the station over both roads (the serial line and the
// broker), or over the broker twice, from being evaluated twice: within the window a copy from
// the broker is dropped when the same telegram came before on either road (a QoS 1 redelivery,
// a copy sent again after a lost acknowledgement, the line's telegram passed on), and a copy
// from the line is dropped when the broker brought it first, pairing with that copy once. The
// same telegram twice on the line is two dispatches, as the line has always treated it: the
// line repeats nothing by itself. Used on one thread.

#include <chrono>
#include <deque>
#include <string>

class TDoppelFilter {
public:
    using TUhr = std::chrono::steady_clock;
    enum class TWeg { Leitung, Broker };
    static constexpr std::chrono::seconds Fenster{60};

    // Whether the telegram is to be evaluated; remembers it when it is. Telegrams that
    // differ only in blanks and line ends at their ends are the same.
    bool Neu(TWeg Weg, const std::string& Telegramm, TUhr::time_point Jetzt = TUhr::now());

private:
    struct TEintrag {
        TWeg Weg;
        std::string Text;
        TUhr::time_point Zeit;
        bool Gepaart = false; // a broker's copy that a copy from the line has met
    };
    std::deque<TEintrag> m_gesehen; // oldest first
};

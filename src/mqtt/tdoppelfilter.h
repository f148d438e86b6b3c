#pragma once
// Keeps a telegram that reaches the station over both roads (the serial line and the
// broker) from being evaluated twice: the second copy over the other road within the
// window is dropped, and pairs with the first copy only once. The same telegram twice on
// one road is two dispatches, as the line has always treated it. Used on one thread.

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
    };
    std::deque<TEintrag> m_gesehen; // oldest first
};

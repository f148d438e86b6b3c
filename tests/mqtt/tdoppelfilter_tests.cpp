// The same telegram over both roads within the window is evaluated once; twice on one road,
// or after the window, twice.

#include "mqtt/tdoppelfilter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TWeg = TDoppelFilter::TWeg;

TEST(TDoppelFilter, ZweiWegeEinmalEinWegZweimal)
{
    const auto t0 = TDoppelFilter::TUhr::time_point{} + 1h;
    struct TSchritt {
        TWeg Weg;
        const char* Text;
        std::chrono::seconds Nach;
        bool Neu;
    };
    const TSchritt schritte[] = {
        {TWeg::Leitung, "A*1", 0s, true},
        {TWeg::Broker, "A*1\0", 1s, false},     // its own passed-on copy coming back
        {TWeg::Broker, "A*1", 2s, true},        // a second copy on that road: a new dispatch
        {TWeg::Leitung, "\r\nA*1 ", 3s, false}, // ... paired with the line's second one
        {TWeg::Leitung, "A*1", 4s, true},
        {TWeg::Leitung, "A*1", 5s, true}, // twice on the line: twice
        {TWeg::Broker, "B*2", 10s, true},
        {TWeg::Leitung, "B*2", 71s, true}, // after the window: again
        {TWeg::Broker, "C*3", 72s, true},
        {TWeg::Leitung, "C*4", 73s, true}, // other bytes
    };
    TDoppelFilter filter;
    for (const TSchritt& s : schritte)
        EXPECT_EQ(filter.Neu(s.Weg, s.Text, t0 + s.Nach), s.Neu)
            << s.Text << " nach " << s.Nach.count();
}

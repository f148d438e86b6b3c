// The same telegram over both roads within the window is evaluated once, and so is the same
// telegram twice from the broker; twice on the line, or after the window, twice.

#include "mqtt/tdoppelfilter.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using TWeg = TDoppelFilter::TWeg;

TEST(TDoppelFilter, ZweiWegeEinmalBrokerEinmalLeitungZweimal)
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
        {TWeg::Broker, "A*1", 1s, false},      // its own passed-on copy coming back
        {TWeg::Broker, "A*1 ", 2s, false},     // ... and sent again after a lost acknowledgement
        {TWeg::Leitung, "\r\nA*1 ", 3s, true}, // the line repeats nothing: a new dispatch
        {TWeg::Broker, "B*2", 10s, true},
        {TWeg::Broker, "B*2", 11s, false},  // a QoS 1 redelivery
        {TWeg::Leitung, "B*2", 12s, false}, // the line's copy pairs with the broker's ...
        {TWeg::Leitung, "B*2", 13s, true},  // ... once
        {TWeg::Broker, "B*2", 72s, false},  // within the window of the line's second copy
        {TWeg::Broker, "B*2", 134s, true},  // after every window: again
        {TWeg::Broker, "C*3", 140s, true},
        {TWeg::Broker, "C*4", 141s, true}, // other bytes
    };
    TDoppelFilter filter;
    for (const TSchritt& s : schritte)
        EXPECT_EQ(filter.Neu(s.Weg, s.Text, t0 + s.Nach), s.Neu)
            << s.Text << " nach " << s.Nach.count();
}

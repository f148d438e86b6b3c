/*
 * Converts moments between a day number and calendar fields, writes them as text and supplies the
 * current time. The formatting functions decode through DekodiereZeit, and Jetzt builds its value
 * through KodiereZeit, so both directions share one epoch. Uhr() holds the replaceable clock:
 * SetzeUhr stores it and Jetzt asks it before the system clock.
 */
#include "zeit.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

std::function<TDateTime()>& Uhr()
{
    static std::function<TDateTime()> uhr;
    return uhr;
}

constexpr int TagNull = -25569; // 30 December 1899 as days since 1 January 1970
constexpr double MsProTag = 86400000.0;

// The moment to the second, its fields taken by position: 1$ Jahr, 2$ Monat, 3$ Tag,
// 4$ Stunde, 5$ Minute, 6$ Sekunde.
std::string SekundenText(TDateTime Zeit, const char* Muster)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[64];
    // Both patterns use all six positions, as numbered arguments require. Milliseconds are
    // dropped, not rounded.
    std::snprintf(text, sizeof text, Muster, t.Jahr, t.Monat, t.Tag, t.Stunde, t.Minute, t.Sekunde);
    return text;
}

} // namespace

TDateTime KodiereZeit(const TZeitTeile& T)
{
    using namespace std::chrono;
    const auto tag = sys_days(year(T.Jahr) / month(unsigned(T.Monat)) / day(unsigned(T.Tag)));
    // 5 March 2008 is day 13943 since 1970, so 39512 here; 09:07:03 adds 32823000 / 86400000,
    // about 0.3799.
    const double tage = double(tag.time_since_epoch().count() - TagNull);
    const double ms = ((T.Stunde * 60.0 + T.Minute) * 60.0 + T.Sekunde) * 1000.0 + T.Millisekunde;
    return tage + ms / MsProTag;
}

TZeitTeile DekodiereZeit(TDateTime Zeit)
{
    using namespace std::chrono;
    // Round to the millisecond first, so 0.99999999 of a day does not show as 23:59:59.999.
    const auto msGesamt = static_cast<long long>(std::llround(Zeit * MsProTag));
    long long tage = msGesamt / 86400000;
    long long ms = msGesamt % 86400000;
    // Division truncates towards zero, so moments before the epoch need a step back: -0.25 gives
    // day 0 and -21600000 ms, corrected to day -1 and 64800000 ms, 18:00 on 29 December 1899.
    if (ms < 0) {
        --tage;
        ms += 86400000;
    }
    const year_month_day ymd{sys_days(days(tage + TagNull))};
    TZeitTeile t;
    t.Jahr = int(ymd.year());
    t.Monat = int(unsigned(ymd.month()));
    t.Tag = int(unsigned(ymd.day()));
    t.Stunde = int(ms / 3600000);
    t.Minute = int(ms / 60000 % 60);
    t.Sekunde = int(ms / 1000 % 60);
    t.Millisekunde = int(ms % 1000);
    return t;
}

std::string IsoZeit(TDateTime Zeit)
{
    return SekundenText(Zeit, "%1$04d-%2$02d-%3$02dT%4$02d:%5$02d:%6$02d");
}

std::string DatumUhrzeit(TDateTime Zeit)
{
    return SekundenText(Zeit, "%3$02d.%2$02d.%1$04d %4$02d:%5$02d:%6$02d");
}

std::string UhrzeitMinuten(TDateTime Zeit)
{
    const TZeitTeile t = DekodiereZeit(Zeit);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", t.Stunde, t.Minute);
    return text;
}

TDateTime Jetzt()
{
    if (Uhr())
        return Uhr()();
    using namespace std::chrono;
    const auto jetzt = system_clock::now();
    const std::time_t sekunden = system_clock::to_time_t(jetzt);
    std::tm lokal{};
    localtime_r(&sekunden, &lokal);
    // Taken from the same reading as the seconds; a second reading could already belong to the
    // next second.
    const auto ms = duration_cast<milliseconds>(jetzt.time_since_epoch()).count() % 1000;
    return KodiereZeit({lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday, lokal.tm_hour,
                        lokal.tm_min, lokal.tm_sec, int(ms)});
}

void SetzeUhr(std::function<TDateTime()> NeueUhr)
{
    Uhr() = std::move(NeueUhr);
}

std::string SekundenText(std::chrono::steady_clock::duration Dauer)
{
    // Cut, not rounded: 3299 ms are 32 tenths, "3,2 s".
    const auto zehntel = std::chrono::duration_cast<std::chrono::milliseconds>(Dauer).count() / 100;
    return std::to_string(zehntel / 10) + "," + std::to_string(zehntel % 10) + " s";
}

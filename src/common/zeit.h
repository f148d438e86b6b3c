#pragma once
// Moments as the system keeps them: local time in days since 30 December 1899, the day
// fraction being the time of day (so 0 is that midnight). The clock can be fixed for tests.

#include <chrono>
#include <functional>
#include <string>

using TDateTime = double;

struct TZeitTeile {
    int Jahr = 1899, Monat = 12, Tag = 30;
    int Stunde = 0, Minute = 0, Sekunde = 0, Millisekunde = 0;
};

TDateTime KodiereZeit(const TZeitTeile& Teile);
TZeitTeile DekodiereZeit(TDateTime Zeit);

// "2008-03-05T09:07:03": the moment to the second, local time without an offset, as log
// lines, page stamps and records show it.
std::string IsoZeit(TDateTime Zeit);
// "05.03.2008 09:07:03": the same as a German reader writes it.
std::string DatumUhrzeit(TDateTime Zeit);
// "09:07": hours and minutes, as a telegram gives the alarm time.
std::string UhrzeitMinuten(TDateTime Zeit);

// The current local date and time, from the fixed clock when one is set.
TDateTime Jetzt();

// A span in seconds with one decimal, as German writes them: "3,2 s".
std::string SekundenText(std::chrono::steady_clock::duration Dauer);
// Fixes the clock (for tests); an empty function returns to the system clock.
void SetzeUhr(std::function<TDateTime()> Uhr);

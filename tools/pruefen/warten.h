#pragma once
// The option of the two line verbs: without --warten a line that cannot be had ends the verb
// at once, so that a forgotten tool never takes the line the program waits for; with it the
// verb tries again at the program's interval.

#include "serial/tleitungen.h"

#include <algorithm>
#include <string>
#include <vector>

// Removes "--warten" from the arguments; whether it was there.
inline bool WartenAbnehmen(std::vector<std::string>& Argumente)
{
    const auto weg = std::remove(Argumente.begin(), Argumente.end(), "--warten");
    const bool warten = weg != Argumente.end();
    Argumente.erase(weg, Argumente.end());
    return warten;
}

inline std::string OhneWarten(const TLeitungen& Leitungen)
{
    return "Kein neuer Versuch; mit --warten wird es alle " +
           AbstandText(Leitungen.Wiederverbinden) + " wieder versucht.\n";
}

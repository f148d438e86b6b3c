/*
 * Joins the state of both lines into one fixed JSON text; without a time of last data, null stands
 * there unquoted.
 */
#include "tleitungsstand.h"

std::string LeitungenJson(const TLeitungsStand& Stand)
{
    const auto wahr = [](bool Wert) { return std::string(Wert ? "true" : "false"); };
    return "{\"Eingang\":{\"verbunden\":" + wahr(Stand.EingangVerbunden) + ",\"letzteDaten\":" +
           (Stand.LetzteDaten ? "\"" + IsoZeit(*Stand.LetzteDaten) + "\"" : "null") +
           "},\"Ausgang\":{\"verbunden\":" + wahr(Stand.AusgangVerbunden) + "}}";
}

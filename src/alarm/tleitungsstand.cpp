/*
 * Nests one finished JSON object per serial line in an outer one; letzteDaten stays present as
 * null while no time is set.
 */
#include "tleitungsstand.h"

std::string LeitungenJson(const TLeitungsStand& Stand)
{
    TJsonObjekt eingang;
    eingang.Wahr("verbunden", Stand.EingangVerbunden);
    if (Stand.LetzteDaten)
        eingang.Text("letzteDaten", IsoZeit(*Stand.LetzteDaten));
    else
        eingang.Null("letzteDaten");
    return TJsonObjekt()
        .Roh("Eingang", eingang.Ergebnis())
        .Roh("Ausgang", TJsonObjekt().Wahr("verbunden", Stand.AusgangVerbunden).Ergebnis())
        .Ergebnis();
}

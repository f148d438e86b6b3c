/*
 * Hands Melder the cause first, then the fixed line OhneAusgang.
 */
#include "wirkung.h"

void AusgangFehlerMelden(const std::exception& Fehler, TMelder& Melder)
{
    Melder.FehlerMelden(Fehler);
    Melder.Melden(OhneAusgang);
}

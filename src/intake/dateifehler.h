#pragma once
// The file errors of the line trace, in the words the event log uses for its own file, with
// the path and the system's reason.

#include "common/fehler.h"
#include "common/text.h"

#include <string>

// "Datei %s kann nicht geöffnet werden. %s"
inline EFOpenError DateiOeffnenFehler(const std::string& Pfad, int Fehler)
{
    return EFOpenError("Datei " + PfadText(Pfad) + u8" kann nicht geöffnet werden. "_ansi +
                       SystemGrund(Fehler));
}

// "Datei "%s" kann nicht erstellt werden. %s"
inline EFCreateError DateiErstellenFehler(const std::string& Pfad, int Fehler)
{
    return EFCreateError("Datei \"" + PfadText(Pfad) + "\" kann nicht erstellt werden. " +
                         SystemGrund(Fehler));
}

// "Datei %s kann nicht <Was> werden. %s" for reading, writing and deleting.
inline EInOutError DateiEAFehler(const std::string& Pfad, const char* Was, int Fehler)
{
    return EInOutError("Datei " + PfadText(Pfad) + " kann nicht " + Was + " werden. " +
                       SystemGrund(Fehler));
}

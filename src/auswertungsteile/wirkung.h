#pragma once
// What an error means for the alarm, as its own short report after the cause: the crew must
// know that the page came without its map or that the output device got no command. The
// reports of the causes stay as they are.

#include "common/melder.h"

#include <exception>

inline constexpr const char* OhneKarte = "Seite ohne Karte gedruckt";
inline constexpr const char* OhneAusgang = "Ausgangsbefehl nicht gesendet";

// The report of a failed output command (ECommNotOpen, a line that fails), then its effect.
void AusgangFehlerMelden(const std::exception& Fehler, TMelder& Melder);

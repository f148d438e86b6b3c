#pragma once
// What the fault cases on the real program share: a full dispatch by number, the log line
// it must leave, and waiting for a line in the event log.

#include "tstation.h"

#include <chrono>
#include <string>

// A full dispatch to the station with keyword F1, without its NUL; its command is BefehlF1.
std::string Volldepesche(int Nummer);
inline const std::string BefehlF1 = "@010011\r";
std::string Ausgewertet(const std::string& Telegramm);

// Waits until the event log holds Zeile (without its time stamp).
bool WarteAufMeldung(const TStation& Station, const std::string& Zeile,
                     std::chrono::milliseconds Frist = std::chrono::seconds(20));
// The event log's messages and the console, for a failure message.
std::string Zustand(const TStation& Station, const TMelvorad& Programm);

#pragma once
// The alarm that the evaluation hands out when a page is done, and the last alarms rebuilt
// from the archive after a restart, so that a monitor shows an alarm still in its display
// time again.

#include "alarm/talarm.h"
#include "seite/tdruck.h"
#include "tseitenbau.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Stichwort is the keyword row found (or null), Seite the page as printed and shown, Archiv
// the archived PDF's file name (empty when none).
std::shared_ptr<const TAlarm>
AlarmBauen(const TDepesche& D, bool Erneut, const TEinstellungen& Einstellungen,
           const TStichwortElement* Stichwort, const TDruck& Seite, std::string Archiv,
           TAlarm::TUhr::time_point Ausgewertet = TAlarm::TUhr::now());

// Up to Anzahl alarms of the archive in Verzeichnis, oldest first: telegram parsed again,
// the tables asked again, no map fetched. Only alarms evaluated after SeiteAb get their page
// drawn again. What cannot be read is left out.
std::vector<std::shared_ptr<const TAlarm>> ArchivAlarme(const TSeitenQuellen& Quellen,
                                                        const std::filesystem::path& Verzeichnis,
                                                        std::size_t Anzahl,
                                                        TAlarm::TUhr::time_point SeiteAb);

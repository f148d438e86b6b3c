#pragma once
// The parts the main window makes when it is made and owns until it is destroyed. They all
// exist from then on; only the two tables may be missing (a file that could not be read) or
// be replaced while the program runs, and they live in TTabellen.

#include "alarm/talarmnabe.h"
#include "intake/tdepesche.h"
#include "log/logrotation.h"
#include "log/tfehlerlog.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "ttabellen.h"

#include <exception>
#include <filesystem>
#include <memory>

// Declared in the order they are made; they end in the reverse, the log last, so that every
// part can still report while it ends, and the settings after everything that reads them.
struct TProgrammTeile {
    // Ladefehler takes what failed while the settings were read (they hold defaults then);
    // the lines report to Melder and feed the record AktDepesche gives.
    TProgrammTeile(const std::filesystem::path& Verzeichnis, std::exception_ptr& Ladefehler,
                   TMelder& Melder, TLeitungen::TAktDepesche AktDepesche)
        : Einstellungen(Verzeichnis, Ladefehler),
          FehlerLog(Einstellungen.FehlerLogDatei,
                    LogGrenze(Einstellungen.FehlerLogMB, Einstellungen.FehlerLogDateien)),
          Leitungen(Einstellungen, Melder, std::move(AktDepesche))
    {
    }
    TProgrammTeile(const TProgrammTeile&) = delete;
    TProgrammTeile& operator=(const TProgrammTeile&) = delete;

    TAlarmNabe Alarme; // every finished alarm, for the monitor and whoever else subscribes
    TEinstellungen Einstellungen;
    TFehlerLog FehlerLog;
    THistorie Historie;
    TTabellen Tabellen;
    TLeitungen Leitungen; // EingangPort and AusgangPort
};

#pragma once
// The parts the main window makes at start-up and owns until it is destroyed. Any of them
// may be missing when its start-up step failed; whoever uses one checks for it.

#include "alarm/talarmnabe.h"
#include "intake/tdepesche.h"
#include "log/tfehlerlog.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"

#include <memory>

// Declared in the reverse of the order the main window ends them in: the log first, the line
// before the receiving record it feeds, the alarm hub last.
struct TProgrammTeile {
    TAlarmNabe Alarme; // every finished alarm, for the monitor and whoever else subscribes
    std::unique_ptr<TEinstellungen> Einstellungen;
    std::unique_ptr<TDepesche> aktDepesche; // the receiving record, which the line feeds
    std::unique_ptr<THistorie> Historie;
    // Shared with the records waiting for their evaluation, which keep the tables they
    // were looked up in.
    std::shared_ptr<TOrtInfo> OrtInfo;
    std::shared_ptr<TStichwortInfo> StichwortInfo;
    std::unique_ptr<TLeitungen> Leitungen; // EingangPort and AusgangPort
    std::unique_ptr<TFehlerLog> FehlerLog;
};

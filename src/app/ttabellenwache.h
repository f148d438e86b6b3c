#pragma once
// Watches the two reference files while the program runs, so that a table changed on disk
// needs no restart: a file that changed and has stayed so for one look is read again between
// evaluations, checked as "melvorad-pruefen dateien" checks it, and taken when it reads as a
// table; either way the operator is told. Records already queued keep the tables they were
// looked up in; the next one uses the new table.

#include "common/dateistand.h"
#include "settings/teinstellungen.h"
#include "ttabellen.h"

#include <QTimer>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/types.h>

class TMelder;

class TTabellenWache {
public:
    static constexpr std::chrono::milliseconds StandardAbstand{2000};

    // The settings name the files; each of the tables is replaced when its file was read
    // again. Frei tells whether no evaluation is running now. Nothing is owned.
    TTabellenWache(const TEinstellungen& Einstellungen, TTabellen& Tabellen, TMelder& Melder,
                   std::function<bool()> Frei);

    // Notes the files as they are now, the tables just read, and looks every Abstand.
    void Starten(std::chrono::milliseconds Abstand = StandardAbstand);
    // One look at both files (the timer's).
    void Schauen();

private:
    struct TDatei {
        TDateiStand Gelesen; // when the table in use was read (or tried)
        TDateiStand Gesehen; // at the last look
    };

    // True when the file has changed and then stayed as it is for one look.
    static bool Geaendert(TDatei& Datei, const std::filesystem::path& Pfad);
    void StichworteLesen();
    void OrteLesen();

    const TEinstellungen& m_einstellungen;
    TTabellen& m_tabellen;
    TMelder& m_melder;
    std::function<bool()> m_frei;
    TDatei m_stichworte;
    TDatei m_orte;
    QTimer m_uhr;
};

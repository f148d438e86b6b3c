#pragma once
// The printing system as a page sees it: the installed printers by position, and one job of
// one page at a time on the chosen printer. The station's printers speak CUPS through Qt
// (TQtDrucksystem); tests record instead (TDrucksystemAufzeichnung).

#include "common/fehler.h"

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

class QPainter;

// The printing system refused a printer, a job or its end; the message says why.
MELVORAD_EXCEPTION(EDruckFehler, Exception);

class TDrucksystem {
public:
    virtual ~TDrucksystem() = default;

    // Names of the installed printers (Windows-1252), in the order of their indices.
    virtual std::vector<std::string> Drucker() = 0;

    // Makes the printer at Index the one the next job goes to.
    virtual void Waehlen(int Index) = 0;
    virtual void SetzeKopien(int Kopien) = 0;
    virtual void SetzeTitel(const std::string& Titel) = 0;

    // Starts the job and hands out the painter of its first page. Raises EDruckFehler when
    // the printer will not take the job.
    virtual QPainter& Beginnen() = 0;
    // How often the page goes into the job: once when the printer makes the copies itself,
    // else once per copy.
    virtual int Seiten() const = 0;
    virtual void NaechsteSeite() = 0;
    // Hands the job to the printer. Raises EDruckFehler when it is refused.
    virtual void Beenden() = 0;
    // Drops a job that failed half way; nothing reaches the printer.
    virtual void Abbrechen() = 0;

    // The open job's device: logical resolution and the distance in device pixels from the
    // sheet's top-left corner to that of the printable area.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual int OffsetX() const = 0;
    virtual int OffsetY() const = 0;

    // A printing system of its own for one job on another thread, with the same printers;
    // a job handed over there counts as one of this system's. Jobs on different ones may run
    // side by side.
    virtual std::unique_ptr<TDrucksystem> Einzeln() = 0;

    // Whether the printing system answers at all within Grenze: an empty printer list from
    // a system that does not answer is no reason to drop a page. From any thread.
    virtual bool Antwortet(std::chrono::milliseconds Grenze) { return true; }

    // True the first time this run of the program asks about Anlass: the system lives as long
    // as the program, so a printer that moved to another index is reported once, not at
    // every alarm.
    bool ErstesMal(const std::string& Anlass) { return m_gemeldet.insert(Anlass).second; }

private:
    std::set<std::string> m_gemeldet;
};

#pragma once
// A printing system that keeps every job instead of printing it: printer, copies, title and
// the pages as images of the whole sheet, drawn as a printer with the given resolution and
// unprintable margins would. Printers can be told to refuse their jobs. Jobs may be printed
// side by side on recorders made by Einzeln; they are recorded here in the order planned.

#include "seite/tdrucksystem.h"

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

class TDrucksystemAufzeichnung : public TDrucksystem {
public:
    struct TAuftrag {
        int Index = -1;
        int Kopien = 0;
        std::string Titel;
        std::vector<QImage> Seiten; // whole sheets, margins included
        // When its job was planned: jobs printed side by side (Einzeln) stand in Auftraege in
        // that order, not in the order they were finished.
        std::uint64_t Reihenfolge = 0;
    };

    std::vector<std::string> Namen = {"Drucker A", "Drucker B", "Drucker C"};
    int Dpi = 150;
    int RandX = 0; // unprintable margins in device pixels
    int RandY = 0;
    bool KopienSelbst = true;        // the printer makes the copies itself
    std::set<int> Verweigert;        // printers that refuse to start a job
    std::set<int> Abgelehnt;         // printers that refuse a finished job
    std::vector<TAuftrag> Auftraege; // handed over, in order
    int Abgebrochen = 0;             // calls of Abbrechen
    // Called as a job is handed over, on the job's thread: a printing system that stalls
    // blocks here. Copied into the recorders made by Einzeln.
    std::function<void(int Index)> BeimUebergeben;

    std::vector<std::string> Drucker() override { return Namen; }
    void Waehlen(int Index) override;
    void SetzeKopien(int Kopien) override { m_offen.Kopien = Kopien; }
    void SetzeTitel(const std::string& Titel) override { m_offen.Titel = Titel; }
    QPainter& Beginnen() override;
    int Seiten() const override { return KopienSelbst ? 1 : m_offen.Kopien; }
    void NaechsteSeite() override;
    void Beenden() override;
    void Abbrechen() override;
    int DpiX() const override { return Dpi; }
    int DpiY() const override { return Dpi; }
    int OffsetX() const override { return RandX; }
    int OffsetY() const override { return RandY; }
    // A recorder with the same printers whose jobs land in this one's Auftraege.
    std::unique_ptr<TDrucksystem> Einzeln() override;

private:
    void Aufnehmen(TAuftrag Auftrag);
    std::uint64_t Naechste();

    TDrucksystemAufzeichnung* m_eltern = nullptr; // where the jobs land; null for this one
    std::uint64_t m_reihenfolge = 0;              // of a recorder made by Einzeln
    std::mutex m_sperre;                          // over Auftraege and Abgebrochen
    std::uint64_t m_naechste = 0;
    TAuftrag m_offen;
    QImage m_blatt;
    QPainter m_maler;
};

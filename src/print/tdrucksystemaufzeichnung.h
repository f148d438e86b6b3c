#pragma once
// A printing system that keeps every job instead of printing it: printer, copies, title and
// the pages as images of the whole sheet, drawn as a printer with the given resolution and
// unprintable margins would. Printers can be told to refuse their jobs.

#include "tdrucksystem.h"

#include <QImage>
#include <QPainter>
#include <set>

class TDrucksystemAufzeichnung : public TDrucksystem {
public:
    struct TAuftrag {
        int Index = -1;
        int Kopien = 0;
        std::string Titel;
        std::vector<QImage> Seiten; // whole sheets, margins included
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

private:
    TAuftrag m_offen;
    QImage m_blatt;
    QPainter m_maler;
};

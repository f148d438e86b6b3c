#pragma once
// A paint device that keeps what is drawn on it instead of pixels: every text run with its
// cell, every line and the target of every image, in device pixels. It lets a test read a page's
// layout as text and positions; TTextDrucksystem hands it to a page as its one printer.

#include "seite/tdrucksystem.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QString>
#include <memory>
#include <vector>

struct TGezeichneterText {
    int X = 0;
    int Oben = 0; // top of the character cell
    QString Text;
    int Breite = 0; // of the run as drawn
    int Hoehe = 0;  // of the character cell
};

struct TGezeichneteLinie {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    int Breite = 0;
};

struct TGezeichnetesBild {
    int Links = 0, Oben = 0, Rechts = 0, Unten = 0; // Rechts and Unten just outside
};

class TTextGeraet : public QPaintDevice {
public:
    explicit TTextGeraet(int Dpi);
    ~TTextGeraet() override;

    std::vector<TGezeichneterText> Texte;
    std::vector<TGezeichneteLinie> Linien;
    std::vector<TGezeichnetesBild> Bilder;
    int Dpi;
    // Where each sheet after the first begins in the three lists.
    struct TBlatt {
        std::size_t Texte = 0, Linien = 0, Bilder = 0;
    };
    std::vector<TBlatt> Blaetter;

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric Metrik) const override;

private:
    std::unique_ptr<QPaintEngine> m_engine;
};

// One printer, "Textgeraet", whose pages land in Geraet.
class TTextDrucksystem : public TDrucksystem {
public:
    explicit TTextDrucksystem(int Dpi) : Geraet(Dpi) {}

    TTextGeraet Geraet;
    int RandX = 0;
    int RandY = 0;

    std::vector<std::string> Drucker() override { return {"Textgeraet"}; }
    void Waehlen(int) override {}
    void SetzeKopien(int) override {}
    void SetzeTitel(const std::string&) override {}
    QPainter& Beginnen() override;
    int Seiten() const override { return 1; }
    void NaechsteSeite() override
    {
        Geraet.Blaetter.push_back(
            {Geraet.Texte.size(), Geraet.Linien.size(), Geraet.Bilder.size()});
    }
    void Beenden() override { m_maler.end(); }
    void Abbrechen() override { m_maler.end(); }
    int DpiX() const override { return Geraet.Dpi; }
    int DpiY() const override { return Geraet.Dpi; }
    int OffsetX() const override { return RandX; }
    int OffsetY() const override { return RandY; }
    // Pages drawn there land in the new system's own device.
    std::unique_ptr<TDrucksystem> Einzeln() override
    {
        return std::make_unique<TTextDrucksystem>(Geraet.Dpi);
    }

private:
    QPainter m_maler;
};

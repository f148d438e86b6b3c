#pragma once
// The station's printers: the CUPS queues as Qt PrintSupport lists them, one job of one page
// per call. When a driver cannot make copies itself, the page goes into the job once per copy,
// so every printer gives the count the station configured. Writing a PDF file instead of
// printing (the archive, the check tool) uses the same path with one printer, the file.
// Several objects may print side by side on threads of their own (Qt paints on a QPrinter in
// any thread; its CUPS support keeps no state between calls but the plugin itself, loaded
// once).

#include "seite/tdrucksystem.h"

#include <QPainter>
#include <filesystem>
#include <memory>
#include <mutex>

// Only this library's own sources see Qt PrintSupport (and the widgets it brings along).
class QPrinter;
class QPdfWriter;
class QPagedPaintDevice;

class TQtDrucksystem : public TDrucksystem {
public:
    // The installed printers.
    TQtDrucksystem();
    // One printer that writes the page as PDF into PdfDatei.
    explicit TQtDrucksystem(std::filesystem::path PdfDatei);
    ~TQtDrucksystem() override;

    std::vector<std::string> Drucker() override;
    void Waehlen(int Index) override;
    void SetzeKopien(int Kopien) override;
    void SetzeTitel(const std::string& Titel) override;
    QPainter& Beginnen() override;
    int Seiten() const override { return m_seiten; }
    void NaechsteSeite() override;
    void Beenden() override;
    void Abbrechen() override;
    int DpiX() const override;
    int DpiY() const override;
    int OffsetX() const override;
    int OffsetY() const override;
    // For one job of the entries planned with the printers Drucker listed last.
    std::unique_ptr<TDrucksystem> Einzeln() override;
    bool Antwortet(std::chrono::milliseconds Grenze) override;

private:
    // The PDF's resolution: that of a high-resolution printer.
    static constexpr int PdfDpi = 1200;
    QPrinter& Aktiv() const;
    QPagedPaintDevice& Geraet() const;
    std::vector<std::string> Namen() const;

    std::filesystem::path m_pdfDatei;
    // As Drucker last listed them; the printer list is asked on a thread of its own while
    // jobs are made on another.
    std::vector<std::string> m_namen;
    mutable std::mutex m_namenSperre;
    bool m_namenFest = false; // made by Einzeln: m_namen stands for the job

    std::string m_name;
    std::unique_ptr<QPrinter> m_drucker;
    std::unique_ptr<QPdfWriter> m_pdf; // instead of m_drucker for a PDF file
    QPainter m_maler;
    int m_seiten = 1;
};

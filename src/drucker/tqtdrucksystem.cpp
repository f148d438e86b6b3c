#include "tqtdrucksystem.h"

#include "common/text.h"
#include "cupsauftraege.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <dlfcn.h>
#include <mutex>

namespace {

constexpr int IppFehlerAb = 0x0400; // IPP status codes from here on are errors

// Qt hands a finished job to CUPS without looking at the answer, so a queue that rejects jobs
// would swallow the page unnoticed. The answer is still in libcups' per-thread status, which
// we read through the library Qt has loaded (none when Qt prints without CUPS).
std::string CupsFehler()
{
    void* cups = dlopen("libcups.so.2", RTLD_NOW | RTLD_NOLOAD);
    if (!cups)
        return {};
    using TStatus = int (*)();
    using TText = const char* (*)();
    const auto status = reinterpret_cast<TStatus>(dlsym(cups, "cupsLastError"));
    const auto text = reinterpret_cast<TText>(dlsym(cups, "cupsLastErrorString"));
    std::string fehler;
    if (status && status() >= IppFehlerAb)
        fehler = text && text() ? Utf8ZuAnsi(text()) : "IPP-Status " + std::to_string(status());
    dlclose(cups);
    return fehler;
}

// Qt loads its printer support on first use; that happens once, whichever thread asks first.
// After it each call makes its own objects over libcups, whose state is per thread.
void DruckerstuetzeLaden()
{
    static std::once_flag geladen;
    std::call_once(geladen, [] { QPrinterInfo::defaultPrinterName(); });
}

} // namespace

std::vector<std::string> TQtDrucksystem::Drucker()
{
    std::vector<std::string> namen = Namen();
    const std::lock_guard sperre(m_namenSperre);
    m_namen = namen;
    return namen;
}

// The printers as this system last listed them: the job goes to the queue its entry was
// planned for, and no second request to CUPS is needed for it.
std::unique_ptr<TDrucksystem> TQtDrucksystem::Einzeln()
{
    auto einzeln = std::make_unique<TQtDrucksystem>(m_pdfDatei);
    const std::lock_guard sperre(m_namenSperre);
    einzeln->m_namen = m_namen;
    einzeln->m_namenFest = !m_namen.empty();
    return einzeln;
}

bool TQtDrucksystem::Antwortet(std::chrono::milliseconds Grenze)
{
    return !m_pdfDatei.empty() || CupsAntwortet(Grenze);
}

TQtDrucksystem::TQtDrucksystem() = default;

TQtDrucksystem::TQtDrucksystem(std::filesystem::path PdfDatei) : m_pdfDatei(std::move(PdfDatei)) {}

TQtDrucksystem::~TQtDrucksystem() = default;

std::vector<std::string> TQtDrucksystem::Namen() const
{
    if (m_namenFest)
        return m_namen;
    if (!m_pdfDatei.empty())
        return {PfadText(m_pdfDatei)}; // a name for messages, in their code page
    DruckerstuetzeLaden();
    std::vector<std::string> namen;
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        namen.push_back(QStringZuAnsi(name));
    return namen;
}

void TQtDrucksystem::Waehlen(int Index)
{
    DruckerstuetzeLaden();
    const std::vector<std::string> namen = Namen();
    if (Index < 0 || std::size_t(Index) >= namen.size())
        throw EDruckFehler("Kein Drucker mit dem Index " + std::to_string(Index));
    m_name = namen[Index];
    if (!m_pdfDatei.empty()) {
        // A PDF writer of its own: a QPrinter asks the printing system for its default
        // printer, and the archive must not hang when CUPS does.
        m_pdf = std::make_unique<QPdfWriter>(PfadZuQString(m_pdfDatei));
        m_pdf->setResolution(PdfDpi);
        m_pdf->setPageSize(QPageSize(QPageSize::A4));
        m_pdf->setPageOrientation(QPageLayout::Portrait);
        m_pdf->setPageMargins(QMarginsF(0, 0, 0, 0));
        m_seiten = 1;
        return;
    } else {
        // Qt falls back to the default printer for an unknown name; a page must never go to
        // a printer the station did not choose.
        const QPrinterInfo info = QPrinterInfo::printerInfo(AnsiZuQString(m_name));
        if (info.isNull())
            throw EDruckFehler("Drucker \"" + m_name + "\" nicht gefunden");
        m_drucker = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    m_drucker->setPageSize(QPageSize(QPageSize::A4));
    m_drucker->setPageOrientation(QPageLayout::Portrait);
    m_seiten = 1;
}

void TQtDrucksystem::SetzeKopien(int Kopien)
{
    if (m_pdf) {
        m_seiten = Kopien; // a file makes no copies itself
        return;
    }
    QPrinter& drucker = Aktiv();
    if (drucker.supportsMultipleCopies()) {
        drucker.setCopyCount(Kopien);
        // A page of two sheets comes out as whole copies, each sheet 1 then sheet 2.
        drucker.setCollateCopies(true);
        m_seiten = 1;
    } else {
        drucker.setCopyCount(1);
        m_seiten = Kopien;
    }
}

void TQtDrucksystem::SetzeTitel(const std::string& Titel)
{
    if (m_pdf)
        m_pdf->setTitle(AnsiZuQString(Titel));
    else
        Aktiv().setDocName(AnsiZuQString(Titel));
}

QPagedPaintDevice& TQtDrucksystem::Geraet() const
{
    if (m_pdf)
        return *m_pdf;
    return Aktiv();
}

QPainter& TQtDrucksystem::Beginnen()
{
    if (!m_maler.begin(&Geraet()))
        throw EDruckFehler("Der Drucker \"" + m_name + "\" nimmt den Auftrag nicht an");
    return m_maler;
}

void TQtDrucksystem::NaechsteSeite()
{
    if (!Geraet().newPage())
        throw EDruckFehler("Keine weitere Seite auf \"" + m_name + "\"");
}

void TQtDrucksystem::Beenden()
{
    if (m_pdf) {
        const bool beendet = m_maler.end();
        m_pdf.reset();
        if (!beendet)
            throw EDruckFehler(u8"Der Auftrag für \""_ansi + m_name + "\" ist gescheitert");
        return;
    }
    const bool beendet = m_maler.end();
    const bool fehler = Aktiv().printerState() == QPrinter::Error;
    m_drucker.reset();
    if (!beendet || fehler)
        throw EDruckFehler(u8"Der Auftrag für \""_ansi + m_name + "\" ist gescheitert");
    if (m_pdfDatei.empty())
        if (const std::string cups = CupsFehler(); !cups.empty())
            throw EDruckFehler("CUPS hat den Auftrag abgelehnt: " + cups);
}

void TQtDrucksystem::Abbrechen()
{
    if (m_pdf) {
        if (m_maler.isActive())
            m_maler.end();
        m_pdf.reset();
        std::error_code fehler;
        std::filesystem::remove(m_pdfDatei, fehler); // nothing half written stays
        return;
    }
    if (m_drucker && m_maler.isActive()) {
        m_drucker->abort();
        m_maler.end();
    }
    m_drucker.reset();
}

QPrinter& TQtDrucksystem::Aktiv() const
{
    if (!m_drucker)
        throw EDruckFehler(u8"Kein Drucker gewählt"_ansi);
    return *m_drucker;
}

int TQtDrucksystem::DpiX() const
{
    return Geraet().logicalDpiX();
}

int TQtDrucksystem::DpiY() const
{
    return Geraet().logicalDpiY();
}

int TQtDrucksystem::OffsetX() const
{
    if (m_pdf)
        return 0;
    const QPrinter& d = Aktiv();
    const QPageLayout seite = d.pageLayout();
    return seite.paintRectPixels(d.resolution()).left() -
           seite.fullRectPixels(d.resolution()).left();
}

int TQtDrucksystem::OffsetY() const
{
    if (m_pdf)
        return 0;
    const QPrinter& d = Aktiv();
    const QPageLayout seite = d.pageLayout();
    return seite.paintRectPixels(d.resolution()).top() - seite.fullRectPixels(d.resolution()).top();
}

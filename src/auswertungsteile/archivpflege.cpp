/*
 * Runs the archive's clean-up passes from a timer: Laufen starts a pass on its own thread, and the
 * pass posts its error text, empty on success, to Ergebnis through the event loop. m_lauf and
 * m_gemeldet are touched on the UI thread only, so they need no lock.
 */
#include "archivpflege.h"

#include "common/fehler.h"
#include "common/melder.h"
#include "common/zeit.h"
#include "settings/teinstellungen.h"

std::unique_ptr<TArchivPflege> TArchivPflege::Fuer(const TEinstellungen& E, TMelder& Melder)
{
    // A negative setting becomes 0 before the cast, which would otherwise turn it into a huge
    // bound; 100 MB give 104857600 bytes.
    const TArchivGrenzen grenzen{E.ArchivTage > 0 ? E.ArchivTage : 0,
                                 E.ArchivMB > 0 ? std::uint64_t(E.ArchivMB) << 20 : 0};
    if (!E.Archiv || grenzen.Aus())
        return nullptr;
    return std::make_unique<TArchivPflege>(E.ArchivVerzeichnis, grenzen, Melder);
}

TArchivPflege::TArchivPflege(std::filesystem::path Verzeichnis, TArchivGrenzen Grenzen,
                             TMelder& Melder, std::chrono::milliseconds Erster)
    : m_verzeichnis(std::move(Verzeichnis)), m_grenzen(Grenzen), m_melder(Melder)
{
    m_takt.setSingleShot(true);
    QObject::connect(&m_takt, &QTimer::timeout, &m_takt, [this] { Laufen(); });
    m_takt.start(Erster);
}

TArchivPflege::~TArchivPflege()
{
    // The pass reaches the members through this, so it must end before they go.
    if (m_lauf.valid())
        m_lauf.wait();
}

void TArchivPflege::Laufen()
{
    m_takt.start(Abstand);
    // Checked before the assignment below, since replacing an unfinished std::async future would
    // block the UI thread until that pass ended.
    if (m_lauf.valid() && m_lauf.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return; // the last pass still runs (a very large archive)
    m_lauf = std::async(std::launch::async, [this, jetzt = Jetzt()] {
        std::string fehler;
        try {
            ArchivBegrenzen(m_verzeichnis, m_grenzen, jetzt);
        } catch (const std::exception& E) {
            fehler = FehlerText(E);
        }
        // Back on the UI thread; dropped with the timer when this object goes first.
        QMetaObject::invokeMethod(
            &m_takt, [this, fehler] { Ergebnis(fehler); }, Qt::QueuedConnection);
    });
}

void TArchivPflege::Ergebnis(const std::string& Fehler)
{
    if (Fehler.empty()) {
        m_gemeldet = false;
        return;
    }
    if (!m_gemeldet)
        m_melder.Melden(Fehler);
    m_gemeldet = true;
}

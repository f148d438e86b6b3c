#pragma once
// The archive kept within its bounds (keys ArchivTage and ArchivMB): soon after the start and
// then every hour, on a thread of its own, so that deleting old alarms never holds a new one.
// A failure is reported once, until a pass goes through again.

#include "auswertungsteile/tarchiv.h"

#include <QTimer>
#include <filesystem>
#include <future>
#include <memory>

class TEinstellungen;
class TMelder;

class TArchivPflege {
public:
    static constexpr std::chrono::minutes Abstand{60};
    static constexpr std::chrono::seconds ErsterLauf{30};

    // None while the archive is off or has no bound.
    static std::unique_ptr<TArchivPflege> Fuer(const TEinstellungen& Einstellungen,
                                               TMelder& Melder);

    // Lives on the UI thread, where Melder is reported to.
    TArchivPflege(std::filesystem::path Verzeichnis, TArchivGrenzen Grenzen, TMelder& Melder,
                  std::chrono::milliseconds Erster = ErsterLauf);
    // Waits for a pass that is running.
    ~TArchivPflege();
    TArchivPflege(const TArchivPflege&) = delete;
    TArchivPflege& operator=(const TArchivPflege&) = delete;

private:
    void Laufen();
    void Ergebnis(const std::string& Fehler);

    const std::filesystem::path m_verzeichnis;
    const TArchivGrenzen m_grenzen;
    TMelder& m_melder;
    QTimer m_takt;
    std::future<void> m_lauf;
    bool m_gemeldet = false;
};

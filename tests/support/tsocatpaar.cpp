/*
 * Starts socat to join two ptys, waits for both links to appear, and holds the Leitstelle end open
 * until destruction. A step that fails leaves its reason in m_mangel instead of throwing, so ask
 * Mangel() before using the paths.
 */
#include "tsocatpaar.h"

#include "testhilfe.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

TSocatPaar::TSocatPaar(const std::string& Verzeichnis)
    : m_leitstelle(Verzeichnis + "leitstelle"), m_programm(Verzeichnis + "programm")
{
    m_socat = std::make_unique<TKind>(std::vector<std::string>{
        "socat", "pty,raw,echo=0,link=" + m_leitstelle, "pty,raw,echo=0,link=" + m_programm});
    if (m_socat->Startfehler() != 0) {
        m_mangel = "socat startet nicht (apt-get install socat)";
        return;
    }
    const bool angelegt = WarteBis(
        [&] {
            // The death of socat ends the wait early too, hence the second check of Laeuft()
            // below.
            return !m_socat->Laeuft() ||
                   (std::filesystem::exists(m_leitstelle) && std::filesystem::exists(m_programm));
        },
        std::chrono::seconds(10));
    if (!angelegt || !m_socat->Laeuft()) {
        m_mangel = "socat hat die Leitung nicht angelegt";
        return;
    }
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    m_gehalten = ::open(m_leitstelle.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_gehalten < 0)
        m_mangel = "Das Ende der Leitstelle lässt sich nicht öffnen: " + m_leitstelle;
}

TSocatPaar::~TSocatPaar()
{
    if (m_gehalten >= 0)
        ::close(m_gehalten);
    m_socat->Beenden();
}

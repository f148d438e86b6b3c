#include "kartenschreiber.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Niceness of the writing thread: the page is drawn and printed first.
constexpr int SchreiberNice = 10;

struct TSchreiber {
    std::mutex Sperre;
    std::condition_variable Neu;
    std::condition_variable Leer;
    // The job being written stays at the front until it is done, so that its entries are
    // served from memory until the file has them.
    std::deque<std::shared_ptr<const TSpeicherAuftrag>> Auftraege;
    std::vector<std::exception_ptr> Meldungen;
    bool Laeuft = false;
    bool Offen = false;      // the thread holds the file open
    bool Schliessen = false; // asked to close it once the queue is empty
};

// The file stays open between jobs, so that a fetch reading it never meets it being opened
// or closed; after a while without jobs it is closed.
constexpr std::chrono::seconds Leerlauf{5};

// Never destroyed, and its thread never joined: at the end of the program a job being
// written is left to SQLite's journal, which undoes it.
TSchreiber& Schreiber()
{
    static TSchreiber* schreiber = new TSchreiber;
    return *schreiber;
}

// The open cache of the writing thread; opened again for another file, another bound, or a
// file that was moved aside and made anew meanwhile.
class TOffenerSpeicher {
public:
    TKartenspeicher* Fuer(const TSpeicherAuftrag& Auftrag)
    {
        struct stat stand {};
        const bool da = stat(Auftrag.Datei.c_str(), &stand) == 0;
        if (m_speicher && (m_datei != Auftrag.Datei || m_maxBytes != Auftrag.MaxBytes || !da ||
                           stand.st_ino != m_inode || stand.st_dev != m_geraet))
            m_speicher.reset();
        if (!m_speicher) {
            m_speicher =
                std::make_unique<TKartenspeicher>(Auftrag.Datei, Auftrag.MaxBytes, Meldungen,
                                                  TSpeicherZugang::Schreiben, SchreibWarteMs);
            m_datei = Auftrag.Datei;
            m_maxBytes = Auftrag.MaxBytes;
            if (stat(Auftrag.Datei.c_str(), &stand) == 0) {
                m_inode = stand.st_ino;
                m_geraet = stand.st_dev;
            }
        }
        if (!m_speicher->Offen()) {
            m_speicher.reset();
            return nullptr;
        }
        return m_speicher.get();
    }
    void Schliessen() { m_speicher.reset(); }
    bool Offen() const { return m_speicher != nullptr; }
    // Filled by the cache; taken after each job.
    std::vector<std::exception_ptr> Meldungen;

private:
    std::unique_ptr<TKartenspeicher> m_speicher;
    std::filesystem::path m_datei;
    std::int64_t m_maxBytes = 0;
    ino_t m_inode = 0;
    dev_t m_geraet = 0;
};

void Schreiben(const TSpeicherAuftrag& Auftrag, TOffenerSpeicher& Offen)
{
    TKartenspeicher* speicher = Offen.Fuer(Auftrag);
    if (!speicher)
        return;
    speicher->Jetzt = Auftrag.Zeit;
    speicher->Benutzt(Auftrag.Benutzt);
    for (const auto& [anfrage, punkt] : Auftrag.Suchen)
        speicher->SucheSpeichern(anfrage, punkt);
    speicher->KachelnSpeichern(Auftrag.Kacheln);
}

void Laufen()
{
    setpriority(PRIO_PROCESS, pid_t(gettid()), SchreiberNice);
    TSchreiber& s = Schreiber();
    TOffenerSpeicher offen;
    std::unique_lock sperre(s.Sperre);
    for (;;) {
        const bool arbeit = s.Neu.wait_for(
            sperre, Leerlauf, [&] { return !s.Auftraege.empty() || (s.Schliessen && s.Offen); });
        if (s.Auftraege.empty()) {
            // Idle, or asked to close: the file is let go.
            sperre.unlock();
            offen.Schliessen();
            sperre.lock();
            s.Offen = false;
            s.Schliessen = false;
            s.Leer.notify_all();
            if (!arbeit)
                s.Neu.wait(sperre, [&] { return !s.Auftraege.empty(); });
            continue;
        }
        const auto auftrag = s.Auftraege.front();
        s.Offen = true;
        sperre.unlock();
        try {
            Schreiben(*auftrag, offen);
        } catch (...) {
            offen.Meldungen.push_back(std::current_exception());
        }
        sperre.lock();
        s.Offen = offen.Offen();
        s.Meldungen.insert(s.Meldungen.end(), offen.Meldungen.begin(), offen.Meldungen.end());
        offen.Meldungen.clear();
        s.Auftraege.pop_front();
        if (s.Auftraege.empty())
            s.Leer.notify_all();
    }
}

// At the program's end what is queued still gets a moment to be written; a stop is not
// held for longer.
void AmEnde()
{
    static constexpr std::chrono::milliseconds Frist{1000};
    KartenspeicherAbwarten(Frist);
}

} // namespace

void SpeicherAuftragGeben(TSpeicherAuftrag Auftrag)
{
    if (Auftrag.Benutzt.empty() && Auftrag.Kacheln.empty() && Auftrag.Suchen.empty())
        return;
    TSchreiber& s = Schreiber();
    std::lock_guard sperre(s.Sperre);
    s.Auftraege.push_back(std::make_shared<const TSpeicherAuftrag>(std::move(Auftrag)));
    if (!s.Laeuft) {
        std::thread(Laufen).detach();
        s.Laeuft = true;
        std::atexit(AmEnde);
    }
    s.Neu.notify_one();
}

std::optional<std::string> AusstehendeKachel(const std::filesystem::path& Datei,
                                             const TKachel& Kachel)
{
    TSchreiber& s = Schreiber();
    std::lock_guard sperre(s.Sperre);
    for (auto it = s.Auftraege.rbegin(); it != s.Auftraege.rend(); ++it) {
        if ((*it)->Datei != Datei)
            continue;
        for (const auto& [kachel, daten] : (*it)->Kacheln)
            if (kachel == Kachel)
                return daten;
    }
    return std::nullopt;
}

std::optional<std::optional<TOrtsPunkt>> AusstehendeSuche(const std::filesystem::path& Datei,
                                                          const std::string& Anfrage)
{
    TSchreiber& s = Schreiber();
    std::lock_guard sperre(s.Sperre);
    for (auto it = s.Auftraege.rbegin(); it != s.Auftraege.rend(); ++it) {
        if ((*it)->Datei != Datei)
            continue;
        for (const auto& [anfrage, punkt] : (*it)->Suchen)
            if (anfrage == Anfrage)
                return punkt;
    }
    return std::nullopt;
}

bool KartenspeicherAbwarten(std::chrono::milliseconds Frist)
{
    TSchreiber& s = Schreiber();
    std::unique_lock sperre(s.Sperre);
    s.Schliessen = true;
    s.Neu.notify_one();
    return s.Leer.wait_for(sperre, Frist, [&] { return s.Auftraege.empty() && !s.Offen; });
}

std::vector<std::exception_ptr> SchreiberMeldungen()
{
    TSchreiber& s = Schreiber();
    std::lock_guard sperre(s.Sperre);
    return std::exchange(s.Meldungen, {});
}

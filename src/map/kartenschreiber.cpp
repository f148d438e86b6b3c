#include "kartenschreiber.h"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <sys/resource.h>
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
};

// Never destroyed, and its thread never joined: at the end of the program a job being
// written is left to SQLite's journal, which undoes it.
TSchreiber& Schreiber()
{
    static TSchreiber* schreiber = new TSchreiber;
    return *schreiber;
}

void Schreiben(const TSpeicherAuftrag& Auftrag, std::vector<std::exception_ptr>& Meldungen)
{
    TKartenspeicher speicher(Auftrag.Datei, Auftrag.MaxBytes, Meldungen, TSpeicherZugang::Schreiben,
                             SchreibWarteMs);
    if (!speicher.Offen())
        return;
    speicher.Jetzt = Auftrag.Zeit;
    speicher.Benutzt(Auftrag.Benutzt);
    for (const auto& [anfrage, punkt] : Auftrag.Suchen)
        speicher.SucheSpeichern(anfrage, punkt);
    speicher.KachelnSpeichern(Auftrag.Kacheln);
}

void Laufen()
{
    setpriority(PRIO_PROCESS, pid_t(gettid()), SchreiberNice);
    TSchreiber& s = Schreiber();
    std::unique_lock sperre(s.Sperre);
    for (;;) {
        s.Neu.wait(sperre, [&] { return !s.Auftraege.empty(); });
        const auto auftrag = s.Auftraege.front();
        sperre.unlock();
        std::vector<std::exception_ptr> meldungen;
        try {
            Schreiben(*auftrag, meldungen);
        } catch (...) {
            meldungen.push_back(std::current_exception());
        }
        sperre.lock();
        s.Meldungen.insert(s.Meldungen.end(), meldungen.begin(), meldungen.end());
        s.Auftraege.pop_front();
        if (s.Auftraege.empty())
            s.Leer.notify_all();
    }
}

// At the program's end what is queued still gets a moment to be written.
void AmEnde()
{
    static constexpr std::chrono::milliseconds Frist{3000};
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
    return s.Leer.wait_for(sperre, Frist, [&] { return s.Auftraege.empty(); });
}

std::vector<std::exception_ptr> SchreiberMeldungen()
{
    TSchreiber& s = Schreiber();
    std::lock_guard sperre(s.Sperre);
    return std::exchange(s.Meldungen, {});
}

#include "tjournal.h"

#include "common/datei.h"
#include "common/text.h"
#include "journalformat.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr mode_t JournalModus = 0600; // telegrams name people and addresses

struct TEintrag {
    std::string Inhalt; // a record without its checksum; empty: only rewrite the file
    std::function<void(std::exception_ptr)> Durable;
};

std::string Name(const fs::path& Datei)
{
    return "\"" + PfadText(Datei) + "\"";
}

} // namespace

// What the caller's threads and the writer thread share; the writer holds it too, so it may
// finish after the journal has gone.
struct TJournal::TZustand {
    fs::path Datei;
    TBericht Bericht;
    std::size_t Grenze = 0;

    std::mutex Sperre; // guards the fields up to the writer's own
    std::condition_variable Arbeit, Fertig;
    std::deque<TEintrag> Schlange;
    bool Gelesen = false;
    std::uint64_t NaechsteId = 1;
    std::uint64_t Gegeben = 0, Versucht = 0, Gesichert = 0; // records by their running number
    bool Ende = false, Beendet = false;

    // The writer's own.
    journal::TStand Stand;
    TDeskriptor Anhang;
    std::size_t Groesse = 0;  // of the file as written
    std::size_t Schwelle = 0; // the size at which it is rewritten
    bool NeuSchreiben = true; // the file is to be replaced before anything is appended
    bool Gestoert = false;    // the last write failed and was reported

    void Schreiber();
    std::error_code Verarbeiten(const std::deque<TEintrag>& Stapel) noexcept;
    std::error_code Schreiben(const std::string& Daten);
    std::error_code Ersetzen();
    void Melden(const std::error_code& Fehler);
    std::vector<TJournalAlarm> Lesen(TMelder& Melder);
    void Rufen(const std::function<void()>& Aufruf) noexcept;
    // Held while a report or a Durable runs; recursive, as one may give a record itself.
    std::recursive_mutex Rufe;
    bool Verlassen = false; // the journal has gone: no more calls
};

TJournal::TJournal(fs::path Datei, TBericht Bericht, std::size_t GrenzeBytes)
    : m_zustand(std::make_shared<TZustand>())
{
    m_zustand->Datei = std::move(Datei);
    m_zustand->Bericht = std::move(Bericht);
    m_zustand->Grenze = GrenzeBytes;
    std::thread([z = m_zustand] { z->Schreiber(); }).detach();
}

TJournal::~TJournal()
{
    TZustand& z = *m_zustand;
    {
        std::unique_lock sperre(z.Sperre);
        z.Ende = true;
        z.Arbeit.notify_one();
        z.Fertig.wait_for(sperre, AbschlussGrenze, [&] { return z.Beendet; });
    }
    // A writer still held by the disk goes on alone, but calls its owner's functions no more.
    std::lock_guard rufe(z.Rufe);
    z.Verlassen = true;
}

const fs::path& TJournal::Datei() const
{
    return m_zustand->Datei;
}

// ---- reading at start-up ----------------------------------------------------------------

std::vector<TJournalAlarm> TJournal::TZustand::Lesen(TMelder& Melder)
{
    Gelesen = true;
    std::error_code fehler;
    const std::string inhalt = DateiLesen(Datei, fehler);
    journal::TInhalt gelesen;
    if (fehler && fehler.value() != ENOENT)
        gelesen.Art = journal::TInhalt::KeinJournal;
    else if (!fehler)
        gelesen = journal::Zerlegen(inhalt);
    if (gelesen.Art == journal::TInhalt::AndereVersion ||
        gelesen.Art == journal::TInhalt::KeinJournal) {
        // Kept for whoever wants to look at it; the station goes on with a new journal.
        fs::path alt = Datei;
        alt += ".alt";
        const std::string wohin =
            ::rename(Datei.c_str(), alt.c_str()) == 0
                ? " Es wurde nach " + Name(alt) + " verschoben und ein neues begonnen."
                : " Es wird durch ein neues ersetzt.";
        if (fehler)
            Melder.Melden("Das Alarmjournal " + Name(Datei) + " kann nicht gelesen werden: " +
                          SystemGrund(fehler.value()) + "." + wohin);
        else if (gelesen.Art == journal::TInhalt::AndereVersion)
            Melder.Melden("Das Alarmjournal " + Name(Datei) +
                          " stammt von einer anderen Programmversion (Format " +
                          gelesen.GefundeneVersion + ") und wird nicht gelesen." + wohin);
        else
            Melder.Melden("Die Datei " + Name(Datei) + " ist kein Alarmjournal." + wohin);
        gelesen.Stand = {};
    }
    if (gelesen.Beschaedigt > 0)
        Melder.Melden("Das Alarmjournal " + Name(Datei) + " hat " +
                      std::to_string(gelesen.Beschaedigt) +
                      u8" beschädigte Zeilen; sie wurden übergangen."_ansi);
    if (gelesen.Abgerissen)
        Melder.Melden("Der letzte Eintrag im Alarmjournal " + Name(Datei) +
                      u8" ist unvollständig (das Programm endete beim Schreiben) und wurde "
                      u8"verworfen."_ansi);
    Stand = std::move(gelesen.Stand);
    NaechsteId = Stand.NaechsteId;
    // The file is begun anew from what was read: without a torn end a later line could
    // be glued to, and without the alarms that are done.
    NeuSchreiben = true;
    Schlange.push_back({});
    ++Gegeben;
    Arbeit.notify_one();
    std::vector<TJournalAlarm> offen;
    for (const auto& [id, a] : Stand.Offen)
        offen.push_back(a);
    return offen;
}

// Reports and Durables: never after the journal has gone (its end waits for one that runs),
// and one that raises ends neither the writer thread nor a caller's record.
void TJournal::TZustand::Rufen(const std::function<void()>& Aufruf) noexcept
{
    std::lock_guard rufe(Rufe);
    if (Verlassen)
        return;
    try {
        Aufruf();
    } catch (const std::exception& E) {
        try {
            if (Bericht)
                Bericht("Alarmjournal: " + FehlerText(E));
        } catch (...) {
        }
    } catch (...) {
    }
}

std::vector<TJournalAlarm> TJournal::Lesen(TMelder& Melder)
{
    TZustand& z = *m_zustand;
    std::lock_guard sperre(z.Sperre);
    if (z.Gelesen)
        return {};
    return z.Lesen(Melder);
}

// ---- records ------------------------------------------------------------------------------

// A record given before Lesen reads the file first, so ids go on from it; its reports go to
// the writer's report, outside the lock.
void TJournal::GelesenSein()
{
    TZustand& z = *m_zustand;
    TMeldungsPuffer meldungen;
    {
        std::lock_guard sperre(z.Sperre);
        if (z.Gelesen)
            return;
        z.Lesen(meldungen);
    }
    for (const std::string& text : meldungen.Texte)
        z.Rufen([&] {
            if (z.Bericht)
                z.Bericht(text);
        });
}

void TJournal::Geben(std::string Inhalt, std::function<void(std::exception_ptr)> Durable)
{
    GelesenSein();
    TZustand& z = *m_zustand;
    std::lock_guard sperre(z.Sperre);
    z.Schlange.push_back({std::move(Inhalt), std::move(Durable)});
    ++z.Gegeben;
    z.Arbeit.notify_one();
}

std::uint64_t TJournal::Annehmen(const TJournalAlarm& Alarm,
                                 std::function<void(std::exception_ptr)> Durable)
{
    GelesenSein();
    TZustand& z = *m_zustand;
    std::lock_guard sperre(z.Sperre);
    TJournalAlarm a = Alarm;
    a.Id = z.NaechsteId++;
    z.Schlange.push_back({journal::Alarm(a), std::move(Durable)});
    ++z.Gegeben;
    z.Arbeit.notify_one();
    return a.Id;
}

void TJournal::BefehlGesendet(std::uint64_t Id)
{
    Geben(journal::Befehl(Id));
}

void TJournal::JobBegonnen(std::uint64_t Id, int Nummer, const std::string& Queue, time_point Wann)
{
    Geben(journal::JobBegonnen(Id, Nummer, Queue, Wann));
}

void TJournal::JobUebergeben(std::uint64_t Id, int Nummer)
{
    Geben(journal::JobUebergeben(Id, Nummer));
}

void TJournal::JobAufgegeben(std::uint64_t Id, int Nummer)
{
    Geben(journal::JobAufgegeben(Id, Nummer));
}

void TJournal::Archiviert(std::uint64_t Id)
{
    Geben(journal::Archiviert(Id));
}

void TJournal::Erledigt(std::uint64_t Id)
{
    Geben(journal::Erledigt(Id));
}

bool TJournal::Abwarten(std::chrono::milliseconds Grenze)
{
    TZustand& z = *m_zustand;
    std::unique_lock sperre(z.Sperre);
    const std::uint64_t ziel = z.Gegeben;
    z.Fertig.wait_for(sperre, Grenze, [&] { return z.Versucht >= ziel; });
    return z.Gesichert >= ziel;
}

// ---- the writer thread --------------------------------------------------------------------

void TJournal::TZustand::Schreiber()
{
    std::unique_lock sperre(Sperre);
    for (;;) {
        Arbeit.wait(sperre, [&] { return Ende || !Schlange.empty(); });
        if (Schlange.empty())
            break;
        std::deque<TEintrag> stapel = std::move(Schlange);
        Schlange.clear();
        const std::uint64_t bis = Gegeben;
        sperre.unlock();

        const std::error_code fehler = Verarbeiten(stapel);
        Melden(fehler);
        std::exception_ptr grund;
        if (fehler)
            Rufen([&] {
                grund =
                    std::make_exception_ptr(DateiEAFehler(Datei, "geschrieben", fehler.value()));
            });
        for (const TEintrag& e : stapel)
            if (e.Durable)
                Rufen([&] { e.Durable(grund); });

        sperre.lock();
        Versucht = bis;
        if (!fehler)
            Gesichert = bis;
        Fertig.notify_all();
    }
    Beendet = true;
    Fertig.notify_all();
}

// One write and one fsync for every record that came meanwhile.
std::error_code TJournal::TZustand::Verarbeiten(const std::deque<TEintrag>& Stapel) noexcept
{
    try {
        std::string daten;
        for (const TEintrag& e : Stapel)
            if (!e.Inhalt.empty()) {
                Stand.Anwenden(e.Inhalt);
                daten += journal::Zeile(e.Inhalt);
            }
        std::error_code fehler = NeuSchreiben ? Ersetzen() : Schreiben(daten);
        if (!fehler && Groesse > Schwelle)
            Ersetzen(); // what was appended is on disk already: a failure here loses nothing
        return fehler;
    } catch (const std::bad_alloc&) {
        NeuSchreiben = true;
        return {ENOMEM, std::system_category()};
    }
}

std::error_code TJournal::TZustand::Schreiben(const std::string& Daten)
{
    std::error_code fehler = Anhang.Schreiben(Daten);
    if (!fehler && ::fdatasync(Anhang.Fd()) != 0)
        fehler = {errno, std::system_category()};
    if (fehler) {
        // A line half written would glue itself to the next; the whole file is written anew
        // with the next record, the records of this one included.
        (void)!::ftruncate(Anhang.Fd(), off_t(Groesse));
        NeuSchreiben = true;
        return fehler;
    }
    Groesse += Daten.size();
    return {};
}

// The file replaced by one that holds the open alarms only, then opened for appending.
std::error_code TJournal::TZustand::Ersetzen()
{
    Anhang.Schliessen();
    std::error_code fehler;
    if (!Vorhanden(Datei)) // made first, so the replacement keeps the journal's mode
        DateiOeffnen(Datei, O_WRONLY | O_CREAT, fehler, JournalModus);
    const std::string inhalt = Stand.AlsDatei();
    if (!fehler)
        DateiErsetzen(Datei, inhalt, fehler);
    if (!fehler)
        Anhang = DateiOeffnen(Datei, O_WRONLY | O_APPEND, fehler);
    if (fehler) {
        NeuSchreiben = true; // tried again with the next record
        return fehler;
    }
    Groesse = inhalt.size();
    // A journal of many open alarms is not rewritten at every record.
    Schwelle = std::max(Grenze, 2 * Groesse);
    NeuSchreiben = false;
    return {};
}

// Once when writing fails, once when it works again: a full disk must not fill the log.
void TJournal::TZustand::Melden(const std::error_code& Fehler)
{
    if (bool(Fehler) == Gestoert || !Bericht)
        return;
    Gestoert = bool(Fehler);
    Rufen([&] {
        if (Fehler)
            Bericht(
                "Das Alarmjournal " + Name(Datei) +
                " kann nicht geschrieben werden: " + SystemGrund(Fehler.value()) +
                u8". Angenommene Alarme überstehen bis dahin keinen Neustart des Programms."_ansi);
        else
            Bericht("Das Alarmjournal " + Name(Datei) + " wird wieder geschrieben.");
    });
}

#pragma once
// Turns dispatch records into their effects: the output command, the alarm page printed on
// every printer and shown, the log line and the history. The evaluation is a pipeline: a full
// dispatch's keyword is looked up and its command sent the moment the record is queued, and
// its map fetch starts then, side by side with those of the records before it; then, one
// record after another in the order they came, the page is built once its map is there, the
// printers and the screen page run side by side, then the archive, the log line, the history
// and the alarm's consumers. Each stage hands on by a posted continuation and has a bound, so
// the user-interface thread never waits: keys, menus and the line are handled at once during
// a storm too. Owned and used by the user-interface thread.

#include "alarm/talarmnabe.h"
#include "auswertungsteile/tjournal.h"
#include "auswertungsteile/tseitenbau.h"
#include "common/melder.h"
#include "druckausgabe.h"
#include "intake/tdepesche.h"
#include "log/tfehlerlog.h"
#include "nebenher.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"
#include "ttabellen.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <set>

class QWidget;
class TDrucksystem;
class TWartenForm;

class TAuswertung {
public:
    using TSeiteZeigen = std::function<void(const QImage&)>;
    using TUhr = std::chrono::steady_clock;

    // Map fetches running at once at most: a burst of dispatches a few tenths of a second
    // apart keeps them all under way with a slow map service.
    static constexpr int KartenZugleich = 8;
    // Threads for the screen pages; each piece runs to its end without waiting for another,
    // so any count of at least one finishes everything. The archive, which may wait for the
    // disk, runs on a thread of its own.
    static constexpr int AusgabeFaeden = 2;
    static_assert(KartenZugleich >= 1 && AusgabeFaeden >= 1);
    // The archive's file may take this long; the evaluation goes on without it after that.
    static constexpr std::chrono::milliseconds ArchivGrenze{5000};
    // A stage that overruns its bound by this much means a lost continuation: the watchdog's
    // beat stops (Haengt), and systemd's restart and the journal recover the alarms.
    static constexpr std::chrono::seconds Spielraum{60};
    // How long a stop waits for the maps still coming, and for the queue in all before it
    // gives up and leaves the rest to the next start; the service unit's TimeoutStopSec
    // leaves room beyond it.
    static constexpr std::chrono::seconds StoppKartenGrenze{10};
    static constexpr std::chrono::seconds StoppGrenze{30};
    static_assert(StoppKartenGrenze < StoppGrenze);
    // Added to the title of a page printed again after a crash or a stop: the crew sees it
    // on paper, and its job name tells it apart in CUPS.
    static constexpr const char* NachNeustartTitel = " (nach Neustart)";

    // The parts it uses, not owned; they outlive it. The tables may be missing or be
    // replaced meanwhile (when they are read again), so they are looked at when a record is
    // queued, and the record keeps them.
    struct TTeile {
        const TEinstellungen& Einstellungen;
        TFehlerLog& FehlerLog;
        TLeitungen& Leitungen; // its output line takes the commands
        const TTabellen& Tabellen;
        THistorie& Historie;
        TAlarmNabe& Alarme;
    };

    // Nothing is owned; Fenster is the owner of the wait window. Faeden is the count of the
    // output's threads, at least one.
    TAuswertung(TTeile Teile, TMelder& Melder, TDrucksystem& Drucksystem, TSeiteZeigen SeiteZeigen,
                QWidget* Fenster, int Faeden = AusgabeFaeden);
    // Ends the map fetches still running; pages still waiting for a printer stay undone.
    ~TAuswertung();
    TAuswertung(const TAuswertung&) = delete;
    TAuswertung& operator=(const TAuswertung&) = delete;

    // Where a record came from: a telegram of the serial line goes before the records from
    // the message broker that wait for their evaluation, so that no flood there holds it.
    enum class TQuelle { Leitung, Broker };
    // A record for its first evaluation; the history owns it afterwards.
    void Einreihen(std::unique_ptr<TDepesche> Depesche, TQuelle Quelle = TQuelle::Leitung);
    // A repetition of the latest dispatch at this moment: the last one still waiting for its
    // first evaluation, else the history's. Its command leaves now.
    void ErneutEinreihen();

    bool Laeuft() const { return !m_warteschlange.empty(); }
    bool Wartet() const { return m_warteschlange.size() > 1; }
    // True when a stage has overrun its bound by Spielraum.
    bool Haengt() const;
    // Pages that wait for a printer to take them.
    std::size_t Nachdrucke() const;
    // Whether a print job is stuck in the printing system past its bound.
    bool DruckHaengt() const { return m_druck && m_druck->Haengende() > 0; }

    // Opens the journal of accepted alarms and queues again every alarm a crash or a stop
    // left unprinted, if younger than JournalMinuten; older ones are reported and dropped.
    // Called once at start-up, before the lines are opened.
    void Wiederaufnehmen();

    // The program is being stopped: the queue runs on with its maps for StoppKartenGrenze,
    // then without the maps still missing; after StoppGrenze StoppAufgegeben is called
    // although records may remain (the journal keeps them).
    void Anhalten();
    bool Aufgegeben() const { return m_aufgegeben; }

    // Whether the printing system holds a job already for the hand-over of Job that began
    // before the last end (so that it is not printed twice); none: every such job prints.
    std::function<bool(const TJournalAlarm& Alarm, const TJournalAlarm::TJob& Job)> SchonBeiCups;

    // Called with the record at the start of every evaluation, before anything else (the
    // screen is woken, the window says which dispatch comes).
    std::function<void(const TDepesche&)> Beginn;
    // Called when the queue has run empty.
    std::function<void()> LeerGelaufen;
    // Called when a stop gave up with records left, after StoppGrenze.
    std::function<void()> StoppAufgegeben;

private:
    // A map fetch under way on the pool; Antwort is the worker's until Angekommen.
    struct TKarte {
        TKartenAntwort Antwort;
        bool Angekommen = false; // set on this thread by the fetch's continuation
    };
    // What the printers, the screen and the archive of the running evaluation bring.
    struct TAusgabe {
        std::unique_ptr<TDruck> Bild, Archiv;
        TMeldungsPuffer DruckMeldungen, BildMeldungen, ArchivMeldungen;
        std::string ArchivName;
        bool BildFertig = false, DruckFertig = false, ArchivFertig = false;
        bool ArchivBegonnen = false;
    };
    enum class TStufe { Neu, Karte, Ausgabe, Archiv };
    // A record between its queueing and the end of its evaluation.
    struct TAuftrag {
        // A first evaluation's record (the history's at the end), or a repetition's copy.
        std::unique_ptr<TDepesche> D;
        bool Erneut = false;
        // The tables as they stood when the record was queued; Stichwort is a row of the first.
        std::shared_ptr<const TStichwortInfo> StichwortInfo;
        std::shared_ptr<const TOrtInfo> OrtInfo;
        const TStichwortElement* Stichwort = nullptr;
        // The reports of the keyword lookup, given at the evaluation's start, where they stand
        // in the log among the reports of the evaluations before.
        TMeldungsPuffer Vorab;
        std::shared_ptr<TKarte> Karte; // none without a map
        std::uint64_t Alarm = 0;       // its number in the journal; 0 for none
        std::uint64_t Folge = 0;       // the order in which the records came
        bool VomBroker = false;
        // Left unprinted by a crash or a stop: only the entries not yet handed over print,
        // the page says so, and no command goes out again.
        bool NachNeustart = false;
        std::set<int> NurNummern;
        // The stage it is in, since when and for how long at most.
        TStufe Stufe = TStufe::Neu;
        TUhr::time_point Seit;
        std::chrono::milliseconds Grenze{0};
        std::shared_ptr<TAusgabe> Ausgabe;
        std::unique_ptr<TDruck> Seite;
    };

    std::unique_ptr<TAuftrag> Vorbereiten(std::unique_ptr<TDepesche> D, bool Erneut);
    void Aufnehmen(TAuftrag& Auftrag, bool BefehlGesendet);
    void KarteVorbereiten(TAuftrag& Auftrag);
    std::unique_ptr<TAuftrag> AusJournal(const TJournalAlarm& Alarm);
    void DruckAnlegen();
    void Anstossen();
    void Weiter();
    bool Schritt(TAuftrag& Auftrag);
    void Stufe(TAuftrag& Auftrag, TStufe Stufe, std::chrono::milliseconds Grenze);
    bool Abgelaufen(const TAuftrag& Auftrag) const;
    void Beginnen(TAuftrag& Auftrag);
    void SeiteBauenUndAusgeben(TAuftrag& Auftrag);
    void ArchivStarten(TAuftrag& Auftrag);
    void Abschliessen(TAuftrag& Auftrag);
    void LogZeile(const TAuftrag& Auftrag);
    void AusgangSenden(const TStichwortElement& E, TMelder& Melder);
    std::shared_ptr<TKarte> KarteStarten(TKartenDienst Dienst, std::string Adresse, int Zoomstufe);
    TKartenAntwort KarteNehmen(TAuftrag& Auftrag);
    std::chrono::milliseconds KartenGrenze() const;
    const TDepesche* LetzteDepesche() const;

    TTeile m_teile;
    TMelder& m_melder;
    TDrucksystem& m_drucksystem;
    TSeiteZeigen m_seiteZeigen;
    QWidget* m_fenster;
    std::deque<std::unique_ptr<TAuftrag>> m_warteschlange; // the front one is evaluated
    std::unique_ptr<TWartenForm> m_warten;                 // while the front one runs
    std::unique_ptr<TDruckAusgabe> m_druck;                // made at the first page
    std::unique_ptr<TJournal> m_journal;                   // none until Wiederaufnehmen
    std::set<std::uint64_t> m_seitenOffen; // evaluated, but pages still wait for a printer
    std::uint64_t m_folge = 0;
    bool m_inWeiter = false;
    bool m_geplant = false;
    bool m_anhalten = false;
    bool m_aufgegeben = false;
    std::atomic<bool> m_abbruch{false}; // ends the map fetches at once
    QObject m_kontext;
    TBriefkasten m_kasten{m_kontext};
    QThreadPool m_karten;
    QThreadPool m_ausgabe;
    TFaden m_archivFaden; // the disk may stall: never on a pool
};

#pragma once
// Hands the pages of the evaluations to the printing system so that no printer can hold an
// alarm: every wait has a bound (the printer list and each job, DruckZeitgrenze), a printer
// that does not take its job within it is reported and left behind, and its page, like one
// the printing system refused or could not take at all, is printed later, once per copy,
// when the printer answers again. While a queue (or the whole printing system) hangs, the
// next pages for it wait here at once instead of hanging too, so the log lines, screen pages
// and archive of the next alarms go on as if that printer were absent. Owned and used by the
// user-interface thread; the jobs of each queue run on a thread of that queue's.

#include "nebenher.h"
#include "seite/tdruck.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class TDruckAusgabe {
public:
    using TUhr = std::chrono::steady_clock;
    // How long a page that could not be handed over is tried again before it is given up.
    static constexpr std::chrono::minutes NachdruckGrenze{30};
    // How often such pages are tried again while the printing system does not take them.
    static constexpr std::chrono::milliseconds NachdruckAbstand{5000};
    // How long a printer list CUPS gave is used for the next pages without asking again.
    static constexpr std::chrono::milliseconds ListeFrisch{2000};

    // One page of one evaluation for the entries of its printer list.
    struct TSeite {
        std::shared_ptr<const TDruck> Vorlage; // each job draws its own copy
        std::vector<std::string> Liste;        // printer entries, "0=3"
        std::vector<std::string> Namen;        // the queues recorded for them
        std::uint64_t Alarm = 0;               // the journal's number; 0 for none
        std::set<int> NurNummern;              // entries to print (from 1); empty: all
    };
    // Called on this thread when every job of the page has been handed over, refused, set
    // aside for later or left behind by its bound; Meldungen in list order.
    using TFertig = std::function<void(TMeldungsPuffer Meldungen)>;

    // System and Melder are not owned. Zeitgrenze bounds the printer list and each job.
    TDruckAusgabe(TDrucksystem& System, TMelder& Melder, std::chrono::milliseconds Zeitgrenze);
    ~TDruckAusgabe();
    TDruckAusgabe(const TDruckAusgabe&) = delete;
    TDruckAusgabe& operator=(const TDruckAusgabe&) = delete;

    void Drucken(TSeite Seite, TFertig Fertig);

    // The journal's part: a job planned for a queue, handed over, given up; and a page none
    // of whose jobs is left here. Called on this thread.
    std::function<void(std::uint64_t Alarm, int Nummer, const std::string& Queue)> JobBegonnen;
    std::function<void(std::uint64_t Alarm, int Nummer)> JobUebergeben;
    std::function<void(std::uint64_t Alarm, int Nummer)> JobAufgegeben;
    std::function<void(std::uint64_t Alarm)> SeiteErledigt;

    // Pages waiting to be printed later, and jobs hanging in the printing system.
    std::size_t Wartende() const { return m_nachdruck.size(); }
    std::size_t Haengende() const { return m_haengend; }
    // Whether the page of Alarm still has jobs here.
    bool Offen(std::uint64_t Alarm) const;

private:
    // One job: an entry of a page's list, once planned.
    struct TJob {
        std::uint64_t Folge = 0; // order of the pages, so each printer keeps it
        std::uint64_t Alarm = 0;
        std::shared_ptr<const TDruck> Vorlage;
        std::string Eintrag, Name; // the list entry and its recorded queue
        TDruckAuftrag Auftrag;
        TUhr::time_point Seit; // when it was first given
    };
    // The jobs of one page while its evaluation waits for them.
    struct TStapel {
        TFertig Fertig;
        std::vector<TMeldungsPuffer> Meldungen; // one per entry, then the list's
        TMeldungsPuffer Vorab;
        std::size_t Offen = 0;
        bool Gemeldet = false;
    };
    // A job under way on its thread, as its evaluation and the printing system see it.
    struct TLaufend {
        TJob Job;
        std::shared_ptr<TStapel> Stapel; // none for a page printed later
        bool Zuspaet = false;            // its bound ran out: the queue hangs
    };
    struct TListe {
        std::vector<std::string> Installiert;
        bool Antwortet = true;
    };
    using TMitListe = std::function<void(const TListe* Liste)>; // null: no answer in time

    void ListeHolen(TMitListe Weiter);
    void ListeDa(std::uint64_t Runde, TListe Liste);
    void Planen(const std::shared_ptr<TStapel>& Stapel, std::uint64_t Folge, const TSeite& Seite,
                const TListe* Liste);
    void Starten(TJob Job, std::shared_ptr<TStapel> Stapel);
    void Zurueck(std::uint64_t Nummer, bool Uebergeben, TMeldungsPuffer Meldungen);
    void Abgelaufen(std::uint64_t Nummer);
    void Beiseite(TJob Job, TMelder* Melder, const std::string& Grund);
    void StapelTeilFertig(const std::shared_ptr<TStapel>& Stapel);
    void Nachdrucken();
    void NachdruckPlanen(const TListe* Liste);
    bool Haengt(const std::string& Queue) const;
    bool Wartet(const std::string& Queue) const;
    void ErledigtPruefen(std::uint64_t Alarm);

    TDrucksystem& m_system;
    TMelder& m_melder;
    std::chrono::milliseconds m_zeitgrenze;
    QObject m_kontext;
    TBriefkasten m_kasten{m_kontext};
    // One thread for the printer list and one for each queue's jobs: a queue that hangs holds
    // only its own, and each keeps the printing system's state loaded for the next page.
    TFaden m_listenFaden;
    std::map<std::string, std::unique_ptr<TFaden>> m_faeden;
    QTimer m_nachdruckTakt;

    std::uint64_t m_folge = 0;
    std::uint64_t m_naechster = 0; // number of the next running job
    std::map<std::uint64_t, TLaufend> m_laufend;
    std::map<std::string, int> m_haengt; // queue -> jobs hanging in it
    std::size_t m_haengend = 0;
    std::deque<TJob> m_nachdruck; // in page order
    // The printer list: one request at a time, shared by all who asked meanwhile.
    std::vector<TMitListe> m_listeWartende;
    std::uint64_t m_listeRunde = 0;
    bool m_listeUnterwegs = false;
    bool m_listeHaengt = false;
    std::optional<TListe> m_letzteListe; // a list with printers, and when it came
    TUhr::time_point m_letzteListeZeit;
};

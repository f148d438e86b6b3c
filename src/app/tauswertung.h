#pragma once
// Turns dispatch records into their effects: the output command, the alarm page printed on
// every printer and shown, the log line and the history. A full dispatch's keyword is looked
// up and its command sent the moment the record is queued, and its map fetch starts then, side
// by side with those of the records before it; so the station's alarm never waits for an
// earlier alarm's map or printers. The evaluations themselves run one after another in the
// order the records came in, each with its printers, its screen page and its archive side by
// side, so none is lost, merged or interleaved; while one waits, the window goes on painting
// and reading the line.

#include "alarm/talarmnabe.h"
#include "auswertung/tseitenbau.h"
#include "common/melder.h"
#include "intake/tdepesche.h"
#include "log/tfehlerlog.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "serial/tleitungen.h"
#include "settings/teinstellungen.h"

#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QWidget;
class TDrucksystem;

class TAuswertung {
public:
    using TSeiteZeigen = std::function<void(const QImage&)>;

    // Map fetches running at once at most: a burst of dispatches a few tenths of a second
    // apart keeps them all under way with a slow map service.
    static constexpr int KartenZugleich = 8;
    // Threads for the printers, the screen page and the archive of one evaluation; a station
    // with more printers than that prints the rest as threads become free.
    static constexpr int AusgabeFaeden = 8;

    // The parts it reads, not owned. Any may be missing (the evaluation says so) or be
    // replaced meanwhile (the tables when they are read again), so each is looked at when it
    // is used; the history is made at the first evaluation when there is none.
    struct TTeile {
        const std::unique_ptr<TEinstellungen>& Einstellungen;
        const std::unique_ptr<TFehlerLog>& FehlerLog;
        const std::unique_ptr<TLeitungen>& Leitungen; // its output line takes the commands
        const std::shared_ptr<TStichwortInfo>& StichwortInfo;
        const std::shared_ptr<TOrtInfo>& OrtInfo;
        std::unique_ptr<THistorie>& Historie;
        TAlarmNabe& Alarme;
    };

    // Nothing is owned; Fenster is the owner of the wait window.
    TAuswertung(TTeile Teile, TMelder& Melder, TDrucksystem& Drucksystem, TSeiteZeigen SeiteZeigen,
                QWidget* Fenster);
    // Ends the map fetches still running.
    ~TAuswertung();

    // A record for its first evaluation; the history owns it afterwards.
    void Einreihen(std::unique_ptr<TDepesche> Depesche);
    // A repetition of the last record: the last one still waiting for its first evaluation,
    // else the history's.
    void ErneutEinreihen();

    // One evaluation from start to end, outside the queue: a first one, whose record goes to
    // the history at the end, and a repetition, which evaluates a copy of D.
    void DepescheAusloesen(std::unique_ptr<TDepesche> Depesche);
    void DepescheErneutAusloesen(const TDepesche& D);

    bool Laeuft() const { return m_laeuft; }
    bool Wartet() const { return !m_warteschlange.empty(); }
    // Called at the start of every evaluation, before anything else (the screen is woken).
    std::function<void()> Beginn;
    // Called when the queue has run empty (the window closes then if it was asked to).
    std::function<void()> Fertig;
    // Ends the running map fetches at once; set when the program is being stopped.
    std::atomic<bool> Abbruch{false};

private:
    // A map fetch under way on the pool; Antwort is the worker's until Fertig.
    struct TKarte {
        TKartenAntwort Antwort;
        std::atomic<bool> Fertig{false};
    };
    // A record between its queueing and the end of its evaluation.
    struct TAuftrag {
        // A first evaluation's record (the history's at the end), or a repetition's copy.
        std::unique_ptr<TDepesche> D;
        bool Erneut = false;
        // The tables as they stood when the record was queued; Stichwort is a row of the first.
        std::shared_ptr<const TStichwortInfo> StichwortInfo;
        std::shared_ptr<const TOrtInfo> OrtInfo;
        const TStichwortElement* Stichwort = nullptr;
        // The reports of the keyword lookup and the command, given at the evaluation's start,
        // where they stand in the log among the reports of the evaluations before.
        TMeldungsPuffer Vorab;
        std::shared_ptr<TKarte> Karte; // none without a map
    };

    TAuftrag Vorbereiten(std::unique_ptr<TDepesche> D, bool Erneut);
    void Planen();
    void Abarbeiten();
    // One evaluation, from its wait window to its log line and its place in the history.
    void Auswerten(TAuftrag& Auftrag);
    void SeiteAusgeben(TAuftrag& Auftrag);
    void Ausgeben(TDruck& Seite, const TDepesche& D, bool Erneut,
                  const TStichwortElement* Stichwort);
    void AusgangSenden(const TStichwortElement& E, TMelder& Melder);
    std::shared_ptr<TKarte> KarteStarten(TKartenDienst Dienst, std::string Adresse, int Zoomstufe);
    TKartenAntwort KarteAbwarten(TAuftrag& Auftrag, const TKartenDienst& Dienst,
                                 const std::string& Adresse, int Zoomstufe);
    const TDepesche* LetzteDepesche() const;

    TTeile m_teile;
    TMelder& m_melder;
    TDrucksystem& m_drucksystem;
    TSeiteZeigen m_seiteZeigen;
    QWidget* m_fenster;
    std::deque<TAuftrag> m_warteschlange;
    const TAuftrag* m_laufend = nullptr; // the one being evaluated
    bool m_laeuft = false;
    bool m_geplant = false;
    QObject m_kontext; // a planned run ends with this object
    QThreadPool m_karten;
    QThreadPool m_ausgabe;
};

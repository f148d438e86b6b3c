#pragma once
// Turns dispatch records into their effects: the output command, the alarm page printed on
// every printer and shown, the log line and the history. Records are evaluated one after
// another in the order they came in; one that comes in while another is being evaluated
// (during the map fetch, or while a dialog runs its own loop) waits its turn, so none is
// lost, merged or interleaved.

#include "tprogrammteile.h"
#include "tseitenbau.h"

#include <QImage>
#include <QObject>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class QWidget;
class TDrucksystem;
class TMelder;

class TAuswertung {
public:
    using TSeiteZeigen = std::function<void(const QImage&)>;

    // Nothing is owned; Fenster is the owner of the wait window.
    TAuswertung(TProgrammTeile& Teile, TMelder& Melder, TDrucksystem& Drucksystem,
                TSeiteZeigen SeiteZeigen, QWidget* Fenster);

    // A record for its first evaluation; the history owns it afterwards.
    void Einreihen(std::unique_ptr<TDepesche> Depesche);
    // A repetition of the history's last record.
    void ErneutEinreihen();

    // One evaluation from start to end. D is Historie.Letzte when Erneut; else Eigentum holds
    // D and goes to the history at the end.
    void DepescheAusloesen(TDepesche& D, bool Erneut, std::unique_ptr<TDepesche> Eigentum = {});

    bool Laeuft() const { return m_laeuft; }
    bool Wartet() const { return !m_warteschlange.empty(); }
    // Called at the start of every evaluation, before anything else (the screen is woken).
    std::function<void()> Beginn;
    // Called when the queue has run empty (the window closes then if it was asked to).
    std::function<void()> Fertig;
    // Ends a running map fetch at once; set when the program is being stopped.
    std::atomic<bool> Abbruch{false};

private:
    struct TAuftrag {
        std::unique_ptr<TDepesche> Neu; // null for a repetition
    };

    void Planen();
    void Abarbeiten();
    void Ausfuehren(TAuftrag Auftrag);
    void SeiteAusgeben(TDepesche& D, bool Erneut);
    std::string ArchivSchreiben(TDruck& Seite, const TDepesche& D, bool Erneut);
    void AusgangSenden(const TStichwortElement& E);
    TKartenAntwort KarteNebenbei(const TKartenDienst& Dienst, const std::string& Adresse,
                                 int Zoomstufe);

    TProgrammTeile& m_teile;
    TMelder& m_melder;
    TDrucksystem& m_drucksystem;
    TSeiteZeigen m_seiteZeigen;
    QWidget* m_fenster;
    std::deque<TAuftrag> m_warteschlange;
    bool m_laeuft = false;
    bool m_geplant = false;
    QObject m_kontext; // a planned run ends with this object
};

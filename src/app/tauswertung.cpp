#include "tauswertung.h"

#include "alarmbau.h"
#include "common/melder.h"
#include "common/text.h"
#include "print/tdrucksystem.h"
#include "tapplication.h"
#include "tarchiv.h"
#include "ui/twartenform.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <thread>

namespace {

const std::string LogAusgewertet = "Depesche ausgewertet: ";
const std::string LogErneut = Utf8ZuAnsi("Depesche nach manuellem Anstoß ERNEUT ausgewertet: ");

} // namespace

TAuswertung::TAuswertung(TProgrammTeile& Teile, TMelder& Melder, TDrucksystem& Drucksystem,
                         TSeiteZeigen SeiteZeigen, QWidget* Fenster)
    : m_teile(Teile), m_melder(Melder), m_drucksystem(Drucksystem),
      m_seiteZeigen(std::move(SeiteZeigen)), m_fenster(Fenster)
{
}

void TAuswertung::Einreihen(std::unique_ptr<TDepesche> Depesche)
{
    m_warteschlange.push_back({std::move(Depesche)});
    Planen();
}

void TAuswertung::ErneutEinreihen()
{
    m_warteschlange.push_back({});
    Planen();
}

// The queue runs from the event loop, not from inside the serial handler, so the rest of a
// burst is read first and bytes arriving during an evaluation are still read.
void TAuswertung::Planen()
{
    if (m_geplant || m_laeuft)
        return;
    m_geplant = true;
    QTimer::singleShot(0, &m_kontext, [this] {
        m_geplant = false;
        Geschuetzt([this] { Abarbeiten(); });
    });
}

void TAuswertung::Abarbeiten()
{
    if (m_laeuft)
        return;
    m_laeuft = true;
    while (!m_warteschlange.empty()) {
        TAuftrag auftrag = std::move(m_warteschlange.front());
        m_warteschlange.pop_front();
        // Whatever one evaluation raises, the next one runs.
        try {
            Ausfuehren(std::move(auftrag));
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        } catch (...) {
            m_melder.FehlerMelden(Exception("Unbekannter Fehler bei der Auswertung"));
        }
    }
    m_laeuft = false;
    if (Fertig)
        Fertig();
}

void TAuswertung::Ausfuehren(TAuftrag Auftrag)
{
    if (Auftrag.Neu) {
        TDepesche& d = *Auftrag.Neu;
        DepescheAusloesen(d, false, std::move(Auftrag.Neu));
    } else if (m_teile.Historie && m_teile.Historie->Letzte) {
        DepescheAusloesen(*m_teile.Historie->Letzte, true);
    } else {
        m_melder.Melden(Utf8ZuAnsi("Keine Depesche zum erneuten Auslösen im Speicher vorhanden."));
    }
}

void TAuswertung::DepescheAusloesen(TDepesche& D, bool Erneut, std::unique_ptr<TDepesche> Eigentum)
{
    if (Beginn)
        Beginn();
    // Freed at the end, also when an exception leaves the evaluation.
    const auto warten = std::make_unique<TWartenForm>(m_fenster);
    warten->NummerSetzen(D.Nummer);
    warten->Zeigen();

    SeiteAusgeben(D, Erneut);

    const std::string zeile = (Erneut ? LogErneut : LogAusgewertet) + "\"" + D.Telegramm + "\"";
    if (!m_teile.FehlerLog)
        throw ETeilFehlt("Das Ereignisprotokoll fehlt: " + zeile);
    try {
        m_teile.FehlerLog->Eintragen(zeile);
    } catch (...) {
        // The record of the alarm goes to standard error (the journal) before the error
        // ends the evaluation.
        std::fprintf(stderr, "%s\n", AnsiZuUtf8(zeile).c_str());
        throw;
    }
    if (!Erneut) {
        if (!m_teile.Historie)
            m_teile.Historie = std::make_unique<THistorie>();
        m_teile.Historie->Merken(std::move(Eigentum));
    }
}

// The output command goes out before anything is drawn or printed.
void TAuswertung::SeiteAusgeben(TDepesche& D, bool Erneut)
{
    if (!m_teile.Einstellungen)
        throw ETeilFehlt("Die Einstellungen fehlen: die Depesche kann nicht ausgewertet werden");
    const TEinstellungen& einstellungen = *m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, m_teile.StichwortInfo.get(), m_teile.OrtInfo.get()};
    const TStichwortElement* stichwort = nullptr;
    // Never a command for a keyword cut off: "B 2" of "B 21" would alarm the wrong way.
    if (AlarmSeite(D, einstellungen)) {
        stichwort = StichwortSuchen(D, quellen, m_melder);
        if (stichwort)
            AusgangSenden(*stichwort);
    }
    const auto seite =
        SeiteBauen(D, stichwort, quellen, m_melder,
                   [this](const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe) {
                       return KarteNebenbei(Dienst, Adresse, Zoomstufe);
                   });
    seite->Drucken(SeitenDrucker(D, einstellungen), einstellungen.DruckerNamen, m_drucksystem,
                   m_melder);
    m_seiteZeigen(seite->Bild);
    const std::string archiv = einstellungen.Archiv ? ArchivSchreiben(*seite, D, Erneut) : "";
    m_teile.Alarme.Verteilen(AlarmBauen(D, Erneut, einstellungen, stichwort, *seite, archiv),
                             m_melder);
}

// After the printers and the screen: the archive is the record when every printer failed.
std::string TAuswertung::ArchivSchreiben(TDruck& Seite, const TDepesche& D, bool Erneut)
{
    try {
        return Archivieren(Seite, D, Erneut, Jetzt(), m_teile.Einstellungen->ArchivVerzeichnis);
    } catch (const std::exception& E) {
        m_melder.FehlerMelden(E);
        return {};
    }
}

// A missing or failing output device must not cost the alarm page: reported, and on.
void TAuswertung::AusgangSenden(const TStichwortElement& E)
{
    try {
        if (!m_teile.Leitungen)
            throw ECommNotOpen("Die Ausgangsleitung fehlt");
        m_teile.Leitungen->ComRaus(AusgangBefehl(E.AusgangCode));
    } catch (const std::exception& Fehler) {
        m_melder.FehlerMelden(Fehler);
    }
}

// The requests run on a worker thread while this one keeps painting and reading the serial
// line; user input waits, so no command starts in the middle of the evaluation.
TKartenAntwort TAuswertung::KarteNebenbei(const TKartenDienst& Dienst, const std::string& Adresse,
                                          int Zoomstufe)
{
    TKartenDienst dienst = Dienst;
    dienst.Grenzen.Abbruch = &Abbruch;
    TKartenAntwort antwort;
    QEventLoop schleife;
    std::thread abruf([&] {
        // Nothing may leave the worker thread: it would end the program.
        try {
            antwort = KarteHolen(dienst, Adresse, Zoomstufe);
        } catch (...) {
            antwort.Fehler = std::current_exception();
        }
        QMetaObject::invokeMethod(&schleife, &QEventLoop::quit, Qt::QueuedConnection);
    });
    schleife.exec(QEventLoop::ExcludeUserInputEvents);
    abruf.join();
    return antwort;
}

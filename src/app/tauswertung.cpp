#include "tauswertung.h"

#include "auswertung/alarmbau.h"
#include "auswertung/tarchiv.h"
#include "common/text.h"
#include "map/tgooglemap.h"
#include "nebenher.h"
#include "seite/tdrucksystem.h"
#include "tapplication.h"
#include "ui/twartenform.h"

#include <QTimer>
#include <cstdio>
#include <malloc.h>

namespace {

const std::string LogAusgewertet = "Depesche ausgewertet: ";
const std::string LogErneut = u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: "_ansi;
const std::string KeineDepesche =
    u8"Keine Depesche zum erneuten Auslösen im Speicher vorhanden."_ansi;

// The old service's GIF decoded on the worker thread, so that the user-interface thread only
// takes the image. Bytes that do not decode stay: TGoogleMap::Uebernehmen decodes them again
// there and reports the error as it always did.
void GifVorab(TKartenAntwort& Antwort)
{
    if (!Antwort.Karte.isNull() || Antwort.Bild.empty())
        return;
    try {
        Antwort.Karte = GifLesen(Antwort.Bild);
        Antwort.Bild.clear();
    } catch (const std::exception&) {
    }
}

// A repetition's own record: the one it repeats stays where it is.
std::unique_ptr<TDepesche> ErneutKopie(const TDepesche& D)
{
    auto kopie = std::make_unique<TDepesche>(D);
    kopie->OnDepescheKomplett = nullptr;
    return kopie;
}

} // namespace

TAuswertung::TAuswertung(TTeile Teile, TMelder& Melder, TDrucksystem& Drucksystem,
                         TSeiteZeigen SeiteZeigen, QWidget* Fenster)
    : m_teile(Teile), m_melder(Melder), m_drucksystem(Drucksystem),
      m_seiteZeigen(std::move(SeiteZeigen)), m_fenster(Fenster)
{
    m_karten.setMaxThreadCount(KartenZugleich);
    // The output's threads stay: each keeps its fonts loaded for the next page.
    m_ausgabe.setMaxThreadCount(AusgabeFaeden);
    m_ausgabe.setExpiryTimeout(-1);
}

TAuswertung::~TAuswertung()
{
    Abbruch = true;
    m_karten.waitForDone();
    m_ausgabe.waitForDone();
}

void TAuswertung::Einreihen(std::unique_ptr<TDepesche> Depesche)
{
    m_warteschlange.push_back(Vorbereiten(std::move(Depesche), false));
    Planen();
}

// The record is copied now: the command goes out now, and the evaluation repeats exactly the
// dispatch it was sent for.
void TAuswertung::ErneutEinreihen()
{
    const TDepesche* letzte = LetzteDepesche();
    if (!letzte) {
        m_melder.Melden(KeineDepesche);
        return;
    }
    m_warteschlange.push_back(Vorbereiten(ErneutKopie(*letzte), true));
    Planen();
}

const TDepesche* TAuswertung::LetzteDepesche() const
{
    for (auto a = m_warteschlange.rbegin(); a != m_warteschlange.rend(); ++a)
        if (!a->Erneut)
            return a->D.get();
    if (m_laufend && !m_laufend->Erneut)
        return m_laufend->D.get();
    return m_teile.Historie ? m_teile.Historie->Letzte.get() : nullptr;
}

// What must not wait for the evaluations before: the keyword, the command and the start of
// the map fetch. Never a command for a keyword cut off: "B 2" of "B 21" would alarm the
// wrong way.
TAuswertung::TAuftrag TAuswertung::Vorbereiten(std::unique_ptr<TDepesche> Depesche, bool Erneut)
{
    TAuftrag auftrag;
    auftrag.D = std::move(Depesche);
    auftrag.Erneut = Erneut;
    const TDepesche& D = *auftrag.D;
    auftrag.StichwortInfo = m_teile.StichwortInfo;
    auftrag.OrtInfo = m_teile.OrtInfo;
    if (!m_teile.Einstellungen)
        return auftrag; // the evaluation says so
    const TEinstellungen& einstellungen = *m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, auftrag.StichwortInfo.get(), auftrag.OrtInfo.get()};
    if (AlarmSeite(D, einstellungen)) {
        auftrag.Stichwort = StichwortSuchen(D, quellen, auftrag.Vorab);
        if (auftrag.Stichwort)
            AusgangSenden(*auftrag.Stichwort, auftrag.Vorab);
    }
    if (MitKarte(D, einstellungen)) {
        // A request that cannot be made is reported when the page is built.
        try {
            TKartenAnfrage anfrage = KartenAnfrage(D, einstellungen);
            auftrag.Karte = KarteStarten(std::move(anfrage.Dienst), std::move(anfrage.Adresse),
                                         anfrage.Zoomstufe);
        } catch (const std::exception&) {
        }
    }
    return auftrag;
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
        Geschuetzt(m_melder, [this] { Abarbeiten(); });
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
        m_laufend = &auftrag;
        // Whatever one evaluation raises, the next one runs.
        try {
            Auswerten(auftrag);
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        } catch (...) {
            m_melder.FehlerMelden(Exception("Unbekannter Fehler bei der Auswertung"));
        }
        m_laufend = nullptr;
    }
    m_laeuft = false;
    // What the pages of a burst needed goes back to the system, on a worker: the threads'
    // heaps would otherwise keep it until the next burst.
    m_ausgabe.start([] { malloc_trim(0); });
    if (Fertig)
        Fertig();
}

void TAuswertung::DepescheAusloesen(std::unique_ptr<TDepesche> Depesche)
{
    TAuftrag auftrag = Vorbereiten(std::move(Depesche), false);
    Auswerten(auftrag);
}

void TAuswertung::DepescheErneutAusloesen(const TDepesche& D)
{
    TAuftrag auftrag = Vorbereiten(ErneutKopie(D), true);
    Auswerten(auftrag);
}

void TAuswertung::Auswerten(TAuftrag& Auftrag)
{
    const TDepesche& D = *Auftrag.D;
    const bool Erneut = Auftrag.Erneut;
    if (Beginn)
        Beginn();
    // Freed at the end, also when an exception leaves the evaluation.
    const auto warten = std::make_unique<TWartenForm>(m_fenster);
    warten->NummerSetzen(D.Nummer);
    warten->Zeigen();

    SeiteAusgeben(Auftrag);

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
        m_teile.Historie->Merken(std::move(Auftrag.D));
    }
}

// The output command went out when the record was queued.
void TAuswertung::SeiteAusgeben(TAuftrag& Auftrag)
{
    if (!m_teile.Einstellungen)
        throw ETeilFehlt("Die Einstellungen fehlen: die Depesche kann nicht ausgewertet werden");
    const TEinstellungen& einstellungen = *m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, Auftrag.StichwortInfo.get(), Auftrag.OrtInfo.get()};
    Auftrag.Vorab.Weitergeben(m_melder);
    const TDepesche& D = *Auftrag.D;
    const auto seite =
        SeiteBauen(D, Auftrag.Stichwort, quellen, m_melder,
                   [&](const TKartenDienst& Dienst, const std::string& Adresse, int Zoomstufe) {
                       return KarteAbwarten(Auftrag, Dienst, Adresse, Zoomstufe);
                   });
    Ausgeben(*seite, D, Auftrag.Erneut, Auftrag.Stichwort);
}

// Every printer and the screen at the same time, each on its own copy of the page, then the
// archive; the screen shows the page as soon as it is drawn. Their reports follow in the order
// of one after another: the printers in list order, the screen page, the archive (which is the
// record when every printer failed). Last, the finished alarm goes to its consumers.
void TAuswertung::Ausgeben(TDruck& Seite, const TDepesche& D, bool Erneut,
                           const TStichwortElement* Stichwort)
{
    const TEinstellungen& einstellungen = *m_teile.Einstellungen;
    const std::vector<std::string> liste = SeitenDrucker(D, einstellungen);
    const std::vector<std::string> namen = einstellungen.DruckerNamen;
    Seite.GetLogo(); // once, not by every copy
    // The copies are made here, so that the workers touch nothing of the page.
    std::vector<std::unique_ptr<TDruck>> kopien;
    for (std::size_t i = 0; i < liste.size(); ++i)
        kopien.push_back(Seite.Kopie());
    const std::unique_ptr<TDruck> bild = Seite.Kopie();
    const std::unique_ptr<TDruck> archiv = einstellungen.Archiv ? Seite.Kopie() : nullptr;
    const std::filesystem::path verzeichnis = einstellungen.ArchivVerzeichnis;
    const TDateTime zeit = Jetzt();
    TMeldungsPuffer vorab, bildMeldungen, archivMeldungen;
    std::string archivName;
    std::vector<TDruckAuftrag> auftraege;
    std::atomic<bool> bildFertig{false};
    bool gezeigt = false;

    TNebenher nebenher(m_ausgabe);
    nebenher.Starten([&] {
        bild->BildMachen(bildMeldungen);
        bildFertig = true;
    });
    // The printers are looked up once for all jobs; then each job on a thread of its own, with
    // a printing system of its own. No other thread uses m_drucksystem meanwhile. The archive
    // follows, so that its file does not keep CUPS and the processor from the printers.
    nebenher.Starten([&] {
        auftraege = DruckAuftraegePlanen(liste, namen, m_drucksystem, vorab);
        std::vector<std::unique_ptr<TDrucksystem>> systeme;
        for (std::size_t i = 0; i < auftraege.size(); ++i)
            systeme.push_back(m_drucksystem.Einzeln());
        TNebenher jobs(m_ausgabe);
        for (std::size_t i = 0; i < auftraege.size(); ++i)
            if (auftraege[i].Index >= 0)
                jobs.Starten([&, i] { kopien[i]->AuftragDrucken(auftraege[i], *systeme[i]); });
        jobs.Warten();
        if (!archiv)
            return;
        try {
            archivName = Archivieren(*archiv, D, Erneut, zeit, verzeichnis);
        } catch (const std::exception& E) {
            archivMeldungen.FehlerMelden(E);
        }
    });
    nebenher.Abwarten([&] {
        if (bildFertig && !gezeigt) {
            gezeigt = true;
            m_seiteZeigen(bild->Bild);
        }
    });
    vorab.Weitergeben(m_melder);
    for (const TDruckAuftrag& auftrag : auftraege)
        auftrag.Meldungen.Weitergeben(m_melder);
    bildMeldungen.Weitergeben(m_melder);
    archivMeldungen.Weitergeben(m_melder);
    m_teile.Alarme.Verteilen(AlarmBauen(D, Erneut, einstellungen, Stichwort, *bild, archivName),
                             m_melder);
}

// A missing or failing output device must not cost the alarm page: reported, and on.
void TAuswertung::AusgangSenden(const TStichwortElement& E, TMelder& Melder)
{
    try {
        if (!m_teile.Leitungen)
            throw ECommNotOpen("Die Ausgangsleitung fehlt");
        m_teile.Leitungen->ComRaus(AusgangBefehl(E.AusgangCode));
    } catch (const std::exception& Fehler) {
        Melder.FehlerMelden(Fehler);
    }
}

// The requests run on the pool, side by side with those of the other records; the answer is
// the evaluation's when its page is built.
std::shared_ptr<TAuswertung::TKarte> TAuswertung::KarteStarten(TKartenDienst Dienst,
                                                               std::string Adresse, int Zoomstufe)
{
    auto karte = std::make_shared<TKarte>();
    Dienst.Grenzen.Abbruch = &Abbruch;
    m_karten.start([karte, Dienst = std::move(Dienst), Adresse = std::move(Adresse), Zoomstufe] {
        // Nothing may leave the worker thread: it would end the program.
        try {
            karte->Antwort = KarteHolen(Dienst, Adresse, Zoomstufe);
            GifVorab(karte->Antwort);
        } catch (...) {
            karte->Antwort.Fehler = std::current_exception();
        }
        karte->Fertig = true;
        Wecken();
    });
    return karte;
}

// The fetch started at queueing; one that was not started (its request could not be made
// then) starts now.
TKartenAntwort TAuswertung::KarteAbwarten(TAuftrag& Auftrag, const TKartenDienst& Dienst,
                                          const std::string& Adresse, int Zoomstufe)
{
    if (!Auftrag.Karte)
        Auftrag.Karte = KarteStarten(Dienst, Adresse, Zoomstufe);
    const std::shared_ptr<TKarte> karte = Auftrag.Karte;
    WartenBis([&] { return karte->Fertig.load(); });
    return std::move(karte->Antwort);
}

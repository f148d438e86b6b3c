#include "tauswertung.h"

#include "auswertungsteile/alarmbau.h"
#include "auswertungsteile/seitefuellen.h"
#include "auswertungsteile/tarchiv.h"
#include "auswertungsteile/wirkung.h"
#include "common/text.h"
#include "map/httpabruf.h"
#include "map/tgooglemap.h"
#include "seite/tdrucksystem.h"
#include "ui/twartenform.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>

namespace {

const std::string LogAusgewertet = "Depesche ausgewertet: ";
const std::string LogErneut = u8"Depesche nach manuellem Anstoß ERNEUT ausgewertet: "_ansi;
const std::string LogNeustart = "Depesche nach Neustart ausgewertet: ";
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

std::chrono::milliseconds Ms(long Wert)
{
    return std::chrono::milliseconds(Wert);
}

} // namespace

TAuswertung::TAuswertung(TTeile Teile, TMelder& Melder, TDrucksystem& Drucksystem,
                         TSeiteZeigen SeiteZeigen, QWidget* Fenster, int Faeden)
    : m_teile(Teile), m_melder(Melder), m_drucksystem(Drucksystem),
      m_seiteZeigen(std::move(SeiteZeigen)), m_fenster(Fenster)
{
    if (Faeden < 1)
        throw Exception("Die Auswertung braucht mindestens einen Ausgabefaden");
    m_karten.setMaxThreadCount(KartenZugleich);
    // The output's threads stay: each keeps its fonts loaded for the next page.
    m_ausgabe.setMaxThreadCount(Faeden);
    m_ausgabe.setExpiryTimeout(-1);
}

TAuswertung::~TAuswertung()
{
    m_abbruch = true;
    m_karten.waitForDone();
    m_ausgabe.waitForDone();
}

void TAuswertung::Einreihen(std::unique_ptr<TDepesche> Depesche, TQuelle Quelle)
{
    MELVORAD_FADEN(m_kasten);
    std::unique_ptr<TAuftrag> auftrag = Vorbereiten(std::move(Depesche), false);
    auftrag->VomBroker = Quelle == TQuelle::Broker;
    auto stelle = m_warteschlange.end();
    // Never before one that has begun, and behind every other record of the line.
    if (!auftrag->VomBroker)
        stelle = std::find_if(m_warteschlange.begin(), m_warteschlange.end(), [](const auto& A) {
            return A->VomBroker && A->Stufe == TStufe::Neu;
        });
    m_warteschlange.insert(stelle, std::move(auftrag));
    Anstossen();
}

// After the command has left: the disk never delays it. Nor does it delay the evaluation: the
// journal's one writer puts the record on disk before any record of its progress, so a crash
// finds either nothing of the alarm (and nothing of it was printed but what CUPS then holds)
// or the alarm with whatever it reached; waiting for the disk would only hold the printers.
void TAuswertung::Aufnehmen(TAuftrag& Auftrag, bool BefehlGesendet)
{
    if (!m_journal)
        return;
    TJournalAlarm alarm;
    alarm.Angenommen = std::chrono::system_clock::now();
    alarm.Telegramm = Auftrag.D->Telegramm;
    alarm.Zeitpunkt = Auftrag.D->Zeitpunkt;
    alarm.Erneut = Auftrag.Erneut;
    alarm.VonHand = Auftrag.D->VonHand;
    // Written or not, the evaluation goes on; a failed write is the journal's report.
    Auftrag.Alarm = m_journal->Annehmen(alarm);
    if (BefehlGesendet)
        m_journal->BefehlGesendet(Auftrag.Alarm);
}

void TAuswertung::Wiederaufnehmen()
{
    MELVORAD_FADEN(m_kasten);
    if (m_journal)
        return;
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    m_journal = std::make_unique<TJournal>(
        einstellungen.JournalDatei, [senden = m_kasten.Absender(), this](const std::string& Text) {
            senden([this, Text] { m_melder.Melden(Text); });
        });
    const auto frist = std::chrono::minutes(einstellungen.JournalMinuten);
    for (const TJournalAlarm& alarm : m_journal->Lesen(m_melder)) {
        const auto alter = std::chrono::system_clock::now() - alarm.Angenommen;
        if (alter > frist) {
            m_melder.Melden("Alarmjournal: Depesche \"" + alarm.Telegramm + u8"\" vom "_ansi +
                            DatumUhrzeit(alarm.Zeitpunkt) +
                            " ist vor dem letzten Programmende "
                            u8"nicht fertig gedruckt worden und älter als "_ansi +
                            std::to_string(frist.count()) +
                            " Minuten: sie wird nicht mehr gedruckt");
            m_journal->Erledigt(alarm.Id);
            continue;
        }
        if (std::unique_ptr<TAuftrag> auftrag = AusJournal(alarm))
            m_warteschlange.push_back(std::move(auftrag));
        else
            m_journal->Erledigt(alarm.Id); // every page had reached its printer
    }
    if (!m_warteschlange.empty())
        Anstossen();
}

// The record as it was accepted, for the entries of its printer list that no printer took
// (none when every one did; an entry never begun counts as not taken).
std::unique_ptr<TAuswertung::TAuftrag> TAuswertung::AusJournal(const TJournalAlarm& Alarm)
{
    auto d = std::make_unique<TDepesche>();
    d->Zerlegen(Alarm.Telegramm);
    d->Zeitpunkt = Alarm.Zeitpunkt;
    d->VonHand = Alarm.VonHand;
    auto auftrag = std::make_unique<TAuftrag>();
    auftrag->D = std::move(d);
    auftrag->Erneut = Alarm.Erneut;
    auftrag->Alarm = Alarm.Id;
    auftrag->NachNeustart = true;
    auftrag->StichwortInfo = m_teile.Tabellen.StichwortInfo;
    auftrag->OrtInfo = m_teile.Tabellen.OrtInfo;
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, auftrag->StichwortInfo.get(),
                                 auftrag->OrtInfo.get()};
    const std::size_t eintraege = SeitenDrucker(*auftrag->D, einstellungen).size();
    for (int nummer = 1; nummer <= int(eintraege); ++nummer) {
        const auto job =
            std::find_if(Alarm.Jobs.begin(), Alarm.Jobs.end(),
                         [&](const TJournalAlarm::TJob& J) { return J.Nummer == nummer; });
        if (job == Alarm.Jobs.end() ||
            !(job->Uebergeben || job->Aufgegeben || (SchonBeiCups && SchonBeiCups(Alarm, *job))))
            auftrag->NurNummern.insert(nummer);
        else if (!job->Uebergeben && !job->Aufgegeben)
            m_journal->JobUebergeben(Alarm.Id, nummer);
    }
    if (auftrag->NurNummern.empty())
        return nullptr;
    if (AlarmSeite(*auftrag->D, einstellungen))
        auftrag->Stichwort = StichwortSuchen(*auftrag->D, quellen, auftrag->Vorab);
    KarteVorbereiten(*auftrag);
    return auftrag;
}

// The record is copied now: the command goes out now, and the evaluation repeats exactly the
// dispatch it was sent for.
void TAuswertung::ErneutEinreihen()
{
    MELVORAD_FADEN(m_kasten);
    const TDepesche* letzte = LetzteDepesche();
    if (!letzte) {
        m_melder.Melden(KeineDepesche);
        return;
    }
    m_warteschlange.push_back(Vorbereiten(ErneutKopie(*letzte), true));
    Anstossen();
}

// The one received last, whatever its place in the queue.
const TDepesche* TAuswertung::LetzteDepesche() const
{
    const TAuftrag* letzter = nullptr;
    for (const auto& a : m_warteschlange)
        if (!a->Erneut && a->D && (!letzter || a->Folge > letzter->Folge))
            letzter = a.get();
    if (letzter)
        return letzter->D.get();
    return m_teile.Historie.Letzte.get();
}

bool TAuswertung::Haengt() const
{
    if (m_warteschlange.empty())
        return false;
    const TAuftrag& a = *m_warteschlange.front();
    return a.Stufe != TStufe::Neu && TUhr::now() - a.Seit > a.Grenze + Spielraum;
}

std::size_t TAuswertung::Nachdrucke() const
{
    return m_druck ? m_druck->Wartende() + m_druck->Haengende() : 0;
}

void TAuswertung::Anhalten()
{
    if (m_anhalten)
        return;
    m_anhalten = true;
    // Maps still missing then are given up: the pages print without them.
    QTimer::singleShot(StoppKartenGrenze, &m_kontext, [this] { m_abbruch = true; });
    QTimer::singleShot(StoppGrenze, &m_kontext, [this] {
        if (m_warteschlange.empty())
            return;
        m_aufgegeben = true;
        m_abbruch = true;
        m_melder.Melden("Programmende: " + std::to_string(m_warteschlange.size()) +
                        u8" Depeschen nicht fertig ausgewertet; sie werden beim nächsten Start "
                        u8"gedruckt"_ansi);
        if (StoppAufgegeben)
            StoppAufgegeben();
    });
}

// What must not wait for the evaluations before: the keyword, the command and the start of
// the map fetch. Never a command for a keyword cut off: "B 2" of "B 21" would alarm the
// wrong way.
std::unique_ptr<TAuswertung::TAuftrag> TAuswertung::Vorbereiten(std::unique_ptr<TDepesche> Depesche,
                                                                bool Erneut)
{
    auto auftrag = std::make_unique<TAuftrag>();
    auftrag->D = std::move(Depesche);
    auftrag->Erneut = Erneut;
    auftrag->Folge = ++m_folge;
    const TDepesche& D = *auftrag->D;
    auftrag->StichwortInfo = m_teile.Tabellen.StichwortInfo;
    auftrag->OrtInfo = m_teile.Tabellen.OrtInfo;
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, auftrag->StichwortInfo.get(),
                                 auftrag->OrtInfo.get()};
    bool befehl = false;
    if (AlarmSeite(D, einstellungen)) {
        auftrag->Stichwort = StichwortSuchen(D, quellen, auftrag->Vorab);
        // The command's own reports are given at once, where they happen.
        if (auftrag->Stichwort) {
            AusgangSenden(*auftrag->Stichwort, m_melder);
            befehl = true;
        }
    }
    Aufnehmen(*auftrag, befehl);
    KarteVorbereiten(*auftrag);
    return auftrag;
}

// The map fetch starts when the record is queued, side by side with those of the records
// before it. A request that cannot be made is reported when the page is built.
void TAuswertung::KarteVorbereiten(TAuftrag& Auftrag)
{
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    if (!MitKarte(*Auftrag.D, einstellungen))
        return;
    try {
        TKartenAnfrage anfrage = KartenAnfrage(*Auftrag.D, einstellungen);
        Auftrag.Karte =
            KarteStarten(std::move(anfrage.Dienst), std::move(anfrage.Adresse), anfrage.Zoomstufe);
    } catch (const std::exception&) {
    }
}

// The queue runs from the event loop, not from inside the serial handler, so the rest of a
// burst is read first.
void TAuswertung::Anstossen()
{
    if (m_geplant)
        return;
    m_geplant = true;
    m_kasten.Posten([this] {
        m_geplant = false;
        Weiter();
    });
}

// Takes the front record as far as it can go now; every continuation comes back here.
void TAuswertung::Weiter()
{
    MELVORAD_FADEN(m_kasten);
    if (m_inWeiter || m_warteschlange.empty())
        return;
    m_inWeiter = true;
    while (!m_warteschlange.empty()) {
        TAuftrag& auftrag = *m_warteschlange.front();
        bool fertig = true;
        // Whatever one evaluation raises, the next one runs.
        try {
            fertig = Schritt(auftrag);
        } catch (const std::exception& E) {
            m_melder.FehlerMelden(E);
        } catch (...) {
            m_melder.FehlerMelden(Exception("Unbekannter Fehler bei der Auswertung"));
        }
        if (!fertig)
            break;
        m_warten.reset();
        m_warteschlange.pop_front();
    }
    m_inWeiter = false;
    if (!m_warteschlange.empty())
        return;
    // What the pages of a burst needed goes back to the system, on a worker: the threads'
    // heaps would otherwise keep it until the next burst.
    m_ausgabe.start([] { malloc_trim(0); });
    if (LeerGelaufen)
        LeerGelaufen();
}

// One step of the front record; true once its evaluation has ended.
bool TAuswertung::Schritt(TAuftrag& Auftrag)
{
    switch (Auftrag.Stufe) {
    case TStufe::Neu:
        Beginnen(Auftrag);
        Stufe(Auftrag, TStufe::Karte, KartenGrenze());
        [[fallthrough]];
    case TStufe::Karte:
        if (Auftrag.Karte && !Auftrag.Karte->Angekommen && !Abgelaufen(Auftrag))
            return false;
        SeiteBauenUndAusgeben(Auftrag);
        [[fallthrough]];
    case TStufe::Ausgabe:
        if (!Auftrag.Ausgabe->BildFertig || !Auftrag.Ausgabe->DruckFertig)
            return false;
        ArchivStarten(Auftrag);
        [[fallthrough]];
    case TStufe::Archiv:
        if (!Auftrag.Ausgabe->ArchivFertig && !Abgelaufen(Auftrag))
            return false;
        Abschliessen(Auftrag);
        return true;
    }
    return true;
}

// Every stage ends at its bound at the latest: the timer comes back here then.
void TAuswertung::Stufe(TAuftrag& Auftrag, TStufe Stufe, std::chrono::milliseconds Grenze)
{
    Auftrag.Stufe = Stufe;
    Auftrag.Seit = TUhr::now();
    Auftrag.Grenze = Grenze;
    QTimer::singleShot(Grenze + Ms(1), &m_kontext, [this] { Weiter(); });
}

bool TAuswertung::Abgelaufen(const TAuftrag& Auftrag) const
{
    return TUhr::now() - Auftrag.Seit >= Auftrag.Grenze;
}

void TAuswertung::Beginnen(TAuftrag& Auftrag)
{
    if (Beginn)
        Beginn(*Auftrag.D);
    m_warten = std::make_unique<TWartenForm>(m_fenster);
    m_warten->NummerSetzen(NummerText(*Auftrag.D));
    m_warten->WasSetzen(Auftrag.D->Stichwort, AdressText(*Auftrag.D));
    m_warten->Zeigen();
    Auftrag.Vorab.Weitergeben(m_melder);
}

// The map's two requests each have their bound; a fetch that has not come back by then
// (and a little more) is not waited for.
std::chrono::milliseconds TAuswertung::KartenGrenze() const
{
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    return 2 * Ms(KartenDienst(einstellungen).Grenzen.ZeitMs) + Ms(2000);
}

// The answer of the fetch started at queueing; the user-interface thread never fetches itself.
TKartenAntwort TAuswertung::KarteNehmen(TAuftrag& Auftrag)
{
    TKartenAntwort antwort;
    if (Auftrag.Karte && Auftrag.Karte->Angekommen)
        return std::move(Auftrag.Karte->Antwort);
    antwort.Fehler = std::make_exception_ptr(
        Auftrag.Karte ? EHttpFehler("Die Karte kam nicht innerhalb von " +
                                    std::to_string(Auftrag.Grenze.count() / 1000) + " Sekunden")
                      : EHttpFehler("Die Karte konnte nicht angefragt werden"));
    return antwort;
}

// The page is built here, then drawn for the screen on a pool thread while the printers take
// it; the screen shows it as soon as it is drawn.
void TAuswertung::SeiteBauenUndAusgeben(TAuftrag& Auftrag)
{
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    const TSeitenQuellen quellen{einstellungen, Auftrag.StichwortInfo.get(), Auftrag.OrtInfo.get()};
    const TDepesche& D = *Auftrag.D;
    Auftrag.Seite = SeiteBauen(D, Auftrag.Stichwort, quellen, m_melder, KarteNehmen(Auftrag));
    TDruck& seite = *Auftrag.Seite;
    if (Auftrag.NachNeustart)
        seite.SetTitel(seite.Titel + NachNeustartTitel);
    seite.LogoMachen(); // once, not by every copy
    auto ausgabe = std::make_shared<TAusgabe>();
    Auftrag.Ausgabe = ausgabe;
    ausgabe->Bild = seite.Kopie();
    if (einstellungen.Archiv)
        ausgabe->Archiv = seite.Kopie();
    Stufe(Auftrag, TStufe::Ausgabe, Ms(einstellungen.DruckZeitgrenze) * 2 + ArchivGrenze);

    AufPool(
        m_ausgabe, m_kasten, [ausgabe] { ausgabe->Bild->BildMachen(ausgabe->BildMeldungen); },
        [this, ausgabe](std::exception_ptr) {
            ausgabe->BildFertig = true;
            m_seiteZeigen(ausgabe->Bild->Bild);
            Weiter();
        });
    DruckAnlegen();
    TDruckAusgabe::TSeite druck;
    druck.Alarm = Auftrag.Alarm;
    druck.NurNummern = Auftrag.NurNummern;
    druck.Vorlage = std::shared_ptr<const TDruck>(seite.Kopie());
    druck.Liste = SeitenDrucker(D, einstellungen);
    druck.Namen = einstellungen.DruckerNamen;
    m_druck->Drucken(std::move(druck), [this, ausgabe](TMeldungsPuffer Meldungen) {
        ausgabe->DruckMeldungen = std::move(Meldungen);
        ausgabe->DruckFertig = true;
        Weiter();
    });
}

// After the printers, so that its file does not keep CUPS and the processor from them.
void TAuswertung::ArchivStarten(TAuftrag& Auftrag)
{
    const std::shared_ptr<TAusgabe> ausgabe = Auftrag.Ausgabe;
    Stufe(Auftrag, TStufe::Archiv, ArchivGrenze);
    if (!ausgabe->Archiv) {
        ausgabe->ArchivFertig = true;
        return;
    }
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    auto name = std::make_shared<std::string>();
    // A disk that stalls holds only this thread, never the pool that draws the screen pages.
    m_archivFaden.Starten(
        m_kasten,
        [ausgabe, name, d = TDepesche(*Auftrag.D), erneut = Auftrag.Erneut, zeit = Jetzt(),
         verzeichnis = einstellungen.ArchivVerzeichnis] {
            try {
                *name = Archivieren(*ausgabe->Archiv, d, erneut, zeit, verzeichnis);
            } catch (const std::exception& E) {
                ausgabe->ArchivMeldungen.FehlerMelden(E);
            }
        },
        [this, ausgabe, name, alarm = Auftrag.Alarm](std::exception_ptr) {
            if (m_journal && alarm && !name->empty())
                m_journal->Archiviert(alarm);
            ausgabe->ArchivName = *name;
            ausgabe->ArchivFertig = true;
            Weiter();
        });
}

// Their reports follow in the order of one after another: the printers in list order, the
// screen page, the archive (which is the record when every printer failed). Last, the
// finished alarm goes to its consumers, then the log line and the history.
void TAuswertung::Abschliessen(TAuftrag& Auftrag)
{
    TAusgabe& ausgabe = *Auftrag.Ausgabe;
    const TEinstellungen& einstellungen = m_teile.Einstellungen;
    ausgabe.DruckMeldungen.Weitergeben(m_melder);
    ausgabe.BildMeldungen.Weitergeben(m_melder);
    if (!ausgabe.ArchivFertig)
        m_melder.Melden(u8"Archiv: die Seite ist nicht innerhalb von "_ansi +
                        std::to_string(ArchivGrenze.count() / 1000) +
                        " Sekunden geschrieben worden");
    else
        ausgabe.ArchivMeldungen.Weitergeben(m_melder);
    // An alarm printed again after a restart went to its consumers before; the monitor finds
    // it in the archive.
    if (!Auftrag.NachNeustart)
        m_teile.Alarme.Verteilen(
            AlarmBauen(*Auftrag.D, Auftrag.Erneut, einstellungen, Auftrag.Stichwort, *ausgabe.Bild,
                       ausgabe.ArchivFertig ? ausgabe.ArchivName : std::string()),
            m_melder);
    LogZeile(Auftrag);
    if (m_journal && Auftrag.Alarm) {
        if (m_druck && m_druck->Offen(Auftrag.Alarm))
            m_seitenOffen.insert(Auftrag.Alarm);
        else
            m_journal->Erledigt(Auftrag.Alarm);
    }
    if (!Auftrag.Erneut) {
        m_teile.Historie.Merken(std::move(Auftrag.D));
    }
}

void TAuswertung::LogZeile(const TAuftrag& Auftrag)
{
    const std::string& art = Auftrag.NachNeustart ? LogNeustart
                             : Auftrag.Erneut     ? LogErneut
                                                  : LogAusgewertet;
    const std::string zeile = art + "\"" + Auftrag.D->Telegramm + "\"";
    try {
        m_teile.FehlerLog.Eintragen(zeile);
    } catch (...) {
        // The record of the alarm goes to standard error (the journal) before the error
        // ends the evaluation.
        KonsolenZeile(zeile);
        throw;
    }
}

void TAuswertung::DruckAnlegen()
{
    if (m_druck)
        return;
    m_druck = std::make_unique<TDruckAusgabe>(m_drucksystem, m_melder,
                                              Ms(m_teile.Einstellungen.DruckZeitgrenze));
    if (!m_journal)
        return;
    TJournal& journal = *m_journal;
    m_druck->JobBegonnen = [&journal](std::uint64_t Alarm, int Nummer, const std::string& Queue) {
        journal.JobBegonnen(Alarm, Nummer, Queue, std::chrono::system_clock::now());
    };
    m_druck->JobUebergeben = [&journal](std::uint64_t Alarm, int Nummer) {
        journal.JobUebergeben(Alarm, Nummer);
    };
    m_druck->JobAufgegeben = [&journal](std::uint64_t Alarm, int Nummer) {
        journal.JobAufgegeben(Alarm, Nummer);
    };
    m_druck->SeiteErledigt = [this](std::uint64_t Alarm) {
        if (m_seitenOffen.erase(Alarm))
            m_journal->Erledigt(Alarm);
    };
}

// A missing or failing output device must not cost the alarm page: reported, and on.
void TAuswertung::AusgangSenden(const TStichwortElement& E, TMelder& Melder)
{
    try {
        m_teile.Leitungen.ComRaus(AusgangBefehl(E.AusgangCode));
    } catch (const std::exception& Fehler) {
        AusgangFehlerMelden(Fehler, Melder);
    }
}

// The requests run on the pool, side by side with those of the other records; the answer is
// the evaluation's when its page is built.
std::shared_ptr<TAuswertung::TKarte> TAuswertung::KarteStarten(TKartenDienst Dienst,
                                                               std::string Adresse, int Zoomstufe)
{
    auto karte = std::make_shared<TKarte>();
    auto antwort = std::make_shared<TKartenAntwort>();
    Dienst.Grenzen.Abbruch = &m_abbruch;
    AufPool(
        m_karten, m_kasten,
        [antwort, Dienst = std::move(Dienst), Adresse = std::move(Adresse), Zoomstufe] {
            *antwort = KarteHolen(Dienst, Adresse, Zoomstufe);
            GifVorab(*antwort);
        },
        [this, karte, antwort](std::exception_ptr Fehler) {
            karte->Antwort = std::move(*antwort);
            if (Fehler)
                karte->Antwort.Fehler = Fehler;
            karte->Angekommen = true;
            Weiter();
        });
    return karte;
}

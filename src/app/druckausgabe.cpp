#include "druckausgabe.h"

#include "common/text.h"
#include "common/zeit.h"

#include <algorithm>

namespace {

std::string Vorgang(const std::string& Drucker, int Nummer)
{
    return (Drucker.empty() ? std::string("Drucker") : "Drucker \"" + Drucker + "\"") +
           " - Druckvorgang Nr. " + std::to_string(Nummer);
}

} // namespace

TDruckAusgabe::TDruckAusgabe(TDrucksystem& System, TMelder& Melder,
                             std::chrono::milliseconds Zeitgrenze)
    : m_system(System), m_melder(Melder),
      m_zeitgrenze(std::max(Zeitgrenze, std::chrono::milliseconds(1)))
{
    m_nachdruckTakt.setInterval(NachdruckAbstand);
    QObject::connect(&m_nachdruckTakt, &QTimer::timeout, &m_kontext, [this] { Nachdrucken(); });
}

// Jobs still hanging keep what they draw and print on their own threads; what they post
// back is dropped with the box.
TDruckAusgabe::~TDruckAusgabe() = default;

bool TDruckAusgabe::Offen(std::uint64_t Alarm) const
{
    const auto gleich = [Alarm](const TJob& J) { return J.Alarm == Alarm; };
    return std::any_of(m_nachdruck.begin(), m_nachdruck.end(), gleich) ||
           std::any_of(m_laufend.begin(), m_laufend.end(),
                       [&](const auto& L) { return gleich(L.second.Job); });
}

bool TDruckAusgabe::Haengt(const std::string& Queue) const
{
    const auto h = m_haengt.find(Queue);
    return h != m_haengt.end() && h->second > 0;
}

void TDruckAusgabe::Drucken(TSeite Seite, TFertig Fertig)
{
    MELVORAD_FADEN(m_kasten);
    auto stapel = std::make_shared<TStapel>();
    stapel->Fertig = std::move(Fertig);
    stapel->Meldungen.resize(Seite.Liste.size());
    stapel->Offen = 1; // until every job is planned
    const std::uint64_t folge = ++m_folge;
    ListeHolen([this, stapel, folge, seite = std::move(Seite)](const TListe* Liste) {
        Planen(stapel, folge, seite, Liste);
        StapelTeilFertig(stapel);
    });
}

// The printer list is asked on a thread of its own; who asks while it is under way gets the
// same answer. Without an answer within the bound the system counts as hanging until that
// request returns, and everyone gets none at once.
void TDruckAusgabe::ListeHolen(TMitListe Weiter)
{
    if (m_listeHaengt) {
        Weiter(nullptr);
        return;
    }
    // In a storm the pages follow each other within fractions of a second: the list of a
    // moment ago still holds, and asking CUPS again would only keep the printers waiting.
    if (m_letzteListe && TUhr::now() - m_letzteListeZeit < ListeFrisch) {
        Weiter(&*m_letzteListe);
        return;
    }
    m_listeWartende.push_back(std::move(Weiter));
    if (m_listeUnterwegs)
        return;
    m_listeUnterwegs = true;
    const std::uint64_t runde = ++m_listeRunde;
    auto liste = std::make_shared<TListe>();
    m_listenFaden.Starten(
        m_kasten,
        [liste, &system = m_system, grenze = m_zeitgrenze] {
            liste->Installiert = system.Drucker();
            if (liste->Installiert.empty())
                liste->Antwortet = system.Antwortet(grenze);
        },
        [this, runde, liste](std::exception_ptr) { ListeDa(runde, std::move(*liste)); });
    QTimer::singleShot(m_zeitgrenze, &m_kontext, [this, runde] {
        if (!m_listeUnterwegs || runde != m_listeRunde || m_listeHaengt)
            return;
        m_listeHaengt = true;
        m_melder.Melden("Das Drucksystem (CUPS) antwortet nicht seit " +
                        SekundenText(m_zeitgrenze) +
                        u8": die Seiten werden gedruckt, sobald es wieder antwortet"_ansi);
        for (TMitListe& weiter : std::exchange(m_listeWartende, {}))
            weiter(nullptr);
    });
}

void TDruckAusgabe::ListeDa(std::uint64_t Runde, TListe Liste)
{
    if (Runde != m_listeRunde)
        return;
    m_listeUnterwegs = false;
    if (!Liste.Installiert.empty()) {
        m_letzteListe = Liste;
        m_letzteListeZeit = TUhr::now();
    } else {
        m_letzteListe.reset();
    }
    if (m_listeHaengt) {
        m_listeHaengt = false;
        m_melder.Melden("Das Drucksystem (CUPS) antwortet wieder");
    }
    for (TMitListe& weiter : std::exchange(m_listeWartende, {}))
        weiter(&Liste);
    if (!m_nachdruck.empty())
        Nachdrucken();
}

void TDruckAusgabe::Planen(const std::shared_ptr<TStapel>& Stapel, std::uint64_t Folge,
                           const TSeite& Seite, const TListe* Liste)
{
    const auto gewollt = [&](int Nummer) {
        return Seite.NurNummern.empty() || Seite.NurNummern.count(Nummer) > 0;
    };
    const auto job = [&](std::size_t I) {
        TJob j;
        j.Folge = Folge;
        j.Alarm = Seite.Alarm;
        j.Vorlage = Seite.Vorlage;
        j.Eintrag = Seite.Liste[I];
        j.Name = I < Seite.Namen.size() ? Seite.Namen[I] : std::string();
        j.Auftrag.Nummer = int(I) + 1;
        j.Auftrag.Drucker = j.Name;
        j.Seit = TUhr::now();
        return j;
    };
    if (!Liste || (Liste->Installiert.empty() && !Liste->Antwortet && !Seite.Liste.empty())) {
        const std::string grund = Liste ? "CUPS ist nicht erreichbar" : "CUPS antwortet nicht";
        for (std::size_t i = 0; i < Seite.Liste.size(); ++i)
            if (gewollt(int(i) + 1))
                Beiseite(job(i), &Stapel->Meldungen[i], grund);
        return;
    }
    std::vector<TDruckAuftrag> auftraege =
        DruckAuftraegePlanen(Seite.Liste, Seite.Namen, Liste->Installiert, m_system, Stapel->Vorab);
    for (std::size_t i = 0; i < auftraege.size(); ++i) {
        TDruckAuftrag& auftrag = auftraege[i];
        if (!gewollt(auftrag.Nummer))
            continue;
        auftrag.Meldungen.Weitergeben(Stapel->Meldungen[i]);
        auftrag.Meldungen.Texte.clear();
        if (auftrag.Index < 0)
            continue;
        TJob j = job(i);
        j.Auftrag = std::move(auftrag);
        const std::string queue = j.Auftrag.Drucker;
        const bool dahinter = Wartet(queue);
        if (Haengt(queue))
            Beiseite(std::move(j), &Stapel->Meldungen[i], "er antwortet nicht");
        else if (dahinter)
            Beiseite(std::move(j), &Stapel->Meldungen[i],
                     u8"ältere Seiten warten noch auf ihn"_ansi);
        else
            Starten(std::move(j), Stapel);
    }
}

void TDruckAusgabe::Starten(TJob Job, std::shared_ptr<TStapel> Stapel)
{
    const std::uint64_t nummer = ++m_naechster;
    if (JobBegonnen && Job.Alarm)
        JobBegonnen(Job.Alarm, Job.Auftrag.Nummer, Job.Auftrag.Drucker);
    struct TErgebnis {
        TDruckAuftrag Auftrag;
        bool Uebergeben = false;
    };
    auto ergebnis = std::make_shared<TErgebnis>();
    ergebnis->Auftrag = Job.Auftrag;
    std::shared_ptr<TDruck> kopie(Job.Vorlage->Kopie());
    std::shared_ptr<TDrucksystem> system(m_system.Einzeln());
    if (Stapel)
        ++Stapel->Offen;
    std::unique_ptr<TFaden>& faden = m_faeden[Job.Auftrag.Drucker];
    if (!faden)
        faden = std::make_unique<TFaden>();
    m_laufend[nummer] = TLaufend{std::move(Job), std::move(Stapel), false};
    faden->Starten(
        m_kasten,
        [ergebnis, kopie, system] {
            ergebnis->Uebergeben = kopie->AuftragDrucken(ergebnis->Auftrag, *system);
        },
        [this, nummer, ergebnis](std::exception_ptr) {
            Zurueck(nummer, ergebnis->Uebergeben, std::move(ergebnis->Auftrag.Meldungen));
        });
    QTimer::singleShot(m_zeitgrenze, &m_kontext, [this, nummer] { Abgelaufen(nummer); });
}

// The job goes on in the printing system; its evaluation no longer waits for it, and the
// queue counts as hanging until it returns.
void TDruckAusgabe::Abgelaufen(std::uint64_t Nummer)
{
    const auto l = m_laufend.find(Nummer);
    if (l == m_laufend.end() || l->second.Zuspaet)
        return;
    TLaufend& laufend = l->second;
    laufend.Zuspaet = true;
    ++m_haengt[laufend.Job.Auftrag.Drucker];
    ++m_haengend;
    if (const std::shared_ptr<TStapel> stapel = std::exchange(laufend.Stapel, nullptr)) {
        stapel->Meldungen[std::size_t(laufend.Job.Auftrag.Nummer - 1)].Melden(
            Vorgang(laufend.Job.Auftrag.Drucker, laufend.Job.Auftrag.Nummer) +
            ": der Drucker antwortet nicht seit " + SekundenText(m_zeitgrenze) +
            u8"; die Seite wird gedruckt, sobald er wieder antwortet"_ansi);
        StapelTeilFertig(stapel);
    }
}

void TDruckAusgabe::Zurueck(std::uint64_t Nummer, bool Uebergeben, TMeldungsPuffer Meldungen)
{
    const auto l = m_laufend.find(Nummer);
    if (l == m_laufend.end())
        return;
    TLaufend laufend = std::move(l->second);
    m_laufend.erase(l);
    TJob& job = laufend.Job;
    const std::uint64_t alarm = job.Alarm;
    if (laufend.Zuspaet) {
        --m_haengt[job.Auftrag.Drucker];
        --m_haengend;
    }
    const bool spaet = laufend.Zuspaet || !laufend.Stapel;
    if (Uebergeben) {
        if (JobUebergeben && job.Alarm)
            JobUebergeben(job.Alarm, job.Auftrag.Nummer);
        if (spaet)
            m_melder.Melden(Vorgang(job.Auftrag.Drucker, job.Auftrag.Nummer) + " \"" +
                            job.Vorlage->Titel + u8"\" nachträglich gedruckt, "_ansi +
                            SekundenText(TUhr::now() - job.Seit) + " nach dem ersten Versuch");
    } else if (laufend.Stapel) {
        // Refused within its bound: reported with the page, as every failed job is.
        TMelder& melder = laufend.Stapel->Meldungen[std::size_t(job.Auftrag.Nummer - 1)];
        Meldungen.Weitergeben(melder);
        job.Auftrag.Meldungen = {};
        Beiseite(std::move(job), &melder, "der Drucker hat ihn nicht angenommen");
    } else {
        job.Auftrag.Meldungen = {};
        Beiseite(std::move(job), nullptr, {});
    }
    if (laufend.Stapel)
        StapelTeilFertig(laufend.Stapel);
    if (Uebergeben)
        ErledigtPruefen(alarm);
    // The next waiting page goes at once after one that printed or a printer that answers
    // again; after a refusal only at the next turn of the clock.
    if (Uebergeben || laufend.Zuspaet)
        Nachdrucken();
}

// Pages for Queue (or for a printer not known yet) that wait or are being tried again: a new
// one goes behind them.
bool TDruckAusgabe::Wartet(const std::string& Queue) const
{
    const auto davor = [&](const TJob& J) {
        return J.Auftrag.Drucker == Queue || J.Auftrag.Index < 0;
    };
    return std::any_of(m_nachdruck.begin(), m_nachdruck.end(), davor) ||
           std::any_of(m_laufend.begin(), m_laufend.end(), [&](const auto& L) {
               return !L.second.Stapel && !L.second.Zuspaet && davor(L.second.Job);
           });
}

// A job tried again later keeps its place among the pages of its printer. Melder says so
// when it is first set aside; attempts after that stay quiet until it prints.
void TDruckAusgabe::Beiseite(TJob Job, TMelder* Melder, const std::string& Grund)
{
    if (Melder)
        Melder->Melden(Vorgang(Job.Auftrag.Drucker, Job.Auftrag.Nummer) +
                       u8" wird später gedruckt ("_ansi + Grund +
                       u8"); das Programm versucht es weiter, bis der Drucker ihn annimmt"_ansi);
    const auto stelle =
        std::upper_bound(m_nachdruck.begin(), m_nachdruck.end(), Job.Folge,
                         [](std::uint64_t Folge, const TJob& W) { return Folge < W.Folge; });
    m_nachdruck.insert(stelle, std::move(Job));
    if (!m_nachdruckTakt.isActive())
        m_nachdruckTakt.start();
}

void TDruckAusgabe::StapelTeilFertig(const std::shared_ptr<TStapel>& Stapel)
{
    if (--Stapel->Offen > 0 || Stapel->Gemeldet)
        return;
    Stapel->Gemeldet = true;
    TMeldungsPuffer alle = Stapel->Vorab;
    for (const TMeldungsPuffer& m : Stapel->Meldungen)
        m.Weitergeben(alle);
    // Never from inside the caller's own Drucken.
    m_kasten.Posten([fertig = Stapel->Fertig, alle = std::move(alle)] {
        if (fertig)
            fertig(alle);
    });
}

void TDruckAusgabe::Nachdrucken()
{
    const TUhr::time_point jetzt = TUhr::now();
    for (auto j = m_nachdruck.begin(); j != m_nachdruck.end();) {
        if (jetzt - j->Seit < NachdruckGrenze) {
            ++j;
            continue;
        }
        m_melder.Melden(Vorgang(j->Auftrag.Drucker, j->Auftrag.Nummer) + " \"" + j->Vorlage->Titel +
                        "\" aufgegeben: seit " + std::to_string(NachdruckGrenze.count()) +
                        " Minuten nimmt der Drucker ihn nicht an");
        if (JobAufgegeben && j->Alarm)
            JobAufgegeben(j->Alarm, j->Auftrag.Nummer);
        const std::uint64_t alarm = j->Alarm;
        j = m_nachdruck.erase(j);
        ErledigtPruefen(alarm);
    }
    if (m_nachdruck.empty()) {
        m_nachdruckTakt.stop();
        return;
    }
    ListeHolen([this](const TListe* Liste) { NachdruckPlanen(Liste); });
}

// The oldest waiting page of each printer that answers, one at a time per printer, planned
// again against the printers as they are now.
void TDruckAusgabe::NachdruckPlanen(const TListe* Liste)
{
    if (!Liste || Liste->Installiert.empty())
        return;
    std::set<std::string> belegt;
    for (const auto& [nummer, laufend] : m_laufend)
        belegt.insert(laufend.Job.Auftrag.Drucker);
    for (auto j = m_nachdruck.begin(); j != m_nachdruck.end();) {
        TMeldungsPuffer planung;
        std::vector<TDruckAuftrag> neu =
            DruckAuftraegePlanen({j->Eintrag}, {j->Name}, Liste->Installiert, m_system, planung);
        if (neu.empty() || neu[0].Index < 0) {
            ++j; // not installed now: reported when given up
            continue;
        }
        const std::string queue = neu[0].Drucker;
        if (belegt.count(queue) || Haengt(queue)) {
            belegt.insert(queue); // the pages after it wait behind it
            ++j;
            continue;
        }
        belegt.insert(queue);
        TJob job = std::move(*j);
        j = m_nachdruck.erase(j);
        const int nummer = job.Auftrag.Nummer;
        job.Auftrag = std::move(neu[0]);
        job.Auftrag.Nummer = nummer;
        job.Auftrag.Meldungen = {};
        Starten(std::move(job), nullptr);
    }
}

void TDruckAusgabe::ErledigtPruefen(std::uint64_t Alarm)
{
    if (Alarm && SeiteErledigt && !Offen(Alarm))
        SeiteErledigt(Alarm);
}

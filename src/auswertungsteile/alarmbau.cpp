/*
 * Fills the record of a finished alarm, and rebuilds such records from the archive directory.
 * ArchivAlarme gets the archived telegrams in order from ArchivFolge, keeps the newest, parses and
 * looks up each one again and passes the result to AlarmBauen. Time, hand mark and repeat mark are
 * taken from the file's name, so the parsing here must match the way Archivieren builds names.
 */
#include "alarmbau.h"

#include "seite/tdruckdepesche.h"
#include "tarchiv.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <tuple>

namespace {

// Lookups of a rebuilt alarm were reported when it was evaluated; not again.
class TStillerMelder : public TMelder {
public:
    void Melden(const std::string&) override {}
};

// The moment in an archive name "yyyy-mm-dd_hh-nn-ss_Nr...", local time; none when the name
// does not start with one.
std::optional<TAlarm::TUhr::time_point> NamensZeit(const std::string& Name)
{
    std::tm t{};
    char rest = 0;
    // Seven conversions: six numbers and the letter after "N", so a name that ends before "_Nr" is
    // refused. "2024-03-05_14-07-09_Nr12" gives 2024, 3, 5, 14, 7, 9 and "r".
    if (std::sscanf(Name.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d_N%c", &t.tm_year, &t.tm_mon, &t.tm_mday,
                    &t.tm_hour, &t.tm_min, &t.tm_sec, &rest) != 7 ||
        rest != 'r')
        return std::nullopt;
    // A tm counts years from 1900 and months from 0, so 2024 and 3 become 124 and 2. The -1 lets
    // mktime work out whether summer time applied; a fixed 0 would shift summer alarms.
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    const std::time_t sekunden = std::mktime(&t);
    if (sekunden == std::time_t(-1))
        return std::nullopt;
    return TAlarm::TUhr::from_time_t(sekunden);
}

bool Erneut(const std::string& Name)
{
    const std::size_t stelle = Name.find("_erneut");
    // The mark counts only at the end or before a counter: "_Nr12_erneut" and "_Nr12_erneut-2"
    // both match. 7 is the mark's length.
    return stelle != std::string::npos && (stelle + 7 == Name.size() || Name[stelle + 7] == '-');
}

} // namespace

std::shared_ptr<const TAlarm> AlarmBauen(const TDepesche& D, bool Erneut,
                                         const TEinstellungen& Einstellungen,
                                         const TStichwortElement* Stichwort, const TDruck& Seite,
                                         std::string Archiv, TAlarm::TUhr::time_point Ausgewertet)
{
    auto alarm = std::make_shared<TAlarm>();
    alarm->Depesche = D;
    alarm->Depesche.OnDepescheKomplett = nullptr;
    alarm->Depesche.Puffer.clear();
    alarm->Erneut = Erneut;
    alarm->Vollalarm = IstWache(D, Einstellungen);
    alarm->Alarmseite = AlarmSeite(D, Einstellungen);
    alarm->Ausgewertet = Ausgewertet;
    // Copied, so the record does not depend on a table that may be replaced while the program
    // runs.
    if (Stichwort)
        alarm->Stichwort = *Stichwort;
    if (const auto* seite = dynamic_cast<const TDruckDepesche*>(&Seite)) {
        const TDruckAuswertung& a = *seite->Daten->Auswertung;
        alarm->Ort = TOrtErgebnis{a.Hinweise, a.Anfahrt, a.Hydranten};
        alarm->Karte = a.Karte;
    }
    // Takes the image as it is now, so a page whose image is wanted must be drawn before this
    // call.
    alarm->Seite = Seite.Bild;
    alarm->Archiv = std::move(Archiv);
    return alarm;
}

// The archive's alarms in the order they were evaluated: by the time in their name, and
// within one second by when their file was written (the names of one second sort by number).
static std::vector<std::pair<TAlarm::TUhr::time_point, TArchivEintrag>>
ArchivFolge(const std::filesystem::path& Verzeichnis)
{
    std::vector<
        std::tuple<TAlarm::TUhr::time_point, std::filesystem::file_time_type, TArchivEintrag>>
        folge;
    for (TArchivEintrag& eintrag : ArchivLesen(Verzeichnis)) {
        const auto zeit = NamensZeit(eintrag.Name);
        std::error_code fehler;
        // On failure this gives the smallest file time, so the entry sorts first within its second
        // instead of being dropped.
        const auto geschrieben =
            std::filesystem::last_write_time(Verzeichnis / (eintrag.Name + ".txt"), fehler);
        if (zeit)
            folge.emplace_back(*zeit, geschrieben, std::move(eintrag));
    }
    // The write time decides within a second because by name "_Nr10" comes before "_Nr9". Equal
    // times keep the order of ArchivLesen, hence the stable sort.
    std::stable_sort(folge.begin(), folge.end(), [](const auto& A, const auto& B) {
        return std::tie(std::get<0>(A), std::get<1>(A)) < std::tie(std::get<0>(B), std::get<1>(B));
    });
    std::vector<std::pair<TAlarm::TUhr::time_point, TArchivEintrag>> ergebnis;
    for (auto& [zeit, geschrieben, eintrag] : folge)
        ergebnis.emplace_back(zeit, std::move(eintrag));
    return ergebnis;
}

std::vector<std::shared_ptr<const TAlarm>> ArchivAlarme(const TSeitenQuellen& Quellen,
                                                        const std::filesystem::path& Verzeichnis,
                                                        std::size_t Anzahl,
                                                        TAlarm::TUhr::time_point SeiteAb)
{
    auto folge = ArchivFolge(Verzeichnis);
    // With 5 entries and Anzahl 3 the 2 oldest go.
    if (folge.size() > Anzahl)
        folge.erase(folge.begin(), folge.end() - std::ptrdiff_t(Anzahl));
    TEinstellungen ohneKarte = Quellen.Einstellungen;
    ohneKarte.KarteAn = false;
    const TSeitenQuellen quellen{ohneKarte, Quellen.StichwortInfo, Quellen.OrtInfo};
    TStillerMelder melder;
    std::vector<std::shared_ptr<const TAlarm>> alarme;
    for (const auto& [zeit, eintrag] : folge) {
        // One try for each entry, so a bad telegram costs only itself. As the trimming came first,
        // the result can then hold fewer than Anzahl alarms.
        try {
            TDepesche d;
            d.Zerlegen(eintrag.Telegramm);
            const std::time_t sekunden = TAlarm::TUhr::to_time_t(zeit);
            std::tm lokal{};
            localtime_r(&sekunden, &lokal);
            d.Zeitpunkt = KodiereZeit({lokal.tm_year + 1900, lokal.tm_mon + 1, lokal.tm_mday,
                                       lokal.tm_hour, lokal.tm_min, lokal.tm_sec, 0});
            d.VonHand = eintrag.Name.find("_hand") != std::string::npos;
            const bool voll = IstWache(d, ohneKarte);
            const TStichwortElement* stichwort =
                voll ? StichwortSuchen(d, quellen, melder) : nullptr;
            const auto seite = SeiteBauen(d, stichwort, quellen, melder);
            if (zeit >= SeiteAb)
                seite->Drucken();
            alarme.push_back(AlarmBauen(d, Erneut(eintrag.Name), ohneKarte, stichwort, *seite,
                                        eintrag.HatSeite ? eintrag.Name + ".pdf" : std::string(),
                                        zeit));
        } catch (const std::exception&) {
            // A telegram that no longer parses is on record in the archive; the monitor does
            // without it.
        }
    }
    return alarme;
}

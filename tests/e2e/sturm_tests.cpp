// A storm night on the real program: several dispatches within a second while the map service
// is slow. Each command leaves as its telegram completes, not after the evaluations before it;
// the evaluations still follow one another: log lines, print jobs per printer and the archive
// in the order the telegrams came.

#include "common/text.h"
#include "stoerung.h"
#include "tstation.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <set>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A slow service: each answer after this long, so one map takes twice that.
constexpr auto KarteLangsam = 1000ms;

struct TSendung {
    std::string Telegramm; // Windows-1252, without its NUL
    std::string Befehl;    // on the output line; empty for another unit
};

TSendung Voll(const char* Stichwort, const char* Code, int Nummer)
{
    return {"Wache / Toralarm:12:34*" + std::string(Stichwort) +
                u8"*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO 7*"_ansi +
                std::to_string(Nummer) + "*SR",
            std::string("@0100") + Code + "\r"};
}

TSendung Andere(int Nummer)
{
    return {"RTW Lindenhain:08:15*RD 1*Sturz*Wohnhaus*Waldweg 3*Wohnhaus**Lindenhain*Schulz**" +
                std::to_string(Nummer) + "*--",
            ""};
}

const std::vector<TSendung> Sturm = {Voll("F1", "11", 5001), Voll("F2", "12", 5002),
                                     Andere(5003),           Voll("F3", "13", 5004),
                                     Voll("F4", "14", 5005), Voll("F BMA", "15", 5006)};

std::string Titel(const TSendung& S)
{
    const std::size_t ende = S.Telegramm.rfind('*');
    const std::size_t anfang = S.Telegramm.rfind('*', ende - 1) + 1;
    return "Einsatzdepesche " + S.Telegramm.substr(anfang, ende - anfang) + " - FW Nordstadt-S" +
           "ü" + "d";
}

std::string Burst()
{
    std::string bytes;
    for (const TSendung& s : Sturm)
        bytes += s.Telegramm + '\0';
    return bytes;
}

// The telegrams the archive holds, each with whether its page is there.
std::multiset<std::pair<std::string, bool>> Archiv(const TStation& Station)
{
    std::multiset<std::pair<std::string, bool>> archiv;
    std::error_code fehler;
    for (const auto& datei : fs::directory_iterator(Station.Verzeichnis.Datei("Archiv"), fehler)) {
        if (datei.path().extension() != ".txt")
            continue;
        std::ifstream text(datei.path(), std::ios::binary);
        archiv.emplace(std::string(std::istreambuf_iterator<char>(text), {}),
                       fs::exists(fs::path(datei.path()).replace_extension(".pdf")));
    }
    return archiv;
}

// Each queue's jobs in the order CUPS took them: title and copies.
std::map<std::string, std::vector<std::pair<std::string, int>>> JeDrucker(const TStation& Station)
{
    std::map<std::string, std::vector<std::pair<std::string, int>>> jobs;
    for (const auto& a : Station.Cupsd->Auftraege())
        jobs[a.Drucker].emplace_back(a.Name, a.Kopien);
    return jobs;
}

} // namespace

TEST(Sturm, BefehleSofortAuswertungenDerReiheNach)
{
    TStation station({.KarteVerzoegerung = KarteLangsam});
    VORAUSSETZUNG(station.Mangel());
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Burst());

    std::string befehle;
    std::vector<std::string> meldungen;
    std::multiset<std::pair<std::string, bool>> archiv;
    std::vector<std::pair<std::string, int>> buero, halle;
    for (const TSendung& s : Sturm) {
        befehle += s.Befehl;
        meldungen.push_back(Ausgewertet(s.Telegramm));
        archiv.emplace(s.Telegramm, true);
        buero.emplace_back(Titel(s), s.Befehl.empty() ? 1 : 2);
        halle.emplace_back(Titel(s), 1);
    }
    // One command per full dispatch in the order the telegrams completed, all of them out
    // while the maps are still being fetched: no evaluation has ended yet.
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= befehle.size(); }, 10s))
        << Zustand(station, *programm);
    EXPECT_EQ(ausgang.Bytes(), befehle);
    EXPECT_TRUE(station.Meldungen().empty()) << Zustand(station, *programm);

    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= Sturm.size(); }, 60s))
        << Zustand(station, *programm);
    EXPECT_EQ(station.Meldungen(), meldungen);
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2 * Sturm.size(), 30s));
    const auto jobs = JeDrucker(station);
    EXPECT_EQ(jobs.at("Buero"), buero);
    EXPECT_EQ(jobs.at("Halle"), halle);
    EXPECT_EQ(Archiv(station), archiv);
    EXPECT_EQ(ausgang.Bytes(), befehle);
}

// A queue that refuses its jobs all through the burst: its first job is reported as refused
// and every one of its pages as printed later, right before the log line of its dispatch; the
// other queue prints every page in order. Once the queue takes jobs again, it prints every
// page once, in the order of the telegrams, and says so.
TEST(Sturm, EinDruckerFaelltAusDieAnderenDrucken)
{
    TStation station({.KarteVerzoegerung = 100ms});
    VORAUSSETZUNG(station.Mangel());
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Cupsd->Ablehnen("Halle");
    station.Eingang.Schreiben(Burst());

    ASSERT_TRUE(WarteBis([&] { return station.Meldungen().size() >= 2 * Sturm.size() + 1; }, 60s))
        << Zustand(station, *programm);
    const auto meldungen = station.Meldungen();
    ASSERT_EQ(meldungen.size(), 2 * Sturm.size() + 1) << Zustand(station, *programm);
    EXPECT_EQ(meldungen[0].rfind("Drucker \"Halle\" - Druckvorgang Nr. 2 fehlgeschlagen: "
                                 "EDruckFehler: ",
                                 0),
              0u)
        << meldungen[0];
    std::vector<std::pair<std::string, int>> buero, halle;
    for (std::size_t i = 0; i < Sturm.size(); ++i) {
        SCOPED_TRACE(Sturm[i].Telegramm);
        const std::string& spaeter = meldungen[2 * i + 1];
        EXPECT_EQ(spaeter.rfind(u8"Drucker \"Halle\" - Druckvorgang Nr. 2 wird später gedruckt"_ansi,
                                0),
                  0u)
            << spaeter;
        EXPECT_EQ(meldungen[2 * i + 2], Ausgewertet(Sturm[i].Telegramm));
        buero.emplace_back(Titel(Sturm[i]), Sturm[i].Befehl.empty() ? 1 : 2);
        halle.emplace_back(Titel(Sturm[i]), 1);
    }
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(Sturm.size(), 30s));
    EXPECT_EQ(JeDrucker(station).at("Buero"), buero);

    station.Cupsd->Annehmen("Halle");
    ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2 * Sturm.size(), 60s))
        << Zustand(station, *programm);
    EXPECT_EQ(JeDrucker(station).at("Halle"), halle);
    const auto danach = station.Meldungen();
    const auto nachgedruckt = std::count_if(danach.begin(), danach.end(), [](const std::string& M) {
        return M.find(u8"nachträglich gedruckt"_ansi) != std::string::npos;
    });
    EXPECT_EQ(nachgedruckt, std::ptrdiff_t(Sturm.size()));
}

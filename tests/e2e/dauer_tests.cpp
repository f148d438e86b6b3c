// Soak on the real program: many telegrams in bursts, at full speed into the input pty and
// at 9600 baud from melvorad-leitstelle, with the map service and the CUPS queues live.
// Every telegram gives exactly one log line with its own text, in order; the output line
// carries one command per full dispatch; the resident memory at the end stays near the
// memory after the first 100. MELVORAD_DAUER_ANZAHL sets the count (scripts/dauertest runs
// 5,000); the figures are printed.

#include "common/text.h"
#include "tsocatpaar.h"
#include "tstation.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace std::chrono_literals;

namespace {

// Resident memory may grow this much after the first 100 telegrams (Qt's and fontconfig's
// caches fill during the first pages; a leak of a page or a record per telegram does not fit).
constexpr long SpielraumKb = 16 * 1024;
constexpr std::size_t Messpunkt = 100; // or half the run, when it is shorter

struct TSendung {
    std::string Telegramm; // without its NUL
    std::string Befehl;    // on the output line; empty for another unit
};

struct TStichwort {
    const char* Stichwort;
    const char* Befehl;
};
constexpr TStichwort Stichworte[] = {
    {"F1", "@010011\r"}, {"F BMA", "@010015\r"}, {"TH1", "@010021\r"}, {"F3", "@010013\r"}};

// Full dispatches with four keywords and, every seventh, one for another unit; each with a
// number of its own, so that a merged, lost or repeated one shows.
std::vector<TSendung> Sendungen(std::size_t Anzahl)
{
    std::vector<TSendung> sendungen;
    for (std::size_t i = 0; i < Anzahl; ++i) {
        const std::string nummer = std::to_string(100000 + i);
        if (i % 7 == 6) {
            sendungen.push_back({"RTW Lindenhain:08:15*RD 1*Sturz*Wohnhaus*Waldweg "
                                 "3*Wohnhaus**Lindenhain*Schulz**" +
                                     nummer + "*--",
                                 ""});
            continue;
        }
        const TStichwort& s = Stichworte[i % std::size(Stichworte)];
        sendungen.push_back({"Wache / Toralarm:12:34*" + std::string(s.Stichwort) +
                                 u8"*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO "
                                 u8"7*"_ansi +
                                 nummer + "*SR",
                             s.Befehl});
    }
    return sendungen;
}

std::size_t Anzahl(std::size_t Vorgabe)
{
    const char* wert = std::getenv("MELVORAD_DAUER_ANZAHL");
    return wert && std::atoi(wert) > 0 ? std::size_t(std::atoi(wert)) : Vorgabe;
}

// Lines of the event log, counted without parsing (it is read often).
std::size_t Zeilen(const TStation& Station)
{
    std::ifstream datei(Station.Verzeichnis.Datei("FehlerLog.txt"), std::ios::binary);
    std::size_t zeilen = 0;
    // The start-up check's findings depend on the machine (its locale) and are not counted.
    for (std::string zeile; std::getline(datei, zeile);)
        zeilen += zeile.find(u8"Startprüfung: "_ansi) == std::string::npos;
    return zeilen;
}

// Bursts of one to twelve telegrams, sized by a fixed seed so that a failure repeats.
std::vector<std::string> Buendel(const std::vector<TSendung>& Sendungen)
{
    std::minstd_rand zufall(4711);
    std::vector<std::string> buendel;
    for (std::size_t i = 0; i < Sendungen.size();) {
        const std::size_t n = std::min<std::size_t>(1 + zufall() % 12, Sendungen.size() - i);
        std::string bytes;
        for (std::size_t k = 0; k < n; ++k)
            bytes += Sendungen[i + k].Telegramm + '\0';
        buendel.push_back(bytes);
        i += n;
    }
    return buendel;
}

class Dauerlauf : public ::testing::Test {
protected:
    // Sends every burst with Senden and checks what the station has afterwards.
    void Laufen(TStation& Station, const std::vector<TSendung>& Sendungen,
                const std::function<void(const std::string&)>& Senden)
    {
        TMitschnitt ausgang(Station.Ausgang);
        const auto programm = Station.Starten();
        ASSERT_TRUE(programm);
        const auto beginn = std::chrono::steady_clock::now();
        const std::size_t messpunkt = std::min(Messpunkt, Sendungen.size() / 2);
        long nachHundert = -1;
        std::size_t gesendet = 0;
        for (const std::string& buendel : Buendel(Sendungen)) {
            // At most about fifty telegrams ahead of the evaluation, so the backlog stays
            // the same through the run and the memory figures compare.
            ASSERT_TRUE(WarteBis(
                [&] {
                    const std::size_t zeilen = Zeilen(Station);
                    if (nachHundert < 0 && zeilen >= messpunkt)
                        nachHundert = programm->SpeicherKb();
                    return gesendet < zeilen + 50;
                },
                60s))
                << programm->Konsole();
            // Senden asserts; a burst that did not go out ends the run here.
            ASSERT_NO_FATAL_FAILURE(Senden(buendel));
            gesendet += std::size_t(std::count(buendel.begin(), buendel.end(), '\0'));
        }
        ASSERT_TRUE(WarteBis(
            [&] {
                if (nachHundert < 0 && Zeilen(Station) >= messpunkt)
                    nachHundert = programm->SpeicherKb();
                return Zeilen(Station) >= Sendungen.size();
            },
            120s))
            << Zeilen(Station) << " von " << Sendungen.size() << "\n"
            << programm->Konsole();
        const double sekunden =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - beginn).count();
        const long amEnde = programm->SpeicherKb();

        std::vector<std::string> erwartet;
        std::string befehle;
        std::size_t voll = 0;
        for (const TSendung& s : Sendungen) {
            erwartet.push_back("Depesche ausgewertet: \"" + s.Telegramm + "\"");
            befehle += s.Befehl;
            voll += !s.Befehl.empty();
        }
        EXPECT_EQ(Station.Meldungen(), erwartet);
        EXPECT_TRUE(WarteBis([&] { return ausgang.Bytes().size() >= befehle.size(); }, 5s));
        EXPECT_EQ(ausgang.Bytes(), befehle);
        EXPECT_EQ(Station.KartenZiele().size(), 2 * voll);
        // Two jobs per dispatch; CUPS keeps only the latest jobs, their ids count on.
        ASSERT_TRUE(WarteBis(
            [&] {
                const auto auftraege = Station.Cupsd->Auftraege();
                return !auftraege.empty() && auftraege.back().Id == int(2 * Sendungen.size());
            },
            30s));

        std::printf("%zu Depeschen (%zu voll) in %.1f s, %.0f ms je Depesche\n"
                    "VmRSS nach %zu: %ld kB, am Ende: %ld kB (%+ld kB)\n",
                    Sendungen.size(), voll, sekunden, sekunden * 1000 / double(Sendungen.size()),
                    messpunkt, nachHundert, amEnde, amEnde - nachHundert);
        RecordProperty("VmRSS_Messpunkt_kB", std::to_string(nachHundert));
        RecordProperty("VmRSS_am_Ende_kB", std::to_string(amEnde));
        ASSERT_GT(nachHundert, 0);
        EXPECT_LE(amEnde, nachHundert + SpielraumKb);

        programm->Signal(SIGTERM);
        EXPECT_EQ(programm->WarteAufEnde(30s), 0) << programm->Konsole();
    }
};

std::string Mangel(const TStation& Station)
{
    return Station.Mangel();
}

} // namespace

// Bursts written into the pty as fast as it takes them.
TEST_F(Dauerlauf, VolleGeschwindigkeit)
{
    TStation station;
    VORAUSSETZUNG(Mangel(station));
    Laufen(station, Sendungen(Anzahl(300)), [&](const std::string& Buendel) {
        ASSERT_TRUE(station.Eingang.AllesSchreiben(Buendel, 30s));
    });
}

// Bursts sent by the simulator at 9600 baud over a socat pair, one run of it per burst, as
// a control centre sends them; the test holds the simulator's end open between runs.
TEST_F(Dauerlauf, Takt9600)
{
    TTestVerzeichnis leitung;
    const TSocatPaar socat(leitung.Pfad());
    VORAUSSETZUNG(socat.Mangel());
    TStation station({.EingangGeraet = socat.Programm()});
    VORAUSSETZUNG(Mangel(station));
    const std::string datei = leitung.Datei("buendel.txt");
    Laufen(station, Sendungen(Anzahl(150)), [&](const std::string& Buendel) {
        std::string zeilen = Buendel;
        std::replace(zeilen.begin(), zeilen.end(), '\0', '\n');
        leitung.Schreiben("buendel.txt", zeilen);
        const TBefehlErgebnis e = Befehl({MELVORAD_LEITSTELLE, socat.Leitstelle(), "--baud", "9600",
                                          "--abstand", "0", "--datei", datei});
        ASSERT_EQ(e.Code, 0) << e.Ausgabe;
    });
}

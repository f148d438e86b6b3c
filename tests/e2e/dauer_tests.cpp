// Soak on the real program: many telegrams in bursts, at full speed into the input pty and
// at 9600 baud from melvorad-leitstelle, with the map service and the CUPS queues live.
// Every telegram gives exactly one log line with its own text, in order; the output line
// carries one command per full dispatch; the resident memory, sampled while the program is
// busy, stays flat from the starting point to the last telegram. MELVORAD_DAUER_ANZAHL sets
// the count (scripts/dauertest runs 5,000), MELVORAD_DAUER_PROGRAMM another build of the
// program to compare with; the figures are printed as they come.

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

// Resident memory while busy may grow by 10 MB from alarm 1,000 to alarm 50,000; a shorter run
// gets its share of that, but never less than the noise of the allocator's arenas. Qt's and
// fontconfig's caches fill during the first pages, so the start is alarm 1,000, or a third of
// a shorter run. A leak of a few hundred bytes per alarm does not fit.
constexpr long SpielraumKb = 10 * 1024;
constexpr std::size_t Anfang = 1000;
constexpr std::size_t LangerLauf = 50000;
constexpr long RauschenKb = 1024;
// Printed as the run passes them.
constexpr std::size_t Marken[] = {1000, 10000, 25000, 50000};

std::size_t Startpunkt(std::size_t Anzahl)
{
    return std::min(Anfang, Anzahl / 3);
}

long ErlaubtKb(std::size_t Anzahl)
{
    const std::size_t start = Startpunkt(Anzahl);
    const double anteil = double(Anzahl - start) / double(LangerLauf - Anfang);
    return std::max(RauschenKb, long(double(SpielraumKb) * anteil));
}

// The resident memory at the starting point and at the marks, and the highest figure after the
// start, all taken while telegrams wait.
class TSpeicherkurve {
public:
    explicit TSpeicherkurve(std::size_t Anzahl) : m_start(Startpunkt(Anzahl)) {}

    void Messen(std::size_t Ausgewertet, long Kb)
    {
        if (Kb <= 0)
            return;
        if (Start < 0 && Ausgewertet >= m_start) {
            Start = Kb;
            Ausgeben("Start", m_start, Kb);
        }
        if (Start >= 0)
            Hoechst = std::max(Hoechst, Kb);
        for (const std::size_t marke : Marken)
            if (Ausgewertet >= marke && m_marke < marke) {
                m_marke = marke;
                Ausgeben("Marke", marke, Kb);
            }
        Letzt = Kb;
    }

    long Start = -1;
    long Hoechst = -1;
    long Letzt = -1;

private:
    static void Ausgeben(const char* Was, std::size_t Bei, long Kb)
    {
        std::printf("VmRSS %s %zu: %ld kB\n", Was, Bei, Kb);
        std::fflush(stdout);
    }

    std::size_t m_start;
    std::size_t m_marke = 0;
};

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
        const char* anderes = std::getenv("MELVORAD_DAUER_PROGRAMM");
        const auto programm = Station.Starten({}, {}, anderes ? anderes : "");
        ASSERT_TRUE(programm);
        const auto beginn = std::chrono::steady_clock::now();
        TSpeicherkurve kurve(Sendungen.size());
        std::size_t gesendet = 0;
        for (const std::string& buendel : Buendel(Sendungen)) {
            // At most about fifty telegrams ahead of the evaluation, so the backlog stays
            // the same through the run and the memory figures compare.
            ASSERT_TRUE(WarteBis(
                [&] {
                    const std::size_t zeilen = Zeilen(Station);
                    kurve.Messen(zeilen, programm->SpeicherKb());
                    return gesendet < zeilen + 50;
                },
                60s))
                << programm->Konsole();
            // Senden asserts; a burst that did not go out ends the run here.
            ASSERT_NO_FATAL_FAILURE(Senden(buendel));
            gesendet += std::size_t(std::count(buendel.begin(), buendel.end(), '\0'));
        }
        // The last figure while busy: the backlog is still there.
        const long beschaeftigt = kurve.Letzt;
        ASSERT_TRUE(WarteBis(
            [&] {
                const std::size_t zeilen = Zeilen(Station);
                if (zeilen < Sendungen.size())
                    kurve.Messen(zeilen, programm->SpeicherKb());
                return zeilen >= Sendungen.size();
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
                    "VmRSS beim Start %zu: %ld kB, beschäftigt zuletzt: %ld kB, höchstens: %ld kB "
                    "(%+ld kB, erlaubt %+ld kB), leer: %ld kB\n",
                    Sendungen.size(), voll, sekunden, sekunden * 1000 / double(Sendungen.size()),
                    Startpunkt(Sendungen.size()), kurve.Start, beschaeftigt, kurve.Hoechst,
                    kurve.Hoechst - kurve.Start, ErlaubtKb(Sendungen.size()), amEnde);
        RecordProperty("VmRSS_Start_kB", std::to_string(kurve.Start));
        RecordProperty("VmRSS_hoechstens_kB", std::to_string(kurve.Hoechst));
        RecordProperty("VmRSS_leer_kB", std::to_string(amEnde));
        ASSERT_GT(kurve.Start, 0);
        EXPECT_LE(kurve.Hoechst - kurve.Start, ErlaubtKb(Sendungen.size()));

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

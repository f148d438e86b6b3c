// Soak on the real program: many telegrams in bursts, at full speed into the input pty and
// at 9600 baud from melvorad-leitstelle, with the map service and the CUPS queues live.
// Every telegram gives exactly one log line with its own text, in order; the output line
// carries one command per full dispatch; the resident memory, sampled while the program is
// busy, stays flat from the starting point to the last telegram. MELVORAD_DAUER_ANZAHL sets
// the count (scripts/dauertest runs 5,000), MELVORAD_DAUER_PROGRAMM another build of the
// program to compare with, MELVORAD_DAUER_KURVE a file for every figure taken; the figures
// are printed as they come.

#include "common/text.h"
#include "tsocatpaar.h"
#include "tstation.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <random>

using namespace std::chrono_literals;

namespace {

// Resident memory while busy may grow by 10 MB from alarm 1,000 to alarm 50,000; a shorter run
// gets its share of that, but never less than two of the allocator's steps: the figure moves
// up and down by about 3 MB (a page's image more or less held), and in a run of a few hundred
// the caches of Qt and fontconfig are still filling. So the suite's short form catches a leak
// of a page per alarm, scripts/dauertest 50000 one of a few hundred bytes. The start is alarm
// 1,000, or half of a shorter run.
constexpr long SpielraumKb = 10 * 1024;
constexpr std::size_t Anfang = 1000;
constexpr std::size_t LangerLauf = 50000;
constexpr long StufenKb = 8 * 1024;
// Printed as the run passes them, each the level of the alarms just before it.
constexpr std::size_t Marken[] = {1000, 10000, 25000, 50000};
constexpr std::size_t MarkenStrecke = 250;

std::size_t Startpunkt(std::size_t Anzahl)
{
    return std::min(Anfang, Anzahl / 2);
}

long ErlaubtKb(std::size_t Anzahl)
{
    const std::size_t start = Startpunkt(Anzahl);
    const double anteil = double(Anzahl - start) / double(LangerLauf - Anfang);
    return std::max(StufenKb, long(double(SpielraumKb) * anteil));
}

// The resident memory while telegrams wait, from the starting point on. A level is the median
// of the figures over a stretch of alarms (a tenth of the measured run, at least 50), so that
// one page more in flight does not count as growth.
class TSpeicherkurve {
public:
    explicit TSpeicherkurve(std::size_t Anzahl)
        : m_start(Startpunkt(Anzahl)),
          m_strecke(std::max<std::size_t>(50, (Anzahl - Startpunkt(Anzahl)) / 10))
    {
        if (const char* datei = std::getenv("MELVORAD_DAUER_KURVE"))
            m_kurve.open(datei);
    }

    void Messen(std::size_t Ausgewertet, long Kb)
    {
        if (Kb <= 0)
            return;
        if (m_kurve)
            m_kurve << Ausgewertet << ' ' << Kb << '\n';
        m_werte.push_back({Ausgewertet, Kb});
        if (Ausgewertet >= m_start)
            Hoechst = std::max(Hoechst, Kb);
        for (const std::size_t marke : Marken)
            if (Ausgewertet >= marke && m_marke < marke) {
                m_marke = marke;
                std::printf("VmRSS bei %zu: %ld kB\n", marke, Ebene(marke - MarkenStrecke, marke));
                std::fflush(stdout);
            }
    }

    // The level from the starting point on and over the last stretch; -1 without figures.
    long Anfangsebene() const { return Ebene(m_start, m_start + m_strecke); }
    long Endebene() const
    {
        const std::size_t letzte = m_werte.empty() ? 0 : m_werte.back().first;
        return Ebene(letzte < m_strecke ? 0 : letzte - m_strecke, letzte + 1);
    }

    long Hoechst = -1;

private:
    // The median of the figures taken from alarm Von to before Bis.
    long Ebene(std::size_t Von, std::size_t Bis) const
    {
        std::vector<long> werte;
        for (const auto& [ausgewertet, kb] : m_werte)
            if (ausgewertet >= Von && ausgewertet < Bis)
                werte.push_back(kb);
        if (werte.empty())
            return -1;
        std::nth_element(werte.begin(), werte.begin() + long(werte.size() / 2), werte.end());
        return werte[werte.size() / 2];
    }

    std::size_t m_start;
    std::size_t m_strecke;
    std::size_t m_marke = 0;
    std::vector<std::pair<std::size_t, long>> m_werte;
    std::ofstream m_kurve; // every figure with the count of alarms, for a plot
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

// Bytes on disk per 1,000 alarms of the trace, the event log and the archive, with the
// files moved aside.
void PlatteAusgeben(const TStation& Station, std::size_t Anzahl)
{
    const auto bytes = [&](const std::string& Anfang) {
        std::uintmax_t summe = 0;
        std::error_code fehler;
        for (const auto& e :
             std::filesystem::recursive_directory_iterator(Station.Verzeichnis.Pfad(), fehler))
            if (e.is_regular_file() && e.path()
                                           .lexically_relative(Station.Verzeichnis.Pfad())
                                           .string()
                                           .starts_with(Anfang))
                summe += e.file_size();
        return double(summe) * 1000 / double(Anzahl);
    };
    std::printf("Platte je 1000 Depeschen: DebugLog %.0f kB, FehlerLog %.0f kB, Archiv %.0f kB\n",
                bytes("DebugLog") / 1024, bytes("FehlerLog") / 1024, bytes("Archiv/") / 1024);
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
        // The first line that differs, rather than two lists of thousands.
        const std::vector<std::string> meldungen = Station.Meldungen();
        const auto [hier, dort] =
            std::mismatch(meldungen.begin(), meldungen.end(), erwartet.begin(), erwartet.end());
        EXPECT_TRUE(hier == meldungen.end() && dort == erwartet.end())
            << "Zeile " << (hier - meldungen.begin()) << ": "
            << (hier == meldungen.end() ? "(Ende)" : AnsiZuUtf8(*hier))
            << "\nerwartet: " << (dort == erwartet.end() ? "(Ende)" : AnsiZuUtf8(*dort));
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

        const long anfang = kurve.Anfangsebene();
        const long ende = kurve.Endebene();
        std::printf("%zu Depeschen (%zu voll) in %.1f s, %.0f ms je Depesche\n"
                    "VmRSS beschäftigt ab %zu: %ld kB, zuletzt: %ld kB (%+ld kB, erlaubt %+ld kB), "
                    "höchstens: %ld kB, leer: %ld kB\n",
                    Sendungen.size(), voll, sekunden, sekunden * 1000 / double(Sendungen.size()),
                    Startpunkt(Sendungen.size()), anfang, ende, ende - anfang,
                    ErlaubtKb(Sendungen.size()), kurve.Hoechst, amEnde);
        PlatteAusgeben(Station, Sendungen.size());
        RecordProperty("VmRSS_Anfang_kB", std::to_string(anfang));
        RecordProperty("VmRSS_zuletzt_kB", std::to_string(ende));
        RecordProperty("VmRSS_hoechstens_kB", std::to_string(kurve.Hoechst));
        RecordProperty("VmRSS_leer_kB", std::to_string(amEnde));
        ASSERT_GT(anfang, 0);
        EXPECT_LE(ende - anfang, ErlaubtKb(Sendungen.size()));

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

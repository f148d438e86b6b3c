// melvorad-bezirk: a district on one machine. One program receives the line and passes each
// telegram on to a shared topic; twenty programs (offscreen, each with its own program
// directory, no printer) take it from there (Eingang=1); one Mosquitto broker. For each alarm
// it measures, from the write of the NUL into the receiver's line: each station's log line
// (seen by polling the event logs every 2 ms, so up to 2 ms late), and the receiver's alarm
// at a subscriber of <Thema>/einsatz. Then the memory of the broker and of each program, and
// a broker restart: 20 alarms while it is away, and how long after its start the subscriber
// and every station have them all.
//
//   melvorad-bezirk [--wachen N] [--alarme N] [--abonnent N]

#include "common/text.h"
#include "messung.h"
#include "tmosquitto.h"
#include "tstation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using TUhr = std::chrono::steady_clock;

namespace {

// The receiver forwards to this topic and every station takes its input from it; both ini sections
// below must name the same one, or no alarm reaches the stations.
const std::string Verteilt = "melvorad/kreis/telegramm";

// Builds one dispatch without its closing NUL, which the callers append. The number makes the
// telegrams differ: the timed rounds count up from 1, the restart uses 10001 to 10020.
std::string Telegramm(int Nummer)
{
    return Utf8ZuAnsi("Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*"
                      "Meier*ZO 7*") +
           std::to_string(Nummer) + "*SR";
}

// Counts the evaluations a station has logged since it started. The result is cumulative, so
// callers compare it with a running total. rfind with position 0 matches only at the start of a
// message, and the whole log is read again on each call.
std::size_t Ausgewertet(const TStation& Station)
{
    std::size_t n = 0;
    for (const std::string& m : Station.Meldungen())
        n += m.rfind("Depesche ausgewertet: ", 0) == 0;
    return n;
}

// Prints one series as a line of the report. Anteil picks an existing value and does not
// interpolate: of 50 values the median is the 26th smallest and p95 the 48th (0.95 * 50 = 47.5,
// index 47). An empty series gets its own text, as Anteil would return 0 and look like a
// measurement.
void Zeile(const char* Was, const std::vector<double>& Werte)
{
    if (Werte.empty()) {
        std::printf("%-44s  keine Werte\n", Was);
        return;
    }
    std::printf("%-44s  n=%4zu  Median %7.1f ms  p95 %7.1f ms  max %7.1f ms\n", Was, Werte.size(),
                Anteil(Werte, 0.5), Anteil(Werte, 0.95), Anteil(Werte, 1.0));
}

// The first match wins. A name standing last, with no value after it, is passed over and the
// default applies.
int Zahl(int Argc, char** Argv, const char* Name, int Vorgabe)
{
    for (int i = 1; i + 1 < Argc; ++i)
        if (!std::strcmp(Argv[i], Name))
            return std::atoi(Argv[i + 1]);
    return Vorgabe;
}

} // namespace

int main(int argc, char** argv)
{
    const int anzahlWachen = Zahl(argc, argv, "--wachen", 20);
    const int alarme = Zahl(argc, argv, "--alarme", 50);
    // Never below alarme, because the loop runs to this count and times the stations only in its
    // first alarme rounds. By default rounds 1 to 50 time stations and subscriber, 51 to 100 the
    // subscriber alone; with --alarme 150 both counts are 150.
    const int abonnent = std::max(alarme, Zahl(argc, argv, "--abonnent", 100));
    TMosquitto broker;
    if (!broker.Mangel().empty()) {
        std::fprintf(stderr, "%s\n", broker.Mangel().c_str());
        return 2;
    }
    TStation empfang(
        {.Drucker = false,
         .Karte = false,
         .Feuerwehr = "Empfang",
         .IniZusatz = broker.Abschnitt("Weitergeben=1\r\nWeitergabeThema=" + Verteilt + "\r\n")});
    std::vector<std::unique_ptr<TStation>> wachen;
    for (int i = 1; i <= anzahlWachen; ++i)
        wachen.push_back(std::make_unique<TStation>(TStationsOptionen{
            .Drucker = false,
            .Karte = false,
            .Feuerwehr = "Wache " + std::to_string(i),
            .IniZusatz = broker.Abschnitt("Eingang=1\r\nEingangThema=" + Verteilt + "\r\n")}));
    // Both subscribers are created before any program starts. Later the n-th einsatz message is
    // taken for the n-th alarm, so none may be missed.
    TMitleser status(broker, "melvorad/+/status", "bezirk-status");
    TMitleser einsatz(broker, "melvorad/empfang/einsatz", "bezirk-einsatz");
    auto empfaenger = empfang.Starten();
    std::vector<std::unique_ptr<TMelvorad>> programme;
    for (auto& w : wachen)
        programme.push_back(w->Starten());
    // A null pointer from Starten counts as a failed start; past this check every program can be
    // used without testing it again.
    if (!empfaenger || std::find(programme.begin(), programme.end(), nullptr) != programme.end())
        return 2;
    const auto online = [&] {
        std::size_t n = 0;
        for (const std::string& z : status.Zeilen())
            n += z.find(" 6f6e6c696e65") != std::string::npos; // "online" in hex
        return n;
    };
    // The extra one is the receiver: 20 stations need 21 online messages. Without this wait the
    // first alarms would include the time the programs take to connect.
    if (!WarteBis([&] { return online() >= std::size_t(anzahlWachen) + 1; }, 60s)) {
        std::fprintf(stderr, "nicht alle Programme am Broker\n");
        return 2;
    }

    // logZeilen gets one value per station and alarm (1000 by default), erste and letzte one per
    // alarm (50), amAbonnenten one per round (100).
    std::vector<double> logZeilen, erste, letzte, amAbonnenten;
    for (int n = 1; n <= abonnent; ++n) {
        const bool wachenMessen = n <= alarme;
        const auto t0 = empfang.Eingang.Schreiben(Telegramm(n) + '\0');
        // After the first alarme rounds every flag starts as true, so no station log is polled and
        // the round ends with the subscriber. The stations still receive these alarms, which is
        // why the totals further down count from abonnent.
        std::vector<bool> gesehen(wachen.size(), !wachenMessen);
        bool abonniert = false;
        std::vector<double> diese;
        const auto frist = TUhr::now() + 60s;
        while (TUhr::now() < frist) {
            // The list holds all messages since the start, so the n-th alarm is there once its
            // size reaches n.
            if (!abonniert &&
                einsatz.Inhalte("melvorad/empfang/einsatz").size() >= std::size_t(n)) {
                amAbonnenten.push_back(Ms(TUhr::now() - t0));
                abonniert = true;
            }
            for (std::size_t i = 0; i < wachen.size(); ++i)
                if (!gesehen[i] && Ausgewertet(*wachen[i]) >= std::size_t(n)) {
                    gesehen[i] = true;
                    diese.push_back(Ms(TUhr::now() - t0));
                }
            // The next telegram is written only after this round is complete or its 60 s are over.
            // Whoever is late by then adds no value to the series.
            if (abonniert && std::find(gesehen.begin(), gesehen.end(), false) == gesehen.end())
                break;
            std::this_thread::sleep_for(2ms);
        }
        // min_element and max_element return the end iterator for an empty series, which must not
        // be dereferenced.
        if (wachenMessen && !diese.empty()) {
            logZeilen.insert(logZeilen.end(), diese.begin(), diese.end());
            erste.push_back(*std::min_element(diese.begin(), diese.end()));
            letzte.push_back(*std::max_element(diese.begin(), diese.end()));
        }
    }
    std::printf("Bezirk: 1 Empfang, %d Wachen (Eingang=1, ohne Drucker), 1 Mosquitto\n",
                anzahlWachen);
    Zeile("NUL -> Log-Zeile, jede Wache", logZeilen);
    Zeile("NUL -> Log-Zeile, erste Wache je Alarm", erste);
    Zeile("NUL -> Log-Zeile, letzte Wache je Alarm", letzte);
    Zeile("NUL -> einsatz beim Abonnenten", amAbonnenten);
    long summe = 0, groesster = 0;
    for (auto& p : programme) {
        summe += p->SpeicherKb();
        groesster = std::max(groesster, p->SpeicherKb());
    }
    std::printf("Speicher (VmRSS): Broker %ld kB, Empfang %ld kB, Wachen je %ld kB im Mittel, "
                "hoechstens %ld kB\n",
                broker.SpeicherKb(), empfaenger->SpeicherKb(), summe / anzahlWachen, groesster);

    // A broker restart with 20 alarms waiting at the receiver.
    const std::size_t vorher = Ausgewertet(empfang);
    // Stopped before the first write, so all 20 alarms have to wait in the receiver.
    broker.Anhalten();
    for (int n = 1; n <= 20; ++n)
        empfang.Eingang.Schreiben(Telegramm(10000 + n) + '\0');
    // The broker comes back only once the receiver has evaluated all 20. Its log already holds the
    // earlier alarms, hence the count relative to vorher.
    WarteBis([&] { return Ausgewertet(empfang) >= vorher + 20; }, 60s);
    // Taken before Starten, so the broker's own start-up is part of both figures.
    const auto start = TUhr::now();
    broker.Starten();
    const std::size_t soll = std::size_t(abonnent) + 20;
    WarteBis([&] { return einsatz.Inhalte("melvorad/empfang/einsatz").size() >= soll; }, 90s);
    const double abonnentDa = Ms(TUhr::now() - start);
    // This wait begins after the subscriber's has ended, so the stations' time is never shorter
    // than the subscriber's, even if they were done first. If a wait times out, its figure is the
    // time until it gave up.
    WarteBis(
        [&] {
            return std::all_of(wachen.begin(), wachen.end(), [&](const auto& W) {
                return Ausgewertet(*W) >= std::size_t(abonnent) + 20;
            });
        },
        90s);
    const double wachenDa = Ms(TUhr::now() - start);
    std::size_t angekommen = einsatz.Inhalte("melvorad/empfang/einsatz").size();
    std::printf("Broker-Neustart, 20 Alarme in der Pause: beim Abonnenten alle %zu/%zu nach "
                "%.0f ms, bei allen Wachen nach %.0f ms\n",
                angekommen, soll, abonnentDa, wachenDa);
    std::istringstream brokerLog(broker.Log());
    std::size_t fehlerhaft = 0;
    for (std::string z; std::getline(brokerLog, z);)
        fehlerhaft += z.find("malformed packet") != std::string::npos;
    std::printf("Broker: %zu Verbindungen wegen fehlerhafter Pakete getrennt\n", fehlerhaft);
    // Being set is enough, whatever the value. Prints the receiver's side: its messages other than
    // evaluations, its console, and its lines in the broker's log without the ping and publish
    // traffic.
    if (std::getenv("BEZIRK_LOG")) {
        for (const std::string& m : empfang.Meldungen())
            if (m.rfind("Depesche ausgewertet: ", 0) != 0)
                std::printf("Empfang: %s\n", AnsiZuUtf8(m).c_str());
        std::printf("%s", empfaenger->Konsole().c_str());
        std::istringstream log(broker.Log());
        for (std::string z; std::getline(log, z);)
            if (z.find("melvorad-empfang ") != std::string::npos &&
                z.find("PING") == std::string::npos && z.find("PUBACK") == std::string::npos &&
                z.find("PUBLISH") == std::string::npos)
                std::printf("  | %s\n", z.c_str());
    }
    // Names each station that is still short of the total, with its other messages, to show where
    // alarms were lost or late.
    for (std::size_t i = 0; i < wachen.size(); ++i)
        if (Ausgewertet(*wachen[i]) < std::size_t(abonnent) + 20) {
            std::printf("Wache %zu: %zu von %zu ausgewertet\n", i + 1, Ausgewertet(*wachen[i]),
                        std::size_t(abonnent) + 20);
            for (const std::string& m : wachen[i]->Meldungen())
                if (m.rfind("Depesche ausgewertet: ", 0) != 0)
                    std::printf("  %s\n", AnsiZuUtf8(m).c_str());
            if (std::getenv("BEZIRK_LOG")) {
                std::istringstream log(broker.Log());
                // The trailing space keeps station 1 from also matching stations 10 to 19.
                const std::string id = "melvorad-wache-" + std::to_string(i + 1) + " ";
                for (std::string z; std::getline(log, z);)
                    if (z.find(id) != std::string::npos && z.find("PINGRE") == std::string::npos)
                        std::printf("  | %s\n", z.c_str());
            }
        }
    return 0;
}

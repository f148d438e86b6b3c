// melvorad-luecken: the largest gap between two data events of the input link inside one
// telegram, at each line speed from 1200 to 115200 baud. The simulator's pace (8N1, one byte
// every ten bit times) drives a virtual serial line (socat) into the program's own serial
// port; the gaps are what the pause "TelegrammPause" (default 1000 ms) must stay above, so
// that no real telegram is ended before its NUL. Prints a table; not part of the test suite.
//
//   melvorad-luecken [--anzahl N]      (default 20 telegrams per speed)

#include "leitstelle/ttaktleitung.h"
#include "messung.h"
#include "serial/tcomport.h"
#include "testhilfe.h"
#include "tsocatpaar.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using TUhr = std::chrono::steady_clock;

constexpr int Geschwindigkeiten[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr auto Abstand = std::chrono::milliseconds(200); // between two telegrams

const std::string Telegramm = "Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstrasse 5*Schule*"
                              "1-19*Neuhof*Meier*ZO 7*4711*SR";

struct TMessung {
    std::size_t Ereignisse = 0;
    std::vector<double> Luecken; // ms between two events inside one telegram
    std::string Fehler;
};

// One speed: Anzahl telegrams through the line; every data event is noted with its time.
TMessung Messen(int Baud, int Anzahl)
{
    TMessung messung;
    const TTestVerzeichnis dir;
    const TSocatPaar leitung(dir.Pfad());
    if (!leitung.Mangel().empty()) {
        messung.Fehler = leitung.Mangel();
        return messung;
    }
    TComPort port;
    port.Leitung.Geraet = leitung.Programm();
    port.Leitung.Baud = Baud;
    int nuls = 0;
    bool imTelegramm = false;
    TUhr::time_point letztes{};
    port.OnTriggerAvail = [&](TComPort& Sender, std::uint16_t Count) {
        const TUhr::time_point jetzt = TUhr::now();
        ++messung.Ereignisse;
        if (imTelegramm)
            messung.Luecken.push_back(Ms(jetzt - letztes));
        for (std::uint16_t i = 0; i < Count; ++i) {
            const bool nul = Sender.GetChar() == '\0';
            nuls += nul;
            imTelegramm = !nul;
        }
        letztes = jetzt;
    };
    try {
        port.SetOpen(true);
    } catch (const std::exception& E) {
        messung.Fehler = E.what();
        return messung;
    }
    std::atomic<bool> gesendet = false;
    std::string senderFehler;
    std::thread sender([&] {
        try {
            TTaktLeitung takt(leitung.Leitstelle(), Baud);
            for (int i = 0; i < Anzahl; ++i) {
                if (i > 0)
                    takt.Pause(Abstand);
                takt.Senden(Telegramm + '\0');
            }
            takt.Abwarten();
        } catch (const std::exception& E) {
            senderFehler = E.what();
        }
        gesendet = true;
    });
    const TUhr::time_point frist = TUhr::now() + std::chrono::minutes(2);
    while ((!gesendet || nuls < Anzahl) && TUhr::now() < frist)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    sender.join();
    if (!senderFehler.empty())
        messung.Fehler = senderFehler;
    else if (nuls < Anzahl)
        messung.Fehler = "nur " + std::to_string(nuls) + " Telegramme angekommen";
    return messung;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int anzahl = 20;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--anzahl") == 0)
            anzahl = std::max(1, std::atoi(argv[i + 1]));
    std::printf("%d Telegramme zu %zu Bytes je Geschwindigkeit, %lld ms Abstand\n\n", anzahl,
                Telegramm.size() + 1, static_cast<long long>(Abstand.count()));
    std::printf("%8s %10s %12s %10s %12s %12s %12s\n", "Baud", "Byte ms", "Telegramm ms",
                "Ereignisse", "Median ms", "99 % ms", "groesste ms");
    for (const int baud : Geschwindigkeiten) {
        TMessung m = Messen(baud, anzahl);
        const double byte = Ms(TTaktLeitung::Bytezeit(baud));
        if (!m.Fehler.empty()) {
            std::printf("%8d  Fehler: %s\n", baud, m.Fehler.c_str());
            continue;
        }
        std::printf("%8d %10.3f %12.1f %10zu %12.2f %12.2f %12.2f\n", baud, byte,
                    byte * double(Telegramm.size() + 1), m.Ereignisse, Anteil(m.Luecken, 0.5),
                    Anteil(m.Luecken, 0.99), Anteil(m.Luecken, 1.0));
        std::fflush(stdout);
    }
    return 0;
}

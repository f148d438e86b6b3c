// melvorad-latenz: the real program at a station of its own (ptys, private cupsd, map
// service on 127.0.0.1), fed full dispatches one after another. For each it measures, from
// the write of the telegram's NUL into the input line: the full output command read on the
// output line, the first print job and the last one of the dispatch in CUPS' spool.
//
//   melvorad-latenz [--anzahl N] [--karte]

#include "common/text.h"
#include "tstation.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using TUhr = TPty::TUhr;

namespace {

constexpr double BitsJeByte = 10; // start bit, 8 data bits, stop bit
constexpr double Baud = 9600;
constexpr std::size_t Drucker = 2;

std::string Telegramm(int Nummer)
{
    return Utf8ZuAnsi("Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*"
                      "Meier*ZO 7*") +
           std::to_string(Nummer) + "*SR";
}

double Millisekunden(TUhr::duration Dauer)
{
    return std::chrono::duration<double, std::milli>(Dauer).count();
}

void Auswerten(const char* Was, std::vector<double> Werte)
{
    std::sort(Werte.begin(), Werte.end());
    const auto an = [&](double Anteil) {
        return Werte[std::min(Werte.size() - 1, std::size_t(Anteil * double(Werte.size())))];
    };
    std::printf("%-34s median %8.2f ms   p95 %8.2f ms   min %8.2f ms   max %8.2f ms\n", Was,
                an(0.5), an(0.95), Werte.front(), Werte.back());
}

struct TMessung {
    std::vector<double> Befehl, ErsterAuftrag, LetzterAuftrag;
};

// The spooled document of a job: it is there once CUPS has taken the job.
fs::path SpoolDatei(const TStation& Station, int Id)
{
    char name[32];
    std::snprintf(name, sizeof name, "d%05d-001", Id);
    return fs::path(Station.Cupsd->Ausgabe("Buero")).parent_path().parent_path() / "spool" / name;
}

// WarteBis at a finer step, for the moments that are measured.
bool Genau(const std::function<bool()>& Bedingung, std::chrono::milliseconds Frist)
{
    const auto ende = TUhr::now() + Frist;
    while (!Bedingung()) {
        if (TUhr::now() >= ende)
            return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

bool Messen(TStation& Station, int Anzahl, TMessung& Messung)
{
    const std::string befehl = "@010011\r";
    for (int i = 0; i < Anzahl; ++i) {
        // The telegram first, then its NUL alone, as the last byte comes off a real line.
        Station.Eingang.Schreiben(Telegramm(1000 + i));
        std::this_thread::sleep_for(5ms);
        const auto nul = Station.Eingang.Schreiben(std::string(1, '\0'));
        const std::string gelesen = Station.Ausgang.Lesen(befehl.size(), 5s);
        const auto befehlDa = TUhr::now();
        if (gelesen != befehl) {
            std::fprintf(stderr, "Depesche %d: Ausgang \"%s\"\n", i, gelesen.c_str());
            return false;
        }
        std::error_code fehler;
        TUhr::time_point auftrag[Drucker];
        for (std::size_t d = 0; d < Drucker; ++d) {
            const fs::path datei = SpoolDatei(Station, int(i * Drucker + d + 1));
            if (!Genau([&] { return fs::exists(datei, fehler); }, 10s)) {
                std::fprintf(stderr, "Depesche %d: kein Auftrag %s\n", i, datei.c_str());
                return false;
            }
            auftrag[d] = TUhr::now();
        }
        Messung.Befehl.push_back(Millisekunden(befehlDa - nul));
        Messung.ErsterAuftrag.push_back(Millisekunden(auftrag[0] - nul));
        Messung.LetzterAuftrag.push_back(Millisekunden(auftrag[Drucker - 1] - nul));
        // The evaluation ends with its log line; the next telegram comes after it.
        if (!WarteBis([&] { return Station.Meldungen().size() >= std::size_t(i + 1); }, 10s)) {
            std::fprintf(stderr, "Depesche %d: keine Protokollzeile\n", i);
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    int anzahl = 100;
    bool karte = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--anzahl") && i + 1 < argc)
            anzahl = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--karte"))
            karte = true;
        else {
            std::fprintf(stderr, "Aufruf: melvorad-latenz [--anzahl N] [--karte]\n");
            return 2;
        }
    }
    TStation station({.Drucker = true, .Karte = karte});
    if (!station.Mangel().empty()) {
        std::fprintf(stderr, "%s\n", station.Mangel().c_str());
        return 1;
    }
    const auto programm = station.Starten();
    if (!programm)
        return 1;
    TMessung messung;
    if (!Messen(station, anzahl, messung)) {
        std::fprintf(stderr, "%s", programm->Konsole().c_str());
        return 1;
    }
    const std::size_t bytes = Telegramm(1000).size() + 1;
    std::printf("%d Depeschen, Karte %s, %zu Drucker\n", anzahl, karte ? "an" : "aus", Drucker);
    std::printf("%-34s %8.2f ms (%zu Bytes, 9600 Baud, 10 Bit je Byte)\n",
                "Leitungszeit des Telegramms", double(bytes) * BitsJeByte / Baud * 1000, bytes);
    Auswerten("NUL bis Ausgangsbefehl", messung.Befehl);
    Auswerten("NUL bis erster Druckauftrag", messung.ErsterAuftrag);
    Auswerten("NUL bis letzter Druckauftrag", messung.LetzterAuftrag);
    if (karte)
        std::printf("Kartenanfragen: %zu\n", station.KartenZiele().size());
    programm->Signal(SIGTERM);
    return programm->WarteAufEnde() == 0 ? 0 : 1;
}

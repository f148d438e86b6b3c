// melvorad-latenz: the real program at a station of its own (ptys, private cupsd, map
// service on 127.0.0.1), fed full dispatches one after another. For each it measures, from
// the write of the telegram's NUL into the input line: the full output command read on the
// output line, the first and the last print job of the dispatch in CUPS' spool, and the
// page on screen (the moment the view took the new picture, which the program reports with
// MELVORAD_MESSEN=1). Once with a map service that answers at once, once with one whose
// every answer comes after a delay (a map fetch asks twice). Then the start-up time: from
// starting the program to the welcome page on screen. Prints a table.
//
//   melvorad-latenz [--anzahl N] [--verzoegerung MS] [--starts N]

#include "common/text.h"
#include "messung.h"
#include "tstation.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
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
const std::string Befehl = "@010011\r";
const std::vector<std::string> Messen = {"MELVORAD_MESSEN=1"};

std::string Telegramm(int Nummer)
{
    return Utf8ZuAnsi("Wache / Toralarm:12:34*F1*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*"
                      "Meier*ZO 7*") +
           std::to_string(Nummer) + "*SR";
}

struct TWerte {
    double Median = 0, P95 = 0;
};

TWerte Auswerten(const std::vector<double>& Werte)
{
    return {Anteil(Werte, 0.5), Anteil(Werte, 0.95)};
}

struct TMessung {
    std::vector<double> Befehl, ErsterAuftrag, LetzterAuftrag, Bildschirm;
};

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

bool EineDepesche(TStation& Station, const TMelvorad& Programm, int I, TMessung& Messung)
{
    // The telegram first, then its NUL alone, as the last byte comes off a real line.
    Station.Eingang.Schreiben(Telegramm(1000 + I));
    std::this_thread::sleep_for(5ms);
    const auto nul = Station.Eingang.Schreiben(std::string(1, '\0'));
    const std::string gelesen = Station.Ausgang.Lesen(Befehl.size(), 10s);
    const auto befehlDa = TUhr::now();
    if (gelesen != Befehl) {
        std::fprintf(stderr, "Depesche %d: Ausgang \"%s\"\n", I, gelesen.c_str());
        return false;
    }
    std::error_code fehler;
    TUhr::time_point auftrag[Drucker];
    for (std::size_t d = 0; d < Drucker; ++d) {
        const fs::path datei = Station.Cupsd->Dokument(int(std::size_t(I) * Drucker + d + 1));
        if (!Genau([&] { return fs::exists(datei, fehler); }, 10s)) {
            std::fprintf(stderr, "Depesche %d: kein Auftrag %s\n", I, datei.c_str());
            return false;
        }
        auftrag[d] = TUhr::now();
    }
    // The welcome page is the first page shown; this dispatch's is number I + 2.
    std::vector<TUhr::time_point> seiten;
    if (!WarteBis([&] { return (seiten = Programm.Seitenzeiten()).size() >= std::size_t(I + 2); },
                  10s)) {
        std::fprintf(stderr, "Depesche %d: keine Seite auf dem Bildschirm\n", I);
        return false;
    }
    Messung.Befehl.push_back(Ms(befehlDa - nul));
    Messung.ErsterAuftrag.push_back(Ms(auftrag[0] - nul));
    Messung.LetzterAuftrag.push_back(Ms(auftrag[Drucker - 1] - nul));
    Messung.Bildschirm.push_back(Ms(seiten[std::size_t(I) + 1] - nul));
    // The evaluation ends with its log line; the next telegram comes after it.
    return WarteBis([&] { return Station.Meldungen().size() >= std::size_t(I + 1); }, 10s);
}

bool Lauf(int Anzahl, std::chrono::milliseconds Verzoegerung, TMessung& Messung)
{
    TStation station({.Drucker = true, .Karte = true, .KarteVerzoegerung = Verzoegerung});
    if (!station.Mangel().empty()) {
        std::fprintf(stderr, "%s\n", station.Mangel().c_str());
        return false;
    }
    const auto programm = station.Starten(Messen);
    if (!programm)
        return false;
    for (int i = 0; i < Anzahl; ++i)
        if (!EineDepesche(station, *programm, i, Messung)) {
            std::fprintf(stderr, "%s", programm->Konsole().c_str());
            return false;
        }
    programm->Signal(SIGTERM);
    return programm->WarteAufEnde() == 0;
}

// From starting the program to the welcome page on screen, each start in a station of its own.
std::vector<double> Starts(int Anzahl)
{
    std::vector<double> dauer;
    for (int i = 0; i < Anzahl; ++i) {
        TStation station({.Drucker = true, .Karte = true});
        const auto beginn = TUhr::now();
        const auto programm = station.Starten(Messen);
        std::vector<TUhr::time_point> seiten;
        if (programm && WarteBis([&] { return !(seiten = programm->Seitenzeiten()).empty(); }, 10s))
            dauer.push_back(Ms(seiten.front() - beginn));
        if (programm) {
            programm->Signal(SIGTERM);
            programm->WarteAufEnde();
        }
    }
    return dauer;
}

void Zeile(const char* Was, const TWerte& Sofort, const TWerte& Spaet)
{
    std::printf("| %-32s | %8.1f | %8.1f | %8.1f | %8.1f |\n", Was, Sofort.Median, Sofort.P95,
                Spaet.Median, Spaet.P95);
}

void Tabelle(int Anzahl, int VerzoegerungMs, const TMessung& Sofort, const TMessung& Spaet,
             const std::vector<double>& Start)
{
    const std::size_t bytes = Telegramm(1000).size() + 1;
    const double leitung = double(bytes) * BitsJeByte / Baud * 1000;
    std::printf("\n%d Depeschen je Lauf, %zu Drucker (CUPS, Datei-Queues), Karte an; "
                "Zeiten in ms ab dem NUL des Telegramms\n\n",
                Anzahl, Drucker);
    std::printf("| %-32s | %19s | %19s |\n", "", "Karte sofort", "Karte nach");
    char kopf[32];
    std::snprintf(kopf, sizeof kopf, "%d ms je Antwort", VerzoegerungMs);
    std::printf("| %-32s | %19s | %19s |\n", "", "", kopf);
    std::printf("| %-32s | %8s | %8s | %8s | %8s |\n", "Messung", "Median", "p95", "Median", "p95");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(34, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str());
    std::printf("| %-32s | %8.1f | %8s | %8.1f | %8s |\n", "Leitungszeit bei 9600 Baud", leitung,
                "", leitung, "");
    Zeile("NUL bis Ausgangsbefehl", Auswerten(Sofort.Befehl), Auswerten(Spaet.Befehl));
    Zeile("NUL bis erster Druckauftrag", Auswerten(Sofort.ErsterAuftrag),
          Auswerten(Spaet.ErsterAuftrag));
    Zeile("NUL bis letzter Druckauftrag", Auswerten(Sofort.LetzterAuftrag),
          Auswerten(Spaet.LetzterAuftrag));
    Zeile("NUL bis Seite auf dem Bildschirm", Auswerten(Sofort.Bildschirm),
          Auswerten(Spaet.Bildschirm));
    const TWerte start = Auswerten(Start);
    std::printf("\n(Leitungszeit: %zu Bytes mit NUL, 10 Bit je Byte.)\n", bytes);
    std::printf("Start bis Willkommensseite: Median %.1f ms, p95 %.1f ms (%zu Starts)\n",
                start.Median, start.P95, Start.size());
}

} // namespace

int main(int argc, char** argv)
{
    int anzahl = 200;
    int verzoegerung = 200;
    int starts = 10;
    for (int i = 1; i < argc; ++i) {
        const auto zahl = [&](int& Wert) { Wert = std::max(1, std::atoi(argv[++i])); };
        if (!std::strcmp(argv[i], "--anzahl") && i + 1 < argc)
            zahl(anzahl);
        else if (!std::strcmp(argv[i], "--verzoegerung") && i + 1 < argc)
            zahl(verzoegerung);
        else if (!std::strcmp(argv[i], "--starts") && i + 1 < argc)
            zahl(starts);
        else {
            std::fprintf(stderr, "Aufruf: melvorad-latenz [--anzahl N] [--verzoegerung MS] "
                                 "[--starts N]\n");
            return 2;
        }
    }
    TMessung sofort, spaet;
    if (!Lauf(anzahl, 0ms, sofort) || !Lauf(anzahl, std::chrono::milliseconds(verzoegerung), spaet))
        return 1;
    const std::vector<double> start = Starts(starts);
    Tabelle(anzahl, verzoegerung, sofort, spaet, start);
    return start.empty() ? 1 : 0;
}

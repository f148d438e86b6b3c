// melvorad-sturm: a storm night on the real program at a station of its own (ptys, private
// cupsd with two queues, map service on 127.0.0.1). Ten full dispatches come back to back,
// each byte at the pace of a 9600 baud line, with a map service that answers at once, after
// 200 ms and after 1000 ms per answer (a map fetch asks twice). For each telegram it measures,
// from the write of its NUL: the output command complete on the output line, the first and
// the last print job of the dispatch in CUPS' spool, and the page on screen (MELVORAD_MESSEN=1);
// and from the last NUL of the burst to the last print job and to the last page on screen.
// The resident memory is read before and after each burst. Prints a table per case.
//
//   melvorad-sturm [--laeufe N] [--verzoegerungen MS,MS,...]

#include "common/text.h"
#include "messung.h"
#include "tstation.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using TUhr = TPty::TUhr;

namespace {

constexpr int Telegramme = 10;
constexpr int Drucker = 2; // "Buero" and "Halle": one job each per dispatch
constexpr auto Bytezeit = std::chrono::nanoseconds(1'000'000'000LL * 10 / 9600); // 8N1
const std::vector<std::string> Messen = {"MELVORAD_MESSEN=1"};

// Keywords of the station's table and their commands, so that the order shows on the line.
const std::pair<const char*, const char*> Stichworte[] = {
    {"F1", "@010011\r"}, {"F2", "@010012\r"}, {"F3", "@010013\r"}, {"F4", "@010014\r"}};

std::string Telegramm(int Nummer, int I)
{
    return Utf8ZuAnsi("Wache / Toralarm:12:34*") + Stichworte[I % 4].first +
           Utf8ZuAnsi("*Brand*Schule*Hauptstraße 5*Schule*1-19*Neuhof*Meier*ZO 7*") +
           std::to_string(Nummer) + "*SR";
}

// The moments CUPS spooled the documents of the jobs, read on a thread of its own.
class TSpoolBeobachter {
public:
    explicit TSpoolBeobachter(const TPrivaterCupsd& Cupsd) : m_cupsd(Cupsd)
    {
        m_faden = std::thread([this] { Laufen(); });
    }
    ~TSpoolBeobachter()
    {
        m_ende = true;
        m_faden.join();
    }
    std::optional<TUhr::time_point> Zeit(int Id) const
    {
        std::lock_guard sperre(m_sperre);
        const auto z = m_zeiten.find(Id);
        return z == m_zeiten.end() ? std::nullopt : std::optional(z->second);
    }

private:
    void Laufen()
    {
        int naechste = 1;
        while (!m_ende) {
            // Jobs of a burst may be spooled out of order: a few ids ahead are looked at.
            for (int id = naechste; id < naechste + 4 * Drucker; ++id) {
                if (Zeit(id))
                    continue;
                std::error_code fehler;
                if (fs::exists(m_cupsd.Dokument(id), fehler)) {
                    std::lock_guard sperre(m_sperre);
                    m_zeiten[id] = TUhr::now();
                }
            }
            while (Zeit(naechste))
                ++naechste;
            std::this_thread::sleep_for(200us);
        }
    }

    const TPrivaterCupsd& m_cupsd;
    std::atomic<bool> m_ende{false};
    mutable std::mutex m_sperre;
    std::map<int, TUhr::time_point> m_zeiten;
    std::thread m_faden;
};

// One telegram's figures, in ms from its NUL.
struct TZeile {
    double Befehl = 0, ErsterAuftrag = 0, LetzterAuftrag = 0, Bildschirm = 0;
};

struct TBurst {
    std::vector<TZeile> Zeilen;
    double LetzteSeiteGedruckt = 0;               // last NUL to the last print job
    double LetzteSeiteGezeigt = 0;                // last NUL to the last page on screen
    long SpeicherVorher = 0, SpeicherNachher = 0; // kB
};

// Writes the telegrams one byte per line time, back to back; returns the moments before
// each NUL.
std::vector<TUhr::time_point> Senden(TPty& Eingang, int Erste)
{
    std::vector<TUhr::time_point> nuls;
    auto frist = TUhr::now();
    for (int i = 0; i < Telegramme; ++i) {
        const std::string bytes = Telegramm(Erste + i, i) + '\0';
        for (const char b : bytes) {
            std::this_thread::sleep_until(frist);
            const auto vorher = Eingang.Schreiben(std::string(1, b));
            if (b == '\0')
                nuls.push_back(vorher);
            frist += Bytezeit;
        }
    }
    return nuls;
}

struct TLauf {
    TStation& Station;
    TMelvorad& Programm;
    TMitschnitt& Ausgang;
    TSpoolBeobachter& Spool;
    int Bursts = 0; // done before this one
    std::size_t Befehlsbytes = 0;
    int Vorlauf = 0; // dispatches before the first burst
};

bool EinBurst(TLauf& L, TBurst& Ergebnis)
{
    const int erste = L.Vorlauf + L.Bursts * Telegramme;
    Ergebnis.SpeicherVorher = L.Programm.SpeicherKb();
    const std::vector<TUhr::time_point> nuls = Senden(L.Station.Eingang, 1000 + erste);
    // Done when every dispatch has its log line.
    if (!WarteBis([&] { return L.Station.Meldungen().size() >= std::size_t(erste + Telegramme); },
                  120s)) {
        std::fprintf(stderr, "Burst %d: nicht alle Depeschen ausgewertet\n", L.Bursts + 1);
        return false;
    }
    std::vector<TUhr::time_point> seiten;
    WarteBis([&] { return (seiten = L.Programm.Seitenzeiten()).size() >= 1u + erste + Telegramme; },
             10s);
    TUhr::time_point letzterAuftrag{}, letzteSeite{};
    for (int i = 0; i < Telegramme; ++i) {
        L.Befehlsbytes += std::strlen(Stichworte[i % 4].second);
        const auto befehl = L.Ausgang.Erreicht(L.Befehlsbytes);
        TUhr::time_point auftrag[Drucker];
        for (int d = 0; d < Drucker; ++d) {
            const int id = (erste + i) * Drucker + d + 1;
            if (!WarteBis([&] { return L.Spool.Zeit(id).has_value(); }, 10s)) {
                std::fprintf(stderr, "Depesche %d: kein Druckauftrag %d\n", erste + i, id);
                return false;
            }
            auftrag[d] = *L.Spool.Zeit(id);
        }
        if (!befehl || seiten.size() < std::size_t(2 + erste + i)) {
            std::fprintf(stderr, "Depesche %d: Befehl oder Seite fehlt\n", erste + i);
            return false;
        }
        const auto [frueh, spaet] = std::minmax(auftrag[0], auftrag[1]);
        const auto seite = seiten[std::size_t(1 + erste + i)];
        Ergebnis.Zeilen.push_back(
            {Ms(*befehl - nuls[i]), Ms(frueh - nuls[i]), Ms(spaet - nuls[i]), Ms(seite - nuls[i])});
        letzterAuftrag = std::max(letzterAuftrag, spaet);
        letzteSeite = std::max(letzteSeite, seite);
    }
    Ergebnis.LetzteSeiteGedruckt = Ms(letzterAuftrag - nuls.back());
    Ergebnis.LetzteSeiteGezeigt = Ms(letzteSeite - nuls.back());
    // The memory once the program has settled after the burst.
    std::this_thread::sleep_for(1s);
    Ergebnis.SpeicherNachher = L.Programm.SpeicherKb();
    ++L.Bursts;
    return true;
}

// The resident memory after the program's start, before its first dispatch.
long Start = 0;

bool Fall(std::chrono::milliseconds Verzoegerung, int Laeufe, std::vector<TBurst>& Bursts)
{
    TStation station({.Drucker = true, .Karte = true, .KarteVerzoegerung = Verzoegerung});
    if (!station.Mangel().empty()) {
        std::fprintf(stderr, "%s\n", station.Mangel().c_str());
        return false;
    }
    TMitschnitt ausgang(station.Ausgang);
    TSpoolBeobachter beobachter(*station.Cupsd);
    const auto programm = station.Starten(Messen);
    if (!programm)
        return false;
    // The welcome page is on screen before the first burst, and one dispatch has been printed
    // (fonts, printer support and PDF writer loaded), so that the memory readings show the
    // bursts.
    WarteBis([&] { return !programm->Seitenzeiten().empty(); }, 10s);
    Start = programm->SpeicherKb();
    station.Eingang.Schreiben(Telegramm(999, 0) + '\0');
    if (!WarteBis([&] { return station.Meldungen().size() >= 1u; }, 30s))
        return false;
    std::this_thread::sleep_for(1s);
    TLauf lauf{station, *programm, ausgang, beobachter, 0, std::strlen(Stichworte[0].second), 1};
    for (int l = 0; l < Laeufe; ++l) {
        TBurst burst;
        if (!EinBurst(lauf, burst)) {
            std::fprintf(stderr, "%s", programm->Konsole().c_str());
            return false;
        }
        Bursts.push_back(std::move(burst));
    }
    std::string erwartet = Stichworte[0].second;
    for (int b = 0; b < Laeufe * Telegramme; ++b)
        erwartet += Stichworte[b % Telegramme % 4].second;
    if (ausgang.Bytes() != erwartet)
        std::fprintf(stderr, "Ausgang weicht ab: %zu Bytes statt %zu\n", ausgang.Bytes().size(),
                     erwartet.size());
    programm->Signal(SIGTERM);
    return programm->WarteAufEnde() == 0;
}

// Per telegram the median over the bursts.
double Mitte(const std::vector<TBurst>& Bursts, int I, double TZeile::*Wert)
{
    std::vector<double> werte;
    for (const TBurst& b : Bursts)
        werte.push_back(b.Zeilen[std::size_t(I)].*Wert);
    return Anteil(werte, 0.5);
}

void Tabelle(int VerzoegerungMs, const std::vector<TBurst>& Bursts)
{
    std::printf("\nKarte %s, %zu Bursts zu %d Depeschen; Zeiten in ms ab dem NUL des Telegramms "
                "(Median der Bursts)\n\n",
                VerzoegerungMs == 0
                    ? "antwortet sofort"
                    : ("nach " + std::to_string(VerzoegerungMs) + " ms je Antwort").c_str(),
                Bursts.size(), Telegramme);
    std::printf("| Telegramm | NUL bis Befehl | NUL bis erster Auftrag | NUL bis letzter Auftrag "
                "| NUL bis Bildschirm |\n");
    std::printf("|---:|---:|---:|---:|---:|\n");
    for (int i = 0; i < Telegramme; ++i)
        std::printf("| %d | %.1f | %.0f | %.0f | %.0f |\n", i + 1,
                    Mitte(Bursts, i, &TZeile::Befehl), Mitte(Bursts, i, &TZeile::ErsterAuftrag),
                    Mitte(Bursts, i, &TZeile::LetzterAuftrag),
                    Mitte(Bursts, i, &TZeile::Bildschirm));
    std::vector<double> befehle, gedruckt, gezeigt;
    long speicherZuwachs = 0;
    for (const TBurst& b : Bursts) {
        for (const TZeile& z : b.Zeilen)
            befehle.push_back(z.Befehl);
        gedruckt.push_back(b.LetzteSeiteGedruckt);
        gezeigt.push_back(b.LetzteSeiteGezeigt);
        speicherZuwachs = std::max(speicherZuwachs, b.SpeicherNachher - b.SpeicherVorher);
    }
    std::printf("\nBefehl ab NUL über alle %zu Telegramme: Median %.1f ms, p95 %.1f ms, höchstens "
                "%.1f ms\n",
                befehle.size(), Anteil(befehle, 0.5), Anteil(befehle, 0.95), Anteil(befehle, 1.0));
    std::printf("Letzter NUL bis letzte Seite gedruckt: Median %.0f ms, höchstens %.0f ms; "
                "bis letzte Seite gezeigt: Median %.0f ms\n",
                Anteil(gedruckt, 0.5), Anteil(gedruckt, 1.0), Anteil(gezeigt, 0.5));
    std::printf("Speicher (VmRSS): %.1f MB nach dem Start, dann je Burst davor -> danach:",
                double(Start) / 1024);
    for (const TBurst& b : Bursts)
        std::printf(" %.1f -> %.1f MB;", double(b.SpeicherVorher) / 1024,
                    double(b.SpeicherNachher) / 1024);
    std::printf(" größter Zuwachs in einem Burst %.1f MB\n", double(speicherZuwachs) / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    int laeufe = 3;
    std::vector<int> verzoegerungen = {0, 200, 1000};
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--laeufe") && i + 1 < argc) {
            laeufe = std::max(1, std::atoi(argv[++i]));
        } else if (!std::strcmp(argv[i], "--verzoegerungen") && i + 1 < argc) {
            verzoegerungen.clear();
            std::stringstream liste(argv[++i]);
            for (std::string wert; std::getline(liste, wert, ',');)
                verzoegerungen.push_back(std::max(0, std::atoi(wert.c_str())));
        } else {
            std::fprintf(stderr, "Aufruf: melvorad-sturm [--laeufe N] [--verzoegerungen MS,...]\n");
            return 2;
        }
    }
    std::printf("%d Telegramme je Burst, Byte für Byte im Takt von 9600 Baud (%.1f ms je Byte), "
                "ohne Pause dazwischen; %d Drucker (CUPS), Karte an, Archiv an\n",
                Telegramme, Ms(Bytezeit), Drucker);
    for (const int v : verzoegerungen) {
        std::vector<TBurst> bursts;
        if (!Fall(std::chrono::milliseconds(v), laeufe, bursts))
            return 1;
        Tabelle(v, bursts);
        std::fflush(stdout);
    }
    return 0;
}

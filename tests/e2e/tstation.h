#pragma once
// A fire station around the real program, for tests and for the latency benchmark: the
// program directory with its settings and reference files, the two serial lines as ptys,
// a private cupsd with two queues and the map service on 127.0.0.1. The test plays the
// control centre on the input line and reads what the output device, the printers and the
// map service received.

#include "common/text.h"
#include "kartenserver.h"
#include "testhilfe.h"
#include "tmelvorad.h"
#include "tprivatercupsd.h"
#include "tpty.h"

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Everything that arrives on a pty, with the moment each piece arrived, read on a thread of
// its own so that the moments are not those of the test's next look.
class TMitschnitt {
public:
    using TUhr = TPty::TUhr;
    explicit TMitschnitt(TPty& Pty);
    ~TMitschnitt();
    TMitschnitt(const TMitschnitt&) = delete;
    TMitschnitt& operator=(const TMitschnitt&) = delete;

    std::string Bytes() const;
    // When the received bytes first reached Anzahl; none while they have not.
    std::optional<TUhr::time_point> Erreicht(std::size_t Anzahl) const;

private:
    TPty& m_pty;
    mutable std::mutex m_sperre;
    std::string m_bytes;
    std::vector<std::pair<std::size_t, TUhr::time_point>> m_stuecke; // size after each piece
    bool m_ende = false;
    std::thread m_faden;
};

struct TStationsOptionen {
    bool Drucker = true;        // a private cupsd with the queues "Buero" (0=2) and "Halle" (1=1)
    bool Karte = true;          // the map switched on, on the server of the station
    bool KarteSchweigt = false; // the map service takes requests and never answers
    int ConnectTimeout = 5000;
    // Device paths for the lines in place of the station's ptys (a link the test pulls
    // and plugs, a socat pair); empty for the pty.
    std::string EingangGeraet = {};
    std::string AusgangGeraet = {};
    // Answers in place of the working map service (a broken one); null for it.
    TKartenServer::TBeantworter Kartendienst = {};
    // Every map answer comes this long after its request.
    std::chrono::milliseconds KarteVerzoegerung{0};
    // Lines added to the section "QMX" of the settings.
    std::string QmxZusatz = {};
    std::string Feuerwehr = u8"Nordstadt-Süd"_ansi;
    // The program directory's own name (UTF-8, as the system spells paths); empty for a
    // plain generated one.
    std::string Verzeichnisname = {};
    // Whole sections added at the end of the settings.
    std::string IniZusatz = {};
};

class TStation {
public:
    explicit TStation(const TStationsOptionen& Optionen = {});

    // Why the station could not be set up (no cupsd), empty when it stands.
    std::string Mangel() const;

    // Starts the program with the station's environment and waits until it holds both
    // lines open; null (with a test failure) when it did not get there. Programm names another
    // build of it (a test's); empty for melvorad itself.
    std::unique_ptr<TMelvorad> Starten(std::vector<std::string> Umgebung = {},
                                       std::vector<std::string> Argumente = {},
                                       std::string Programm = {});

    TTestVerzeichnis Verzeichnis;
    TPty Eingang;
    TPty Ausgang;
    std::unique_ptr<TPrivaterCupsd> Cupsd;
    TKartenServer Karte{[this](const std::string& Ziel) { return KarteAntworten(Ziel); }};

    // The event log's messages without their time stamps; a line whose time stamp is
    // malformed keeps it, so that a comparison shows it. The findings of the start-up check
    // (which depend on the machine, its locale for one) are left out.
    std::vector<std::string> Meldungen() const;
    // Those findings alone, in order.
    std::vector<std::string> StartMeldungen() const;
    std::string DebugLog() const;
    // The map service's request targets, in order.
    std::vector<std::string> KartenZiele() const;
    // The text of the document CUPS spooled for a job (pdftotext, UTF-8).
    std::string Seitentext(int AuftragId) const;

private:
    void Schreiben(const TStationsOptionen& Optionen);
    std::vector<std::string> LogMeldungen(bool Start) const;
    TServerAntwort KarteAntworten(const std::string& Ziel) const;

    bool m_karteSchweigt = false; // set before the program runs
    std::string m_eingangGeraet;
    std::string m_ausgangGeraet;
    TKartenServer::TBeantworter m_kartendienst;
    std::chrono::milliseconds m_karteVerzoegerung{0};
};

/*
 * Sets up the surroundings of the real program, starts it in them and turns what it leaves behind
 * into values a test can compare. The ptys and the map server are members, so their paths and
 * address are known when the constructor has Schreiben() put them into the settings. Starten()
 * then launches the program and waits for the same two devices; afterwards the log readers look at
 * its files afresh on each call. TMitschnitt stands apart: its thread drains one pty and shares
 * the bytes and their times under m_sperre.
 */
#include "tstation.h"

#include "common/text.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <regex>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

const std::regex LogZeile(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d (.*)$)");
// Compared byte for byte with the start of a message, hence in the _ansi form and not as the UTF-8
// of the literal.
const std::string StartPruefung = u8"Startprüfung: "_ansi;

std::string ComAbschnitt(const char* Name, const std::string& Geraet, int ComNumber)
{
    return std::string("[") + Name + "]\r\nBaud=9600\r\nDataBits=8\r\nParity=0\r\nStopBits=1\r\n" +
           "HWFlowOptions=0\r\nSWFlowOptions=0\r\nComNumber=" + std::to_string(ComNumber) +
           "\r\nGeraet=" + Geraet + "\r\n";
}

// With an error code fs::exists does not throw; a path that cannot be examined counts as missing.
bool Vorhanden(const std::string& Pfad)
{
    std::error_code fehler;
    return fs::exists(Pfad, fehler);
}

} // namespace

// The pty is held by reference and must outlive this object. While the thread runs it takes
// whatever arrives, so a test should not read the same pty itself.
TMitschnitt::TMitschnitt(TPty& Pty) : m_pty(Pty)
{
    m_faden = std::thread([this] {
        for (;;) {
            {
                std::lock_guard sperre(m_sperre);
                if (m_ende)
                    return;
            }
            // The wait is short so that the thread soon sees m_ende, and it happens without the
            // lock so that Bytes() and Erreicht() are not held up.
            if (!m_pty.Bereit(std::chrono::milliseconds(20)))
                continue;
            const std::string stueck = m_pty.Abholen();
            // The time is taken before the lock, so a test that holds it at this moment does not
            // make the piece look later.
            const auto jetzt = TUhr::now();
            std::lock_guard sperre(m_sperre);
            m_bytes += stueck;
            // Stores the running total: pieces of 3 and 5 bytes are noted as 3 and 8, and
            // Erreicht(4) returns the time of the second.
            m_stuecke.emplace_back(m_bytes.size(), jetzt);
        }
    });
}

TMitschnitt::~TMitschnitt()
{
    {
        // The inner block releases the lock before join(); the thread needs it to read m_ende, and
        // holding it would block both for good.
        std::lock_guard sperre(m_sperre);
        m_ende = true;
    }
    m_faden.join();
}

std::string TMitschnitt::Bytes() const
{
    std::lock_guard sperre(m_sperre);
    return m_bytes;
}

std::optional<TMitschnitt::TUhr::time_point> TMitschnitt::Erreicht(std::size_t Anzahl) const
{
    std::lock_guard sperre(m_sperre);
    // The totals never fall, so the first match is the earliest moment.
    for (const auto& [groesse, zeit] : m_stuecke)
        if (groesse >= Anzahl)
            return zeit;
    return std::nullopt;
}

TStation::TStation(const TStationsOptionen& Optionen)
    : Verzeichnis(Optionen.Verzeichnisname), m_karteSchweigt(Optionen.KarteSchweigt),
      m_kartendienst(Optionen.Kartendienst), m_karteVerzoegerung(Optionen.KarteVerzoegerung)
{
    // A cupsd that fails to start does not stop the constructor; the queues are skipped and
    // Mangel() gives the reason, so ask it before relying on the printers.
    if (Optionen.Drucker) {
        Cupsd = std::make_unique<TPrivaterCupsd>();
        if (Cupsd->Laeuft()) {
            Cupsd->QueueAnlegen("Buero");
            Cupsd->QueueAnlegen("Halle");
        }
    }
    Schreiben(Optionen);
}

TServerAntwort TStation::KarteAntworten(const std::string& Ziel) const
{
    // KarteSchweigt wins over a Kartendienst of the test, and that over the working service. The
    // delay is set on whichever answer was chosen.
    TServerAntwort antwort = m_karteSchweigt  ? Schweigend()
                             : m_kartendienst ? m_kartendienst(Ziel)
                                              : DienstAntwort(Ziel, Karte.Host());
    antwort.Verzoegerung = m_karteVerzoegerung;
    return antwort;
}

std::string TStation::Mangel() const
{
    return Cupsd && !Cupsd->Laeuft() ? "privater cupsd startet nicht: " + Cupsd->Grund()
                                     : std::string();
}

void TStation::Schreiben(const TStationsOptionen& Optionen)
{
    // QmxZusatz must directly follow the QMX keys to belong to that section, and each of its lines
    // needs its own "\r\n", or the next section header would be joined to it. Searches and
    // pictures both go to the station's server, so KartenZiele() shows both.
    std::string ini =
        "[QMX]\r\nFeuerwehr=" + Optionen.Feuerwehr +
        "\r\nBildDPI=92\r\nConnectTimeout=" + std::to_string(Optionen.ConnectTimeout) +
        "\r\nGoogleMap=" + (Optionen.Karte ? "1" : "0") +
        "\r\nNichtWendborgZoom=3\r\nKarteSuchHost=" + Karte.Host() +
        "\r\nKarteBildHost=" + Karte.Host() + "\r\n" + Optionen.QmxZusatz;
    // Kept in members because Starten() waits for these very paths, which may be a link of the
    // test in place of the pty.
    m_eingangGeraet = Optionen.EingangGeraet.empty() ? Eingang.Pfad() : Optionen.EingangGeraet;
    m_ausgangGeraet = Optionen.AusgangGeraet.empty() ? Ausgang.Pfad() : Optionen.AusgangGeraet;
    ini +=
        ComAbschnitt("Eingang", m_eingangGeraet, 1) + ComAbschnitt("Ausgang", m_ausgangGeraet, 2);
    ini += Optionen.Drucker ? "[Drucker]\r\n0=0=2\r\n1=1=1\r\n" : "[Drucker]\r\n";
    ini += Optionen.IniZusatz;
    Verzeichnis.Schreiben("Einstellungen.ini", ini);
    // As the program writes it: a token in a file others may read keeps the monitor off.
    ::chmod(Verzeichnis.Datei("Einstellungen.ini").c_str(), 0640);
    // copy_file throws when the source is missing or the target already exists, so this method can
    // run only once for a directory.
    for (const char* datei : {"StichwortInfo.txt", "OrtInfo.txt"})
        fs::copy_file(fs::path(MELVORAD_QUELLDATEN) / datei, Verzeichnis.Datei(datei));
}

std::unique_ptr<TMelvorad> TStation::Starten(std::vector<std::string> Umgebung,
                                             std::vector<std::string> Argumente,
                                             std::string Programm)
{
    // Offscreen unless the caller names a display; later entries win.
    Umgebung.insert(Umgebung.begin(), "QT_QPA_PLATFORM=offscreen");
    // Without a private cupsd the program must not find the machine's printers either.
    if (!Cupsd)
        Umgebung.push_back("CUPS_SERVER=" + Verzeichnis.Datei("kein-cups.sock"));
    auto programm = std::make_unique<TMelvorad>(
        TMelvorad::TStart{Verzeichnis.Pfad(), Umgebung, Argumente, std::move(Programm)});
    // ADD_FAILURE lets the test go on, so the caller has to check for null. Console and log are
    // put into the message here because returning destroys the program object.
    if (!programm->WarteAufBereit({m_eingangGeraet, m_ausgangGeraet})) {
        ADD_FAILURE() << "melvorad hat die Leitungen nicht geöffnet; Konsole:\n"
                      << programm->Konsole() << "\nFehlerLog:\n"
                      << (Vorhanden(Verzeichnis.Datei("FehlerLog.txt"))
                              ? Verzeichnis.Lesen("FehlerLog.txt")
                              : std::string());
        return nullptr;
    }
    return programm;
}

std::vector<std::string> TStation::LogMeldungen(bool Start) const
{
    std::vector<std::string> meldungen;
    if (!Vorhanden(Verzeichnis.Datei("FehlerLog.txt")))
        return meldungen;
    const std::string text = Verzeichnis.Lesen("FehlerLog.txt");
    std::size_t anfang = 0;
    // Only lines closed by "\r\n" are taken; a last line still being written is left out until it
    // is complete.
    for (std::size_t ende; (ende = text.find("\r\n", anfang)) != std::string::npos;
         anfang = ende + 2) {
        const std::string zeile = text.substr(anfang, ende - anfang);
        std::smatch teile;
        std::string meldung = std::regex_match(zeile, teile, LogZeile) ? teile[1].str() : zeile;
        // Comparing the two truth values picks the group: with Start true the messages with the
        // prefix stay, with false all the others. A line without a valid time stamp is tested as a
        // whole.
        if ((meldung.rfind(StartPruefung, 0) == 0) == Start)
            meldungen.push_back(std::move(meldung));
    }
    return meldungen;
}

std::vector<std::string> TStation::Meldungen() const
{
    return LogMeldungen(false);
}

std::vector<std::string> TStation::StartMeldungen() const
{
    return LogMeldungen(true);
}

std::string TStation::DebugLog() const
{
    // A missing file reads as an empty log.
    return Vorhanden(Verzeichnis.Datei("DebugLog.txt")) ? Verzeichnis.Lesen("DebugLog.txt")
                                                        : std::string();
}

std::vector<std::string> TStation::KartenZiele() const
{
    return Karte.Ziele();
}

std::string TStation::Seitentext(int AuftragId) const
{
    // Needs a station with Drucker switched on, since Cupsd is null otherwise. The "-" sends the
    // text to standard output, where Befehl() picks it up.
    return Befehl({"pdftotext", "-layout", Cupsd->Dokument(AuftragId), "-"}).Ausgabe;
}

// The logs bounded on disk and the program directory on a disk that runs full, on the real
// program. The full disk: a tmpfs of a few MB
// mounted over it (which needs the right to mount: root or CAP_SYS_ADMIN). With the disk full
// every dispatch still sends its command, shows its page and prints; the event log, the trace
// and the archive each report their failure once, not with every dispatch, and the records
// of the dispatches meanwhile go to standard error. Once there is room again, everything is
// written as before, without a restart.

#include "common/text.h"
#include "stoerung.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/mount.h>
#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// A tmpfs of Bytes over Verzeichnis, holding the files that stood there.
class TKleinerDatentraeger {
public:
    TKleinerDatentraeger(const std::string& Verzeichnis, std::size_t Bytes)
        : m_verzeichnis(Verzeichnis)
    {
        const TOrdner vorher;
        fs::copy(m_verzeichnis, vorher.Pfad(), fs::copy_options::recursive);
        const std::string optionen = "size=" + std::to_string(Bytes) + ",mode=0755";
        if (::mount("tmpfs", m_verzeichnis.c_str(), "tmpfs", 0, optionen.c_str()) != 0) {
            Mangel =
                "Kein tmpfs einzuhängen (nur mit root oder CAP_SYS_ADMIN): " + SystemGrund(errno);
            return;
        }
        m_eingehaengt = true;
        fs::copy(vorher.Pfad(), m_verzeichnis, fs::copy_options::recursive);
        // The program's console, which the test writes into its directory, stays off the small
        // disk, as the journal of a real station does.
        fs::create_symlink(m_konsole.Datei("konsole.txt"), m_verzeichnis + "konsole.txt");
    }
    ~TKleinerDatentraeger()
    {
        if (m_eingehaengt)
            ::umount2(m_verzeichnis.c_str(), MNT_DETACH);
    }
    TKleinerDatentraeger(const TKleinerDatentraeger&) = delete;
    TKleinerDatentraeger& operator=(const TKleinerDatentraeger&) = delete;

    // Takes every free byte with a file of its own.
    void Fuellen() const
    {
        const int fd = ::open(Fueller().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ASSERT_GE(fd, 0);
        const std::string block(64 * 1024, 'x');
        for (std::size_t n = block.size(); n > 0; n /= 2)
            while (::write(fd, block.data(), n) == ssize_t(n)) {
            }
        ::close(fd);
    }
    void Freigeben() const { fs::remove(Fueller()); }

    std::string Mangel;

private:
    std::string Fueller() const { return m_verzeichnis + "Fueller.bin"; }

    std::string m_verzeichnis;
    TOrdner m_konsole;
    bool m_eingehaengt = false;
};

// The console's lines that name Teil and are no note "(nicht protokolliert: ...)" or record
// of what the archive did not keep: the reports.
std::vector<std::string> Berichte(const std::string& Konsole, const std::string& Teil)
{
    std::vector<std::string> berichte;
    std::istringstream zeilen(Konsole);
    for (std::string zeile; std::getline(zeilen, zeile);)
        if (zeile.find(Teil) != std::string::npos && zeile.rfind("(nicht protokolliert", 0) != 0 &&
            zeile.rfind("Nicht archiviert: ", 0) != 0)
            berichte.push_back(zeile);
    return berichte;
}

std::size_t Vorkommen(const std::string& Text, const std::string& Teil)
{
    std::size_t n = 0;
    for (std::size_t stelle = Text.find(Teil); stelle != std::string::npos;
         stelle = Text.find(Teil, stelle + 1))
        ++n;
    return n;
}

std::vector<std::string> Archiv(const TStation& Station, const std::string& Endung)
{
    std::vector<std::string> namen;
    std::error_code fehler;
    for (const auto& e : fs::directory_iterator(Station.Verzeichnis.Datei("Archiv"), fehler))
        if (e.path().extension() == Endung)
            namen.push_back(e.path().filename());
    std::sort(namen.begin(), namen.end());
    return namen;
}

} // namespace

TEST(VollerDatentraeger, JederAlarmGehtRausJederFehlerEinmalUndDanachGehtEsWeiter)
{
    TStation station;
    VORAUSSETZUNG(station.Mangel());
    const TKleinerDatentraeger platte(station.Verzeichnis.Pfad(), 16 << 20);
    VORAUSSETZUNG(platte.Mangel);
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten({"MELVORAD_MESSEN=1"});
    ASSERT_TRUE(programm);
    const auto senden = [&](int Nummer) {
        station.Eingang.Schreiben(Volldepesche(Nummer) + '\0');
        ASSERT_TRUE(WarteBis(
            [&] { return ausgang.Bytes().size() == std::size_t(Nummer) * BefehlF1.size(); }, 20s))
            << Nummer << "\n"
            << Zustand(station, *programm);
        ASSERT_TRUE(station.Cupsd->WarteAufErledigt(2 * std::size_t(Nummer), 30s)) << Nummer;
        ASSERT_TRUE(
            WarteBis([&] { return programm->Seitenzeiten().size() >= std::size_t(Nummer); }, 20s))
            << Nummer << "\n"
            << Zustand(station, *programm);
    };
    senden(1);
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))));
    ASSERT_EQ(Archiv(station, ".pdf").size(), 1u);

    platte.Fuellen();
    // tmpfs gives whole pages: the log's last page takes some twenty lines more before it fails.
    constexpr int Voll = 40;
    for (int nummer = 2; nummer <= Voll; ++nummer)
        ASSERT_NO_FATAL_FAILURE(senden(nummer));
    // Let the last archive and trace attempts finish.
    std::this_thread::sleep_for(1s);
    const std::string konsole = programm->Konsole();
    const std::string log = station.Verzeichnis.Lesen("FehlerLog.txt");
    // Each report in the log while it took entries, on standard error after.
    const std::string berichte = AnsiZuUtf8(log) + konsole;
    EXPECT_EQ(Berichte(berichte, "FehlerLog.txt").size(), 1u) << berichte;
    EXPECT_EQ(Berichte(berichte, "DebugLog.").size(), 1u) << berichte;
    EXPECT_EQ(Berichte(berichte, "Archiv/").size(), 1u) << berichte;
    // Every record is in the event log or, once it is full, on standard error: once.
    for (int nummer = 2; nummer <= Voll; ++nummer) {
        const std::string zeile = Ausgewertet(Volldepesche(nummer));
        EXPECT_EQ(Vorkommen(log, zeile) + Vorkommen(konsole, AnsiZuUtf8(zeile)), 1u) << nummer;
    }
    EXPECT_EQ(Vorkommen(log, Ausgewertet(Volldepesche(Voll))), 0u) << "the log never ran full";

    platte.Freigeben();
    senden(Voll + 1);
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(Voll + 1))))
        << Zustand(station, *programm);
    const std::string wieder = station.Verzeichnis.Lesen("FehlerLog.txt");
    EXPECT_NE(wieder.find(" Ereignisprotokoll wieder beschreibbar: "), std::string::npos) << wieder;
    EXPECT_NE(EmpfangeneBytes(station.DebugLog()).find(Volldepesche(Voll + 1)), std::string::npos);
    // The first and the last dispatch archived, each page whole; nothing half written stays.
    const auto seiten = Archiv(station, ".pdf");
    EXPECT_EQ(seiten.size(), 2u);
    EXPECT_EQ(Archiv(station, ".txt").size(), seiten.size());
    for (const std::string& seite : seiten) {
        const std::string pdf = station.Verzeichnis.Lesen("Archiv/" + seite);
        EXPECT_NE(pdf.find("%%EOF", pdf.size() > 32 ? pdf.size() - 32 : 0), std::string::npos)
            << seite;
    }
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(30s), 0) << programm->Konsole();
}

// Both logs at their bound (DebugLogMB=1, FehlerLogMB=1): the next entries move each aside as
// "<name>.1.txt", the old ones shift up to the count set, what lies beyond goes; the new trace
// starts with its header.
TEST(LogGrenze, BeideProtokolleWechselnBeiIhrerGroesse)
{
    TStation station({.QmxZusatz = "DebugLogMB=1\r\nDebugLogDateien=2\r\nFehlerLogMB=1\r\n"
                                   "FehlerLogDateien=1\r\n"});
    VORAUSSETZUNG(station.Mangel());
    const std::string voll(1 << 20, '#');
    for (const auto& [name, inhalt] :
         std::vector<std::pair<std::string, std::string>>{{"DebugLog.txt", voll},
                                                          {"DebugLog.1.txt", "eins"},
                                                          {"DebugLog.2.txt", "zwei"},
                                                          {"DebugLog.3.txt", "drei"},
                                                          {"FehlerLog.txt", voll},
                                                          {"FehlerLog.1.txt", "alt"}})
        station.Verzeichnis.Schreiben(name, inhalt);
    TMitschnitt ausgang(station.Ausgang);
    const auto programm = station.Starten();
    ASSERT_TRUE(programm);
    station.Eingang.Schreiben(Volldepesche(1) + '\0');
    ASSERT_TRUE(WarteAufMeldung(station, Ausgewertet(Volldepesche(1))))
        << Zustand(station, *programm);
    ASSERT_TRUE(WarteBis([&] { return ausgang.Bytes() == BefehlF1; }, 20s));

    EXPECT_EQ(station.Verzeichnis.Lesen("FehlerLog.1.txt"), voll);
    EXPECT_FALSE(fs::exists(station.Verzeichnis.Datei("FehlerLog.2.txt")));
    EXPECT_EQ(station.Verzeichnis.Lesen("DebugLog.1.txt"), voll);
    EXPECT_EQ(station.Verzeichnis.Lesen("DebugLog.2.txt"), "eins");
    EXPECT_FALSE(fs::exists(station.Verzeichnis.Datei("DebugLog.3.txt")));
    const std::string mitschnitt = station.DebugLog();
    EXPECT_EQ(mitschnitt.rfind("Melvorad ", 0), 0u) << mitschnitt.substr(0, 200);
    EXPECT_NE(EmpfangeneBytes(mitschnitt).find(Volldepesche(1)), std::string::npos);
    EXPECT_LT(mitschnitt.size(), std::size_t(1 << 20));
    programm->Signal(SIGTERM);
    EXPECT_EQ(programm->WarteAufEnde(30s), 0) << programm->Konsole();
}

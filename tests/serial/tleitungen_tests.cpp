#include "common/text.h"
#include "ptygeraet.h"
#include "serial/tleitungen.h"
#include "testhilfe.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

namespace {

const std::string Telegramm1 = u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*"
                               u8"Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR"_ansi;
const std::string Telegramm2 =
    "Wache / Toralarm:13:00*H 1*Hilfe*Haus*Weg 2*Haus*1*Neuhof*Kurz*-*12*--";
const std::string NUL(1, '\0');

// The main window's side of the links as it will be: the receiving record with a completion
// handler that dumps the trace, evaluates the record and puts a fresh one in place.
struct Empfangsstelle : testing::Test {
    TTestVerzeichnis verzeichnis;
    TPtyGeraet eingang{verzeichnis.Datei("ttyEingang")};
    TPtyGeraet ausgang{verzeichnis.Datei("ttyAusgang")};
    TEinstellungen einstellungen{verzeichnis.Pfad()};
    TMelderAufzeichnung melder;
    std::unique_ptr<TDepesche> aktDepesche;
    std::vector<std::string> ausgewertet;
    std::vector<TDepesche> fertig; // copies of the completed records
    // Bytes still unread in the port when each telegram was evaluated.
    std::vector<std::size_t> nochUngelesen;
    std::unique_ptr<TLeitungen> leitungen;

    Empfangsstelle()
    {
        einstellungen.Eingang.Geraet = eingang.Pfad();
        einstellungen.Ausgang.Geraet = ausgang.Pfad();
        Erneuern();
        leitungen = std::make_unique<TLeitungen>(einstellungen, melder,
                                                 [this] { return aktDepesche.get(); });
    }
    void Erneuern()
    {
        aktDepesche = std::make_unique<TDepesche>();
        aktDepesche->OnDepescheKomplett = [this](TDepesche& Sender) { Komplett(Sender); };
    }
    void Komplett(TDepesche& Sender)
    {
        leitungen->DebugLogGemeldet();
        Sender.OnDepescheKomplett = nullptr;
        ausgewertet.push_back(Sender.Telegramm);
        fertig.push_back(Sender);
        nochUngelesen.push_back(leitungen->EingangPort->InBuffUsed());
        Erneuern();
    }
    bool Ausgewertet(std::size_t Anzahl)
    {
        return WarteBis([&] { return ausgewertet.size() >= Anzahl; });
    }
    std::string Datei(const std::string& Name) const
    {
        return std::filesystem::exists(verzeichnis.Datei(Name)) ? verzeichnis.Lesen(Name)
                                                                : "<fehlt>";
    }
};

std::size_t Anzahl(const std::string& Text, const std::string& Teil)
{
    std::size_t n = 0;
    for (auto p = Text.find(Teil); p != std::string::npos; p = Text.find(Teil, p + Teil.size()))
        ++n;
    return n;
}

// The trace line of one received printable byte.
std::string Zeile(const TZeitTeile& Zeit, char Byte)
{
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", unsigned(static_cast<unsigned char>(Byte)));
    std::string bytes = hex;
    bytes.resize(TComProtokoll::ZeilenBytes * 3, ' ');
    return ProtokollZeit(KodiereZeit(Zeit)) + "  Empfangen  " + bytes + " " + Byte + "\r\n";
}

// Takes from this thread the rights by which root passes over file permissions, so that a
// program directory without write access stops root as it stops a service user; given
// back at the end.
class TOhneDateirechte {
public:
    TOhneDateirechte()
    {
        if (::syscall(SYS_capget, &m_kopf, m_vorher) != 0)
            return;
        __user_cap_data_struct ohne[2] = {m_vorher[0], m_vorher[1]};
        for (const int recht : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            ohne[recht / 32].effective &= ~(1u << (recht % 32));
        m_genommen = ::syscall(SYS_capset, &m_kopf, ohne) == 0;
    }
    ~TOhneDateirechte()
    {
        if (m_genommen)
            ::syscall(SYS_capset, &m_kopf, m_vorher);
    }
    TOhneDateirechte(const TOhneDateirechte&) = delete;
    TOhneDateirechte& operator=(const TOhneDateirechte&) = delete;

private:
    __user_cap_header_struct m_kopf{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_vorher[2]{};
    bool m_genommen = false;
};

} // namespace

TEST_F(Empfangsstelle, BurstWithTheEndOfOneTelegramAndTheStartOfTheNext)
{
    leitungen->EingangStarten();
    ASSERT_TRUE(leitungen->EingangPort->Open());
    eingang.Schreiben(Telegramm1.substr(0, 20));
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer.size() == 20; }));
    eingang.Schreiben(Telegramm1.substr(20) + NUL + Telegramm2.substr(0, 10));
    ASSERT_TRUE(Ausgewertet(1));
    // Evaluated before the byte after the NUL was read, which then went to the new record.
    EXPECT_EQ(nochUngelesen[0], 10u);
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer == Telegramm2.substr(0, 10); }));
    eingang.Schreiben(Telegramm2.substr(10) + NUL);
    ASSERT_TRUE(Ausgewertet(2));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm1, Telegramm2));
    EXPECT_TRUE(melder.Meldungen.empty());
}

TEST_F(Empfangsstelle, FailingTelegramIsReportedAndTheNextInTheBurstStillCounts)
{
    leitungen->EingangStarten();
    eingang.Schreiben("Wache / Toralarm:12:00*B 1*x*x*x*x*x*x*x*x*-5*SR" + NUL + Telegramm2 + NUL);
    ASSERT_TRUE(Ausgewertet(1));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm2));
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_THAT(melder.Meldungen[0],
                HasSubstr(u8"ERangeError: \"Fehler bei Bereichsprüfung\""_ansi));
}

// The collection of one run: the first dump stands alone with the header, later ones follow
// without it. Events up to 50 ms apart share a block of lines; a longer pause, in one dump
// or between two, sets off a new block by an empty line; a new day or a new collection
// brings the header again.
TEST_F(Empfangsstelle, OneHeaderPerRunAndDayAndBlocksOfLinesSetOffByPauses)
{
    TZeitTeile zeit{2008, 3, 5, 23, 59, 0, 0};
    SetzeUhr([&] { return KodiereZeit(zeit); });
    struct TUhrZurueck {
        ~TUhrZurueck() { SetzeUhr({}); }
    } uhrZurueck;
    std::string bisher;
    const auto empfangen = [&](char Byte, TZeitTeile Zeit) {
        zeit = Zeit;
        bisher += Byte;
        eingang.Schreiben(std::string(1, Byte));
        return WarteBis([&] { return aktDepesche->Puffer == bisher; });
    };
    leitungen->EingangStarten(); // opened at 23:59:00.000

    ASSERT_TRUE(empfangen('A', {2008, 3, 5, 23, 59, 1, 0}));
    // The event's own dump ran before its byte was read and holds the byte already.
    const std::string erste = Datei("DebugLog.txt");
    EXPECT_THAT(erste, StartsWith("Melvorad "));
    EXPECT_THAT(erste, EndsWith(" 1 Stoppbits\r\n\r\n" + Zeile(zeit, 'A')));
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");

    ASSERT_TRUE(empfangen('B', {2008, 3, 5, 23, 59, 1, 50}));
    const std::string zweite = erste + Zeile(zeit, 'B');
    EXPECT_EQ(Datei("DebugLog.txt"), zweite);

    ASSERT_TRUE(empfangen('C', {2008, 3, 5, 23, 59, 1, 101}));
    const std::string dritte = zweite + "\r\n" + Zeile(zeit, 'C');
    EXPECT_EQ(Datei("DebugLog.txt"), dritte);

    ASSERT_TRUE(empfangen('D', {2008, 3, 6, 0, 0, 0, 0}));
    const std::string vierte = Datei("DebugLog.txt");
    EXPECT_THAT(vierte, StartsWith(dritte + "\r\nMelvorad "));
    EXPECT_THAT(vierte, EndsWith("Datum: 06.03.2008 00:00:00.000\r\n\r\n" + Zeile(zeit, 'D')));

    std::filesystem::remove(verzeichnis.Datei("DebugLog.txt"));
    ASSERT_TRUE(empfangen('E', {2008, 3, 6, 0, 0, 0, 10}));
    EXPECT_THAT(Datei("DebugLog.txt"), StartsWith("Melvorad "));
    EXPECT_THAT(Datei("DebugLog.txt"), EndsWith("\r\n\r\n" + Zeile(zeit, 'E')));
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");
    EXPECT_TRUE(melder.Meldungen.empty());
}

// A telegram at line pace, each byte an event of its own: the trace holds one header and
// the telegram in few blocks, every byte in order.
TEST_F(Empfangsstelle, TelegramAtLinePaceGivesOneHeaderAndFewBlocks)
{
    leitungen->EingangStarten();
    const std::string telegramm = Telegramm1 + NUL;
    std::thread leitstelle([&] {
        for (const char zeichen : telegramm) {
            eingang.Schreiben(std::string(1, zeichen));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const bool ausgewertet = Ausgewertet(1);
    leitstelle.join();
    ASSERT_TRUE(ausgewertet);
    const std::string sammlung = Datei("DebugLog.txt");
    EXPECT_EQ(EmpfangeneBytes(sammlung), telegramm);
    EXPECT_EQ(Anzahl(sammlung, "Melvorad "), 1u);
    // The header's end and the pause after the opening; a busy machine may hold the sender
    // back for a pause or two within the telegram, far from a block per byte.
    EXPECT_LE(Anzahl(sammlung, "\r\n\r\n"), telegramm.size() / 8) << sammlung;
    EXPECT_TRUE(melder.Meldungen.empty());
}

TEST_F(Empfangsstelle, DumpWithNothingTracedAppendsNothing)
{
    leitungen->EingangStarten();
    leitungen->DebugLog(); // the opening of the port
    const std::string vorher = Datei("DebugLog.txt");
    leitungen->DebugLog();
    EXPECT_EQ(Datei("DebugLog.txt"), vorher);
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");
}

TEST_F(Empfangsstelle, LeftOverDumpIsAppendedAndDeleted)
{
    verzeichnis.Schreiben("DebugLog.txt", "alt");
    verzeichnis.Schreiben("DebugLog.tmp", "liegen geblieben");
    leitungen->DebugLog(); // no input port: nothing new
    EXPECT_EQ(Datei("DebugLog.txt"), "alt\r\nliegen geblieben");
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");

    // With a new trace as well, the left-over goes first and is not replaced by the new one.
    verzeichnis.Schreiben("DebugLog.tmp", "noch einer");
    leitungen->EingangStarten();
    leitungen->DebugLog();
    EXPECT_THAT(Datei("DebugLog.txt"),
                testing::StartsWith("alt\r\nliegen geblieben\r\nnoch einer\r\nMelvorad "));
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");
}

TEST_F(Empfangsstelle, HeldDebugLogIsReportedOnceAndTelegramsStillComeThrough)
{
    verzeichnis.Schreiben("DebugLog.txt", "");
    const int gehalten = ::open(verzeichnis.Datei("DebugLog.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(gehalten, LOCK_EX), 0);
    leitungen->EingangStarten();
    eingang.Schreiben(Telegramm1 + NUL);
    ASSERT_TRUE(Ausgewertet(1));
    eingang.Schreiben(Telegramm2.substr(0, 5));
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer.size() == 5; }));
    eingang.Schreiben(Telegramm2.substr(5) + NUL);
    ASSERT_TRUE(Ausgewertet(2));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm1, Telegramm2));
    EXPECT_THAT(melder.Meldungen,
                ElementsAre("EFOpenError: \"Datei " + verzeichnis.Datei("DebugLog.txt") +
                            u8" kann nicht geöffnet werden. "_ansi + SystemGrund(EBUSY) + "\""));

    // Released again: the trace of the whole time comes out with the next dump.
    ::close(gehalten);
    EXPECT_TRUE(leitungen->DebugLogGemeldet());
    const std::string sammlung = Datei("DebugLog.txt");
    EXPECT_THAT(sammlung, HasSubstr("r*ZO 7*4711*SR.\r\n"));
    EXPECT_THAT(sammlung, HasSubstr("uhof*Kurz*-*12*-\r\n"));
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");
}

// "DebugLog.txt" that cannot be created (a link into a directory that is gone) is reported
// in the words of the event log, once; the trace comes out when it can be created again.
TEST_F(Empfangsstelle, CollectionThatCannotBeCreatedIsReportedOnce)
{
    std::filesystem::create_symlink(verzeichnis.Datei("weg/DebugLog.txt"),
                                    verzeichnis.Datei("DebugLog.txt"));
    leitungen->EingangStarten();
    eingang.Schreiben(Telegramm2 + NUL);
    ASSERT_TRUE(Ausgewertet(1));
    EXPECT_THAT(melder.Meldungen,
                ElementsAre("EFCreateError: \"Datei \"" + verzeichnis.Datei("DebugLog.txt") +
                            "\" kann nicht erstellt werden. " + SystemGrund(ENOENT) + "\""));
    std::filesystem::create_directory(verzeichnis.Datei("weg"));
    EXPECT_TRUE(leitungen->DebugLogGemeldet());
    EXPECT_EQ(EmpfangeneBytes(Datei("weg/DebugLog.txt")), Telegramm2 + NUL);
}

// A program directory the program cannot write, as a service user meets it: "DebugLog.tmp"
// cannot be created, or is left from before and cannot be deleted (and may not be writable
// either). A left-over is appended once, the live trace still reaches the writable
// "DebugLog.txt", the failure is reported once, and once the directory is writable again
// the dump file goes.
struct OhneSchreibrecht {
    const char* Name;
    bool Uebrig;         // "DebugLog.tmp" left from before
    bool UebrigFremd;    // and owned by another user, not writable for the program
    const char* Meldung; // the start of the one report, after the path
};

void PrintTo(const OhneSchreibrecht& Fall, std::ostream* Aus)
{
    *Aus << Fall.Name;
}

class Programmverzeichnis : public Empfangsstelle,
                            public testing::WithParamInterface<OhneSchreibrecht> {};

TEST_P(Programmverzeichnis, NichtBeschreibbar)
{
    const OhneSchreibrecht& fall = GetParam();
    const std::string tmp = verzeichnis.Datei("DebugLog.tmp");
    verzeichnis.Schreiben("DebugLog.txt", "alt");
    if (fall.Uebrig)
        verzeichnis.Schreiben("DebugLog.tmp", "liegen geblieben");
    if (fall.UebrigFremd) {
        ASSERT_EQ(::chown(tmp.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(verzeichnis.Pfad().c_str(), 0555), 0);
    {
        const TOhneDateirechte ohneRechte;
        const int probe = ::open(verzeichnis.Datei("probe").c_str(), O_CREAT | O_WRONLY, 0644);
        if (probe >= 0) {
            ::close(probe);
            ::chmod(verzeichnis.Pfad().c_str(), 0700);
            VORAUSSETZUNG("the directory stays writable for this process");
        }
        leitungen->EingangStarten();
        for (const std::string& stueck : {std::string("A"), std::string("AB")}) {
            eingang.Schreiben(stueck.substr(stueck.size() - 1));
            ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer == stueck; }));
        }
        eingang.Schreiben(Telegramm2.substr(2) + NUL);
        ASSERT_TRUE(Ausgewertet(1));
        EXPECT_TRUE(std::filesystem::exists(tmp) || !fall.Uebrig);
    }
    ASSERT_EQ(::chmod(verzeichnis.Pfad().c_str(), 0700), 0);

    const std::string sammlung = Datei("DebugLog.txt");
    EXPECT_THAT(sammlung, StartsWith(fall.Uebrig ? "alt\r\nliegen geblieben\r\nMelvorad "
                                                 : "alt\r\nMelvorad "));
    EXPECT_EQ(Anzahl(sammlung, "liegen geblieben"), fall.Uebrig ? 1u : 0u);
    EXPECT_EQ(EmpfangeneBytes(sammlung), "AB" + Telegramm2.substr(2) + NUL);
    ASSERT_EQ(melder.Meldungen.size(), 1u) << melder.Meldungen.back();
    EXPECT_THAT(melder.Meldungen[0], StartsWith(Utf8ZuAnsi(fall.Meldung) + tmp));
    EXPECT_EQ(ausgewertet, std::vector<std::string>{"AB" + Telegramm2.substr(2)});

    EXPECT_TRUE(leitungen->DebugLogGemeldet());
    EXPECT_EQ(Datei("DebugLog.tmp"), "<fehlt>");
    EXPECT_EQ(Anzahl(Datei("DebugLog.txt"), "liegen geblieben"), fall.Uebrig ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    DebugLog, Programmverzeichnis,
    testing::Values(OhneSchreibrecht{"OhneTmp", false, false, "EFCreateError: \"Datei \""},
                    OhneSchreibrecht{"TmpBeschreibbar", true, false, "EInOutError: \"Datei "},
                    OhneSchreibrecht{"TmpFremd", true, true, "EInOutError: \"Datei "}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(Empfangsstelle, MissingInputDeviceIsReportedAndRetriedUntilItComes)
{
    leitungen->Wiederverbinden = std::chrono::milliseconds(50);
    eingang.Trennen();
    leitungen->EingangStarten();
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_THAT(melder.Meldungen[0], HasSubstr("EComPortFehler"));
    EXPECT_THAT(melder.Meldungen[0], HasSubstr(eingang.Pfad()));
    EXPECT_FALSE(leitungen->EingangPort->Open());
    EreignisseAbarbeiten(200);
    EXPECT_EQ(melder.Meldungen.size(), 1u); // failed retries are not reported again

    eingang.Anschliessen();
    ASSERT_TRUE(WarteBis([&] { return leitungen->EingangPort->Open(); }));
    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[1], "Eingang wieder verbunden: " + eingang.Pfad());
    eingang.Schreiben(Telegramm1 + NUL);
    ASSERT_TRUE(Ausgewertet(1));
}

TEST_F(Empfangsstelle, InputThatFailsWhileRunningIsReopenedAndNothingIsLost)
{
    leitungen->Wiederverbinden = std::chrono::milliseconds(50);
    leitungen->EingangStarten();
    eingang.Schreiben(Telegramm1 + NUL + Telegramm2.substr(0, 26));
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer.size() == 26; }));

    eingang.Trennen();
    ASSERT_TRUE(WarteBis([&] { return !melder.Meldungen.empty(); }));
    EXPECT_THAT(melder.Meldungen[0], HasSubstr("EComPortFehler"));
    EXPECT_THAT(melder.Meldungen[0], HasSubstr("Eingang " + eingang.Pfad() + " ausgefallen"));
    // The telegram cut off by the failure is completed with the fields that arrived whole;
    // its keyword "H 1" had no "*" after it yet, so it counts for nothing.
    ASSERT_EQ(ausgewertet.size(), 2u);
    EXPECT_EQ(ausgewertet[1], Telegramm2.substr(0, 26));
    const TDepesche& geschnitten = fertig[1];
    EXPECT_TRUE(geschnitten.Abgeschnitten);
    EXPECT_FALSE(geschnitten.StichwortGanz);
    EXPECT_EQ(geschnitten.Einheit, "Wache / Toralarm");
    EXPECT_EQ(geschnitten.Stichwort, "");
    EXPECT_EQ(geschnitten.Sachverhalt, "");
    EXPECT_FALSE(fertig[0].Abgeschnitten);
    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[1],
              u8"ETelegrammAbgeschnitten: \"Telegramm unvollständig (Eingang "
              u8"ausgefallen): Stichwort nicht ganz empfangen, kein Ausgangsbefehl, "
              u8"Rücksprache halten\" in Telegramm \""_ansi +
                  Telegramm2.substr(0, 26) + "\"");

    eingang.Anschliessen();
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 3; }));
    EXPECT_EQ(melder.Meldungen[2], "Eingang wieder verbunden: " + eingang.Pfad());
    eingang.Schreiben(Telegramm2 + NUL);
    ASSERT_TRUE(Ausgewertet(3));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm1, Telegramm2.substr(0, 26), Telegramm2));

    leitungen->DebugLog();
    const std::string sammlung = Datei("DebugLog.txt");
    EXPECT_THAT(sammlung, HasSubstr("Fehler: "));
    EXPECT_THAT(sammlung, HasSubstr("Geschlossen: " + eingang.Pfad()));
}

// Every line setting of a section reaches its port, none left at the port's default.
TEST_F(Empfangsstelle, PortsTakeTheirSectionsLineSettingsWhole)
{
    for (TComEinstellung* com : {&einstellungen.Eingang, &einstellungen.Ausgang}) {
        com->Baud = 19200;
        com->StopBits = 2;
        com->SWFlowOptions = swfBoth;
        com->HWFlowOptions.Setze(hwfUseDTR);
        com->ComNumber = 7;
    }
    leitungen =
        std::make_unique<TLeitungen>(einstellungen, melder, [this] { return aktDepesche.get(); });
    leitungen->EingangStarten();
    leitungen->AusgangStarten();
    ASSERT_TRUE(leitungen->EingangPort && leitungen->AusgangPort);
    EXPECT_EQ(leitungen->EingangPort->Leitung,
              static_cast<const TLeitungsEinstellung&>(einstellungen.Eingang));
    EXPECT_EQ(leitungen->AusgangPort->Leitung,
              static_cast<const TLeitungsEinstellung&>(einstellungen.Ausgang));
    EXPECT_TRUE(leitungen->EingangPort->Open());
}

TEST_F(Empfangsstelle, OutputCarriesTheCommandExactly)
{
    leitungen->EingangStarten();
    leitungen->AusgangStarten();
    leitungen->ComRaus("@0100F1\r");
    EXPECT_EQ(ausgang.Lesen(9, 300), "@0100F1\r");
}

// A command meanwhile is kept and goes out as the line is back (the rules of keeping are in
// nachsenden_tests.cpp).
TEST_F(Empfangsstelle, OutputThatFailsWhileRunningIsReportedAndReopened)
{
    leitungen->Wiederverbinden = std::chrono::milliseconds(50);
    leitungen->AusgangStarten();
    ausgang.Trennen();
    ASSERT_TRUE(WarteBis([&] { return !melder.Meldungen.empty(); }));
    EXPECT_THAT(melder.Meldungen[0], HasSubstr("Ausgang " + ausgang.Pfad() + " ausgefallen"));
    leitungen->ComRaus("@0100F1\r");
    ASSERT_EQ(melder.Meldungen.size(), 2u);
    EXPECT_EQ(melder.Meldungen[1], u8"ECommNotOpen: \"Schnittstelle "_ansi + ausgang.Pfad() +
                                       u8" ist nicht geöffnet\""_ansi);

    ausgang.Anschliessen();
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 4; }));
    EXPECT_EQ(melder.Meldungen[2], "Ausgang wieder verbunden: " + ausgang.Pfad());
    EXPECT_EQ(ausgang.Lesen(8), "@0100F1\r");
    leitungen->ComRaus("@0100F2\r");
    EXPECT_EQ(ausgang.Lesen(8), "@0100F2\r");
    EXPECT_EQ(melder.Meldungen.size(), 4u);
}

// A relay box plugged in after the start is found by the next attempt.
TEST_F(Empfangsstelle, MissingOutputDeviceRaisesAtStartAndIsRetried)
{
    leitungen->Wiederverbinden = std::chrono::milliseconds(50);
    ausgang.Trennen();
    try {
        leitungen->AusgangStarten();
        FAIL() << "no exception";
    } catch (const EComPortFehler& E) {
        EXPECT_THAT(E.Message(), HasSubstr(ausgang.Pfad()));
    }
    EXPECT_TRUE(melder.Meldungen.empty());

    ausgang.Anschliessen();
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 1; }));
    EXPECT_EQ(melder.Meldungen[0], "Ausgang wieder verbunden: " + ausgang.Pfad());
    leitungen->ComRaus("@0100F1\r");
    EXPECT_EQ(ausgang.Lesen(8), "@0100F1\r");
}

TEST_F(Empfangsstelle, ClosingDumpsTheTraceThenClosesBothPorts)
{
    leitungen->EingangStarten();
    leitungen->AusgangStarten();
    eingang.Schreiben("xyz");
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer == "xyz"; }));
    eingang.Schreiben("Q");
    ASSERT_TRUE(WarteBis([&] {
        return leitungen->EingangPort->InBuffUsed() == 0 && aktDepesche->Puffer == "xyzQ";
    }));
    leitungen->Schliessen();
    EXPECT_FALSE(leitungen->EingangPort->Open());
    EXPECT_FALSE(leitungen->AusgangPort->Open());
    EXPECT_THAT(Datei("DebugLog.txt"), HasSubstr("Empfangen  51"));
}

// 70,000 bytes without NUL, then the device pulled and plugged in again: the overflow ends
// with the line, and the first telegram after reconnecting is evaluated.
TEST_F(Empfangsstelle, OverflowEndsWithTheLineAndTheNextTelegramCounts)
{
    leitungen->Wiederverbinden = std::chrono::milliseconds(50);
    leitungen->EingangStarten();
    eingang.AllesSchreiben(std::string(70000, 'A'));
    ASSERT_TRUE(WarteBis([&] { return !melder.Meldungen.empty(); }));
    EXPECT_THAT(melder.Meldungen[0], HasSubstr("ETelegrammUeberlauf"));
    EreignisseAbarbeiten(200); // the rest of the bytes, dropped

    eingang.Trennen();
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 2; }));
    EXPECT_THAT(melder.Meldungen[1], HasSubstr("Eingang " + eingang.Pfad() + " ausgefallen"));
    eingang.Anschliessen();
    ASSERT_TRUE(WarteBis([&] { return melder.Meldungen.size() == 3; }));
    EXPECT_EQ(melder.Meldungen[2], "Eingang wieder verbunden: " + eingang.Pfad());
    eingang.Schreiben(Telegramm1 + NUL);
    ASSERT_TRUE(Ausgewertet(1));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm1));
    EXPECT_EQ(melder.Meldungen.size(), 3u);
}

// A line that sends a telegram and then nothing: after the pause the telegram is ended as
// cut off, and the next one, much later, is received on its own. A pause of 0 is off.
TEST_F(Empfangsstelle, TelegramWithoutNulIsEndedAfterThePause)
{
    verzeichnis.Schreiben("Einstellungen.ini", "[Eingang]\r\nTelegrammPause=100\r\n");
    einstellungen.Laden();
    leitungen->EingangStarten();
    eingang.Schreiben(Telegramm1);
    ASSERT_TRUE(Ausgewertet(1));
    EXPECT_EQ(ausgewertet[0], Telegramm1);
    // Everything but the NUL came: every field stands, the marker included.
    EXPECT_TRUE(fertig[0].Abgeschnitten);
    EXPECT_TRUE(fertig[0].StichwortGanz);
    EXPECT_EQ(fertig[0].Nummer, 4711u);
    EXPECT_TRUE(fertig[0].Sonderrechte);
    ASSERT_EQ(melder.Meldungen.size(), 1u);
    EXPECT_THAT(melder.Meldungen[0],
                HasSubstr(u8"ETelegrammAbgeschnitten: \"Telegramm unvollständig (seit "
                          u8"100 ms kein Zeichen): ausgewertet mit den Feldern, die "
                          u8"ganz ankamen\" in Telegramm \""_ansi +
                          Telegramm1 + "\""));
    EreignisseAbarbeiten(200);
    eingang.Schreiben(Telegramm2 + NUL);
    ASSERT_TRUE(Ausgewertet(2));
    EXPECT_THAT(ausgewertet, ElementsAre(Telegramm1, Telegramm2));

    // This thread busy past the pause (an evaluation, a print job) while the rest of a
    // telegram arrives: the line did not pause, and the telegram stays whole.
    eingang.Schreiben(Telegramm1.substr(0, 30));
    ASSERT_TRUE(WarteBis([&] { return aktDepesche->Puffer.size() == 30; }));
    eingang.Schreiben(Telegramm1.substr(30) + NUL);
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // busy, not waiting for it
    ASSERT_TRUE(Ausgewertet(3));
    EXPECT_EQ(ausgewertet[2], Telegramm1);
    EXPECT_FALSE(fertig[2].Abgeschnitten);

    // Off: the telegram waits for its NUL however long it takes.
    verzeichnis.Schreiben("Einstellungen.ini", "[Eingang]\r\nTelegrammPause=0\r\n");
    einstellungen.Laden();
    eingang.Schreiben(Telegramm1);
    EreignisseAbarbeiten(300);
    EXPECT_EQ(ausgewertet.size(), 3u);
    eingang.Schreiben(Telegramm2 + NUL);
    ASSERT_TRUE(Ausgewertet(4));
    EXPECT_EQ(ausgewertet[3], Telegramm1 + Telegramm2);
    EXPECT_EQ(melder.Meldungen.size(), 1u);
}

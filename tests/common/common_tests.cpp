#include "common/benutzerverzeichnis.h"
#include "common/fehler.h"
#include "common/json.h"
#include "common/programmicon.h"
#include "common/programmverzeichnis.h"
#include "common/text.h"
#include "common/tsperrdatei.h"
#include "common/version.h"
#include "common/zahl.h"
#include "common/zeit.h"
#include "testhilfe.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

TEST(Fehler, ReportNamesClassAndQuotesMessage)
{
    EXPECT_EQ(FehlerText(ERangeError()), u8"ERangeError: \"Fehler bei Bereichsprüfung\""_ansi);
    EXPECT_EQ(FehlerText(ECommNotOpen("zu")), "ECommNotOpen: \"zu\"");
    EXPECT_EQ(FehlerText(std::runtime_error("x")), "Exception: \"x\"");
    EFOpenError mitZusatz("weg");
    mitZusatz.SetzeZusatz("in Datei a");
    EXPECT_EQ(FehlerText(mitZusatz), "EFOpenError: \"weg\" in Datei a");
}

TEST(Text, Cp1252RoundTripsEveryByte)
{
    std::string alle;
    for (int b = 0; b < 256; ++b)
        alle.push_back(char(b));
    EXPECT_EQ(QStringZuAnsi(AnsiZuQString(alle)), alle);
    // The bytes themselves: these lines check the conversions, not the literals' own one.
    EXPECT_EQ(AnsiZuQString("\x80\xE4\x9F"), QString::fromUtf8("\u20AC\u00E4\u0178"));
    EXPECT_EQ(Utf8ZuAnsi(std::string("Stra\u00DFe \u2013 \u4E2D")), "Stra\xDF"
                                                                    "e \x96 ?");
    EXPECT_EQ(AnsiZuUtf8("M\xFChle"), "M\u00FChle");
}

TEST(Text, AnsiLiteralsGiveTheBytesOfTheRuntimeConversion)
{
    // Every printable character Windows-1252 has, once built into the program and once
    // converted while it runs.
#define ALLE_ZEICHEN                                                                                                                                    \
    u8" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ"                                                                                    \
    u8"[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"                                                                                                           \
    u8"€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿" \
    u8"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ"
    constexpr std::string_view Gebaut = ALLE_ZEICHEN ""_ansi;
    EXPECT_EQ(Gebaut.size(), 95u + 27u + 96u);
    EXPECT_EQ(std::string(Gebaut), Utf8ZuAnsi(std::u8string_view(ALLE_ZEICHEN)));
#undef ALLE_ZEICHEN
    EXPECT_EQ(std::string(u8"Straße – geöffnet"_ansi), "Stra\xDF"
                                                       "e \x96 ge\xF6"
                                                       "ffnet");
}

// A text literal joins as text with whatever stands beside it; a char or a number beside it
// does not build, where with a plain literal it would move the pointer.
template <typename T>
concept MitTextVerbindbar = requires(T Wert)
{
    u8"ab"_ansi + Wert;
};
static_assert(!MitTextVerbindbar<char> && !MitTextVerbindbar<int>);
static_assert(MitTextVerbindbar<std::string> && MitTextVerbindbar<const char*>);

TEST(Text, AnsiLiteralsJoinAsTextAndKeepANulInside)
{
    const std::string x = "x";
    EXPECT_EQ(x + u8"ä"_ansi, "x\xE4");
    EXPECT_EQ(u8"ä"_ansi + x, "\xE4x");
    EXPECT_EQ(std::string("x") + u8"ä"_ansi + "y", "x\xE4y");
    EXPECT_EQ(u8"ä"_ansi + u8"ö"_ansi, "\xE4\xF6");
    EXPECT_EQ(std::string(1, 'x') + u8"ä"_ansi, "x\xE4");
    const std::string mitNul = u8"a\0ü"_ansi;
    EXPECT_EQ(mitNul, std::string("a\0\xFC", 3));
    constexpr std::string_view Tabelle[] = {"plain", u8"Gebäude"_ansi};
    EXPECT_EQ(Tabelle[1], "Geb\xE4ude");
}

// The two rules for case: ASCII only (keywords, HTTP), or all letters of Windows-1252 (the
// profile file, as Windows has it); the multiplication sign is no capital of the division sign.
TEST(Text, CaseIsFoldedByTheRuleItsNameSays)
{
    const struct {
        std::string A, B;
        bool Ascii, Ansi;
    } faelle[] = {
        {"Content-Length", "content-length", true, true},
        {"\xC4rger", "\xE4rger", false, true}, // "Ärger", "ärger"
        {"\xD7", "\xF7", false, false},        // "×", "÷"
        {"ab", "abc", false, false},
        {"[", "{", false, false}, // 0x5B and 0x7B lie 0x20 apart and are no letters
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(GleichOhneAsciiFall(f.A, f.B), f.Ascii) << f.A;
        EXPECT_EQ(GleichOhneAnsiFall(f.A, f.B), f.Ansi) << f.A;
    }
}

TEST(Text, TrimRemovesControlsAndBlanks)
{
    EXPECT_EQ(Trim(" \r\n\t a b \x01"), "a b");
    EXPECT_EQ(Trim("   "), "");
    EXPECT_EQ(Trim(u8"\u00A0x\u00A0"_ansi), u8"\u00A0x\u00A0"_ansi); // a no-break space is no blank
}

// Every byte comes out as Qt's own writer writes the character, so what a consumer parses is
// the text the record held.
TEST(Json, TextsAreWhatQtWritesForEveryByte)
{
    for (int b = 0; b < 256; ++b) {
        const std::string ansi(1, char(b));
        const QByteArray qt =
            QJsonDocument(QJsonArray{AnsiZuQString(ansi)}).toJson(QJsonDocument::Compact);
        EXPECT_EQ(JsonText(ansi), qt.mid(1, qt.size() - 2).toStdString()) << b;
    }
}

TEST(Json, MembersInTheirOrderCompactOrForAPerson)
{
    const auto objekt = [](TJsonForm Form) {
        return TJsonObjekt(Form)
            .Text(u8"Straße"_ansi, "a\"b")
            .Zahl("Zeile", -2)
            .Wahr("ja", true)
            .Null("nichts")
            .Roh("Liste", JsonListe({"1", "{}"}, Form))
            .Ergebnis();
    };
    EXPECT_EQ(objekt(TJsonForm::Kompakt),
              "{\"Straße\":\"a\\\"b\",\"Zeile\":-2,\"ja\":true,\"nichts\":null,\"Liste\":[1,{}]}");
    EXPECT_EQ(objekt(TJsonForm::Lesbar), "{\"Straße\": \"a\\\"b\", \"Zeile\": -2, \"ja\": true, "
                                         "\"nichts\": null, \"Liste\": [1, {}]}");
    EXPECT_EQ(TJsonObjekt().Ergebnis(), "{}");
    EXPECT_EQ(JsonListe({}), "[]");
}

// A path keeps its bytes on the way to Qt and back; in a message it is Windows-1252, where
// the euro sign has its own byte and a Greek letter becomes "?".
TEST(Text, PathsCrossToQtUnchangedAndIntoMessagesReadably)
{
    const std::string pfad = "/tmp/Stück-€-Ω/Archiv/x.pdf";
    EXPECT_EQ(PfadZuQString(pfad), QString::fromUtf8(pfad.c_str()));
    EXPECT_EQ(QStringZuPfad(PfadZuQString(pfad)).native(), pfad);
    EXPECT_EQ(PfadText(pfad), u8"/tmp/Stück-€-?/Archiv/x.pdf"_ansi);
}

TEST(Zahl, ReadsDecimalAndHexWithinInt32)
{
    struct Fall {
        const char* text;
        std::optional<std::int32_t> wert;
    };
    const Fall faelle[] = {
        {"007", 7},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"-5", -5},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"-2147483649", std::nullopt},
        {"$1F", 31},
        {"0x60", 96},
        {"x10", 16},
        {"-$10", -16},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$80000000", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"-", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(TextZuInt32(f.text), f.wert) << f.text;
}

TEST(Zeit, DayZeroIsDecember30th1899AndRoundTrips)
{
    const TZeitTeile null = DekodiereZeit(0);
    EXPECT_EQ(null.Jahr, 1899);
    EXPECT_EQ(null.Monat, 12);
    EXPECT_EQ(null.Tag, 30);
    EXPECT_DOUBLE_EQ(KodiereZeit({2000, 1, 1, 12, 0, 0, 0}), 36526.5);
    const TZeitTeile t = DekodiereZeit(KodiereZeit({2008, 3, 5, 9, 7, 3, 999}));
    EXPECT_EQ((std::array{t.Jahr, t.Monat, t.Tag, t.Stunde, t.Minute, t.Sekunde, t.Millisekunde}),
              (std::array{2008, 3, 5, 9, 7, 3, 999}));
}

// The milliseconds are cut off, never rounded up into the next second.
TEST(Zeit, TextsToTheSecondIsoAndGerman)
{
    const struct {
        TZeitTeile Zeit;
        const char* Iso;
        std::string Deutsch;
    } faelle[] = {
        {{2008, 3, 5, 9, 7, 3}, "2008-03-05T09:07:03", "05.03.2008 09:07:03"},
        {{2023, 12, 31, 23, 59, 59, 999}, "2023-12-31T23:59:59", "31.12.2023 23:59:59"},
        {{2024, 1, 1, 0, 0, 0}, "2024-01-01T00:00:00", "01.01.2024 00:00:00"},
        {{1899, 12, 30, 12, 0, 0}, "1899-12-30T12:00:00", "30.12.1899 12:00:00"},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(IsoZeit(KodiereZeit(f.Zeit)), f.Iso);
        EXPECT_EQ(DatumUhrzeit(KodiereZeit(f.Zeit)), f.Deutsch);
        EXPECT_EQ(UhrzeitMinuten(KodiereZeit(f.Zeit)), f.Deutsch.substr(11, 5));
    }
}

TEST(Zeit, FixedClockReplacesSystemClock)
{
    SetzeUhr([] { return 42.25; });
    EXPECT_EQ(Jetzt(), 42.25);
    SetzeUhr({});
    EXPECT_GT(Jetzt(), 45000.0); // some day after 2023
}

TEST(ProgrammVerzeichnis, EnvironmentNamesItWithTrailingSlash)
{
    setenv("MELVORAD_DIR", "/tmp/station", 1);
    EXPECT_EQ(ProgrammVerzeichnis().native(), "/tmp/station/");
    setenv("MELVORAD_DIR", "", 1);
    const std::string eigenes = ProgrammVerzeichnis();
    EXPECT_EQ(eigenes.back(), '/');
    EXPECT_NE(eigenes.find("tests/common"), std::string::npos) << eigenes;
    unsetenv("MELVORAD_DIR");
}

// Each object opens the file anew, so two of them in one process exclude each other as two
// processes do; the lock goes with the object.
TEST(Sperrdatei, HeldOnceNamesItsHolderAndGoesWithItsObject)
{
    TTestVerzeichnis dir;
    dir.Schreiben("x.lock", "123456789012\nalter Inhalt\n");
    {
        TSperrdatei erste(dir.Datei("x.lock"));
        ASSERT_TRUE(erste.Nehmen());
        EXPECT_TRUE(erste.Nehmen());
        EXPECT_EQ(dir.Lesen("x.lock"), std::to_string(getpid()) + "\n");
        TSperrdatei zweite(dir.Datei("x.lock"));
        EXPECT_FALSE(zweite.Nehmen());
        EXPECT_EQ(zweite.Halter(), getpid());
    }
    TSperrdatei danach(dir.Datei("x.lock"));
    EXPECT_TRUE(danach.Nehmen());

    TSperrdatei ohneVerzeichnis(dir.Datei("fehlt/x.lock"));
    EXPECT_THROW(ohneVerzeichnis.Nehmen(), EFCreateError);
    EXPECT_EQ(ohneVerzeichnis.Halter(), 0);
}

// Which directory an executable gets: MELVORAD_DIR first; a packaged one in /usr/bin (or in a
// usr/bin below another root) the user's own; any other its own directory.
TEST(ProgrammVerzeichnis, PaketInUsrBinNimmtDasVerzeichnisDesBenutzers)
{
    struct TFall {
        const char* Programm;
        const char* MelvoradDir; // null: not set
        const char* XdgDataHome; // null: not set
        const char* Erwartet;
    };
    const TFall faelle[] = {
        {"/usr/bin/melvorad", nullptr, nullptr, "/home/wache/.local/share/melvorad/"},
        {"/usr/bin/melvorad", nullptr, "/daten", "/daten/melvorad/"},
        {"/usr/bin/melvorad", nullptr, "relativ", "/home/wache/.local/share/melvorad/"},
        {"/usr/bin/melvorad", "/srv/wache", nullptr, "/srv/wache/"},
        {"/tmp/wurzel/usr/bin/melvorad", nullptr, nullptr, "/home/wache/.local/share/melvorad/"},
        {"/opt/melvorad/bin/melvorad", nullptr, nullptr, "/opt/melvorad/bin/"},
        {"/usr/local/bin/melvorad", nullptr, nullptr, "/usr/local/bin/"},
        {"/srv/usr/melvorad", nullptr, nullptr, "/srv/usr/"},
        // The bytes as given: a doubled "/" and a name that is no UTF-8 stay.
        {"/usr/bin/melvorad",
         "/srv//St\xFC"
         "ck",
         nullptr,
         "/srv//St\xFC"
         "ck/"},
    };
    setenv("HOME", "/home/wache", 1);
    for (const TFall& f : faelle) {
        for (const auto& [name, wert] :
             {std::pair{"MELVORAD_DIR", f.MelvoradDir}, std::pair{"XDG_DATA_HOME", f.XdgDataHome}})
            wert ? setenv(name, wert, 1) : unsetenv(name);
        EXPECT_EQ(ProgrammVerzeichnisZu(f.Programm).native(), f.Erwartet) << f.Programm;
    }
    unsetenv("MELVORAD_DIR");
    unsetenv("XDG_DATA_HOME");
}

// The first start makes the directory and copies the samples; a later one keeps the tables the
// station edited, and a table the station removed comes back from the samples.
TEST(ProgrammVerzeichnis, EinrichtenKopiertBeispieleUndBehaeltEigene)
{
    TTestVerzeichnis dir;
    const std::filesystem::path beispiele = dir.Datei("beispiel");
    std::filesystem::create_directory(beispiele);
    dir.Schreiben("beispiel/StichwortInfo.txt", "F1;Feuer;LF;11\r\n");
    dir.Schreiben("beispiel/OrtInfo.txt", "[Neuhof]\r\n");
    const std::filesystem::path wache = dir.Datei("heim/.local/share/melvorad");

    EXPECT_EQ(VerzeichnisEinrichten(wache, beispiele), std::vector<std::string>{});
    EXPECT_EQ(DateiLesen((wache / "StichwortInfo.txt").string()), "F1;Feuer;LF;11\r\n");
    EXPECT_EQ(DateiLesen((wache / "OrtInfo.txt").string()), "[Neuhof]\r\n");
    // Dispatches and the token live there: new, it is the user's alone; an older one loses
    // what everyone may and keeps its group's.
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(wache).permissions(), fs::perms::owner_all);
    fs::permissions(wache, fs::perms(0775));
    VerzeichnisEinrichten(wache, beispiele);
    EXPECT_EQ(fs::status(wache).permissions(), fs::perms(0770));

    dir.Schreiben("heim/.local/share/melvorad/StichwortInfo.txt", "eigene\r\n");
    std::filesystem::remove(wache / "OrtInfo.txt");
    EXPECT_EQ(VerzeichnisEinrichten(wache, beispiele), std::vector<std::string>{});
    EXPECT_EQ(DateiLesen((wache / "StichwortInfo.txt").string()), "eigene\r\n");
    EXPECT_EQ(DateiLesen((wache / "OrtInfo.txt").string()), "[Neuhof]\r\n");
    EXPECT_FALSE(std::filesystem::exists(wache / "OrtInfo.txt.neu"));

    // Without samples, or where no directory can be made, each failure is one message.
    std::filesystem::remove(wache / "OrtInfo.txt");
    const auto ohne = VerzeichnisEinrichten(wache, dir.Datei("fehlt"));
    ASSERT_EQ(ohne.size(), 1u);
    EXPECT_NE(ohne[0].find("OrtInfo.txt"), std::string::npos) << ohne[0];
    dir.Schreiben("datei", "");
    const auto unmoeglich = VerzeichnisEinrichten(dir.Datei("datei/melvorad"), beispiele);
    ASSERT_EQ(unmoeglich.size(), 1u);
    EXPECT_NE(unmoeglich[0].find("lässt sich nicht anlegen"), std::string::npos) << unmoeglich[0];
}

TEST(VersionsZeile, VersionMitVierLeerzeichenVorBuilt)
{
    // The build's version a.b.c.d reads "Version a.b.c    built d".
    const std::string version = VersionText;
    const auto letzterPunkt = version.rfind('.');
    ASSERT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_EQ(VersionsZeile(), "Version " + version.substr(0, letzterPunkt) + "    built " +
                                   version.substr(letzterPunkt + 1));
}

TEST(ProgrammIcon, DreiGroessenImRessourcenteil)
{
    for (const int groesse : {48, 32, 16}) {
        const QImage bild = ProgrammIconBild(groesse);
        ASSERT_FALSE(bild.isNull()) << groesse;
        EXPECT_EQ(bild.size(), QSize(groesse, groesse));
    }
    EXPECT_TRUE(ProgrammIconBild(24).isNull());
    EXPECT_EQ(ProgrammIcon().availableSizes().size(), 3);
}

// melvorad-leitstelle on a real pty: the bytes on the line for each source of telegrams, the
// errors, and the pace of the bytes.

#include "common/text.h"
#include "intake/tdepesche.h"
#include "leitstelle/telegramme.h"
#include "leitstellelauf.h"
#include "reference/tortinfo.h"
#include "reference/tstichwortinfo.h"
#include "settings/teinstellungen.h"
#include "testhilfe.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

using namespace std::chrono_literals;

// The line's bytes split at each NUL; a trailing piece without NUL is kept as it is.
std::vector<std::string> Telegramme(const std::string& Bytes)
{
    // Keeps empty pieces between two adjacent NULs but adds none after a final one. Both "A\0B\0"
    // and "A\0B" come back as {"A", "B"}, so a caller that cares about the last NUL has to check
    // the bytes themselves.
    std::vector<std::string> teile;
    std::size_t anfang = 0;
    for (std::size_t nul; (nul = Bytes.find('\0', anfang)) != std::string::npos; anfang = nul + 1)
        teile.push_back(Bytes.substr(anfang, nul - anfang));
    if (anfang < Bytes.size())
        teile.push_back(Bytes.substr(anfang));
    return teile;
}

std::string Nul(const std::string& Text)
{
    // Adding the char '\0' really appends a byte. The string literal "\0" would count as empty
    // here and append nothing.
    return Text + '\0';
}

// The tables below share this type but not always its meaning. The file test puts the content of a
// file in Argumente, and the error test puts a piece of the standard error text in Erwartet.
struct TFall {
    const char* Name;
    std::vector<std::string> Argumente;
    std::string Erwartet; // the line's bytes, Windows-1252
};

// Runs the simulator with the case's arguments on a line of its own; it ends well and the
// line carries what the case expects.
TLeitstellenLauf Senden(const TFall& Fall)
{
    // A new pty for each case, so that bytes left over from one run cannot turn up in the next.
    const TPtyLeitung leitung;
    std::vector<std::string> argumente = {leitung.Pfad()};
    argumente.insert(argumente.end(), Fall.Argumente.begin(), Fall.Argumente.end());
    // The expected size only decides how long to wait. If fewer bytes arrive, the run goes on
    // until its time limit and the comparison below then fails.
    TLeitstellenLauf lauf = Leitstelle(argumente, &leitung, MindestensBytes(Fall.Erwartet.size()));
    // EXPECT and not ASSERT, because gtest's fatal assertions need a function that returns void.
    EXPECT_EQ(lauf.Status, 0) << lauf.Fehler;
    EXPECT_EQ(lauf.Bytes, Fall.Erwartet);
    return lauf;
}

} // namespace

TEST(Leitstelle, SendsEachTelegramFollowedByOneNul)
{
    // A telegram has eleven asterisks whether its fields are filled or not. In the second case the
    // eight unset fields between keyword and number leave nine asterisks in a row after TH1, and
    // without --sr the last field is "--".
    const TFall faelle[] = {
        {"fields",
         {"--einheit",
          "Wache / Toralarm",
          "--alarmzeit",
          "12:34",
          "--stichwort",
          "B 2",
          "--sachverhalt",
          "Brand",
          "--objekt",
          "Schule",
          "--strasse",
          "Hauptstraße 5",
          "--gebaeude",
          "Schule",
          "--segment",
          "1-19",
          "--ort",
          "Nordstadt",
          "--hilfesuchender",
          "Meier",
          "--zo",
          "ZO 7",
          "--nummer",
          "4711",
          "--sr"},
         Nul(u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*Schule*1-19*"
             u8"Nordstadt*Meier*ZO 7*4711*SR"_ansi)},
        {"other unit, no special rights",
         {"--einheit", "FF Altdorf", "--alarmzeit", "08:00", "--stichwort", "TH1", "--nummer", "0"},
         Nul("FF Altdorf:08:00*TH1*********0*--")},
        {"test alarm",
         {"--probealarm", "--stichwort", "Probealarm", "--strasse", "Am Markt 1", "--ort", "Neuhof",
          "--alarmzeit", "19:00", "--nummer", "90"},
         Nul("Wache / Toralarm:19:00*Probealarm*Probealarm - kein Einsatz**Am Markt 1***Neuhof***"
             "90*--")},
        {"one sample alarm",
         {"--beispiel", "5", "--alarmzeit", "10:00", "--nummer", "3"},
         Nul(u8"FF Altdorf:10:00*TH1*Ölspur auf der Fahrbahn**Dorfstraße 4**2-10*"
             u8"Altdorf*Polizei**3*--"_ansi)},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const TLeitstellenLauf lauf = Senden(fall);
        // The line carries Windows-1252 and the output is UTF-8, so the expected bytes are
        // converted after their final NUL is cut off: of the four bytes of Nul("B:1"), three would
        // remain.
        EXPECT_EQ(lauf.Ausgabe,
                  "Gesendet: " + AnsiZuUtf8(fall.Erwartet.substr(0, fall.Erwartet.size() - 1)) +
                      "\n");
    }
}

TEST(Leitstelle, DefaultsAreOwnUnitCurrentTimeAndCountingNumbers)
{
    const TPtyLeitung leitung;
    // Time and numbers are chosen by the simulator here, so the length is not known in advance and
    // the wait counts NULs instead of bytes.
    const TLeitstellenLauf lauf =
        Leitstelle({leitung.Pfad(), "--beispiele", "--abstand", "0"}, &leitung,
                   MindestensTelegramme(BeispielAlarme().size()));
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    // Telegramme() would accept a last piece without its NUL, so this is checked on the raw bytes.
    // It also guarantees at least one piece for front() and back() below.
    ASSERT_TRUE(lauf.Bytes.ends_with('\0')) << AnsiZuUtf8(lauf.Bytes);
    const auto telegramme = Telegramme(lauf.Bytes);
    ASSERT_EQ(telegramme.size(), BeispielAlarme().size());
    // Zero stands for "no predecessor yet", which works because each number must be above zero.
    // The first number itself is left open; only the steps are fixed, so 41 has to be followed by
    // 42.
    std::uint32_t vorige = 0;
    for (const std::string& text : telegramme) {
        SCOPED_TRACE(AnsiZuUtf8(text));
        // Checks the form of the head, such as "Wache / Toralarm:12:34*", and not the time itself,
        // which depends on when the test runs.
        EXPECT_TRUE(std::regex_search(text, std::regex("^[^:]+:[0-2][0-9]:[0-5][0-9]\\*")));
        TDepesche depesche;
        depesche.Zerlegen(text);
        EXPECT_GT(depesche.Nummer, 0u);
        if (vorige) {
            EXPECT_EQ(depesche.Nummer, vorige + 1);
        }
        vorige = depesche.Nummer;
    }
    // The order of the samples matters here: the first must be for the default own unit and the
    // last for some other one.
    TDepesche erste, letzte;
    erste.Zerlegen(telegramme.front());
    letzte.Zerlegen(telegramme.back());
    EXPECT_EQ(erste.Einheit, "Wache / Toralarm");
    EXPECT_NE(letzte.Einheit, "Wache / Toralarm");
}

TEST(Leitstelle, SampleAlarmsFitTheSampleReferenceFiles)
{
    const TEinstellungen einstellungen(std::string(MELVORAD_QUELLEN) + "/data/");
    const TStichwortInfo stichworte(einstellungen);
    const TOrtInfo orte(einstellungen);
    const std::vector<TDepesche> alarme = BeispielAlarme();
    for (const TDepesche& alarm : alarme) {
        SCOPED_TRACE(AnsiZuUtf8(alarm.Stichwort));
        // Alarms for other units are left out of the lookups, so they may use keywords and places
        // that the reference files lack.
        if (alarm.Einheit != TEinstellungen::VorgabeEigeneEinheit)
            continue;
        EXPECT_NE(stichworte.FindeErstes(alarm.Stichwort), nullptr);
        const TOrtErgebnis ort = orte.Finde(alarm.Ort, alarm.Strasse);
        // One kind of result is enough: this fails only if hints, approach and hydrants are all
        // empty for the address.
        EXPECT_FALSE(ort.Hinweise.empty() && ort.Anfahrt.empty() && ort.Hydranten.empty());
    }
    // Keeps at least one sample for another unit in the list, so that a receiver can also be shown
    // an alarm that is not its own.
    const auto andere = std::count_if(alarme.begin(), alarme.end(), [](const TDepesche& D) {
        return D.Einheit != TEinstellungen::VorgabeEigeneEinheit;
    });
    EXPECT_GE(andere, 1);
}

// --verzeichnis takes the own unit from a station's settings, for the test alarm, the sample
// alarms and composed records; --einheit still names any other.
TEST(Leitstelle, OwnUnitFromTheStationsSettings)
{
    // Two stations with settings and one directory that stays empty for the error at the end. The
    // file of neuhof also holds DataBits=70000, yet its cases expect status 0 and a normal
    // telegram, so that entry must not stop the simulator.
    const TTestVerzeichnis neuhof, altdorf, leer;
    neuhof.Schreiben(
        "Einstellungen.ini",
        u8"[QMX]\r\nEigeneEinheit=LF Wälder 1\r\n[Eingang]\r\nDataBits=70000\r\n"_ansi);
    altdorf.Schreiben("Einstellungen.ini", "[QMX]\r\nEigeneEinheit=FF Altdorf\r\n");
    const std::string probe = "*P*Probealarm - kein Einsatz**Am Markt 1******5*--";
    // The cases fix the precedence: --verzeichnis works at any position, and --einheit wins over
    // it. Sample 5 is normally for FF Altdorf; at a station of that very name it has to switch to
    // FF Birkenau, or it would no longer be an alarm for another unit.
    const TFall faelle[] = {
        {"test alarm",
         {"--verzeichnis", neuhof.Pfad(), "--probealarm", "--stichwort", "P", "--strasse",
          "Am Markt 1", "--alarmzeit", "19:00", "--nummer", "5"},
         Nul(u8"LF Wälder 1:19:00"_ansi + probe)},
        {"composed, the directory named last",
         {"--stichwort", "F1", "--alarmzeit", "19:00", "--nummer", "5", "--verzeichnis",
          neuhof.Pfad()},
         Nul(u8"LF Wälder 1:19:00*F1*********5*--"_ansi)},
        {"another unit named",
         {"--verzeichnis", neuhof.Pfad(), "--einheit", "RTW", "--stichwort", "F1", "--alarmzeit",
          "19:00", "--nummer", "5"},
         Nul("RTW:19:00*F1*********5*--")},
        {"first sample alarm",
         {"--verzeichnis", neuhof.Pfad(), "--beispiel", "1", "--alarmzeit", "10:00", "--nummer",
          "3"},
         Nul(u8"LF Wälder 1:10:00*F BMA*Brandmeldeanlage ausgelöst*Grundschule Neuhof*"
             u8"Schulstraße 12*Schule*10-20*Neuhof*Hausmeister Brandt*ZO 12*3*SR"_ansi)},
        {"the other unit's sample at a station of that name",
         {"--verzeichnis", altdorf.Pfad(), "--beispiel", "5", "--alarmzeit", "10:00", "--nummer",
          "3"},
         Nul(u8"FF Birkenau:10:00*TH1*Ölspur auf der Fahrbahn**Dorfstraße 4**2-10*"
             u8"Altdorf*Polizei**3*--"_ansi)},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        Senden(fall);
    }
    // A directory without settings is no station: nothing is sent for a unit it did not name.
    const TPtyLeitung leitung;
    // Senden() cannot be used, since it demands status 0. Without a completeness condition the run
    // is over when the simulator ends, and one last read shows whether anything was sent.
    const TLeitstellenLauf lauf =
        Leitstelle({leitung.Pfad(), "--verzeichnis", leer.Pfad(), "--stichwort", "F1"}, &leitung);
    EXPECT_EQ(lauf.Status, 2);
    EXPECT_NE(lauf.Fehler.find("--verzeichnis: dort liegt keine Einstellungen.ini: " + leer.Pfad()),
              std::string::npos)
        << lauf.Fehler;
    EXPECT_EQ(lauf.Bytes, "");
}

TEST(Leitstelle, FileTelegramsInUtf8OrWindows1252)
{
    const std::string ansi = u8"Wache / Toralarm:07:00*F1*Mülltonne*X*Hauptstraße 5"_ansi;
    // The single entry in Argumente is the content of the file. The umlaut bytes of the second
    // case are not valid UTF-8, so the text must pass unchanged, including 0x80, 0x9F and 0xFF for
    // the characters of its second line. Lines that are empty or hold only blanks yield no
    // telegram, but blanks around a telegram's text stay.
    const TFall faelle[] = {
        {"UTF-8 with CR LF, blank lines and a byte order mark",
         {"\uFEFFWache / Toralarm:07:00*F1*Mülltonne*X*Hauptstraße 5\r\n\r\n  \nB:1\r\n"},
         Nul(ansi) + Nul("B:1")},
        {"Windows-1252 taken byte for byte",
         {ansi + u8"\n€ Ÿ*ÿ"_ansi},
         Nul(ansi) + Nul(u8"€ Ÿ*ÿ"_ansi)},
        {"no line end after the last telegram, blanks kept", {" A:1*F1 "}, Nul(" A:1*F1 ")},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        // Has to live until Senden() returns, because the simulator reads the file from it.
        const TTestVerzeichnis verzeichnis;
        verzeichnis.Schreiben("telegramme.txt", fall.Argumente.front());
        // Turns the case into real arguments. The pause is written with a decimal comma.
        Senden({fall.Name,
                {"--datei", verzeichnis.Datei("telegramme.txt"), "--abstand", "0,01"},
                fall.Erwartet});
    }
}

TEST(Leitstelle, ErrorsAreGermanAndSendNothing)
{
    const TTestVerzeichnis verzeichnis;
    verzeichnis.Schreiben("leer.txt", "\r\n \n");
    verzeichnis.Schreiben("nul.txt", std::string("A:1\nB\0C\n", 8));
    // One line serves all cases, since each of them must leave it empty.
    const TPtyLeitung leitung;
    const std::string pty = leitung.Pfad();
    // Here the arguments are complete, device included, because one case is about its absence.
    // Some values lie just past a limit: 2147483648 is one more than a signed 32-bit integer
    // holds, and "12:345" has six characters where five are allowed.
    const TFall faelle[] = {
        {"nothing to send", {pty}, "Nichts zu senden"},
        {"no device", {"--stichwort", "F1"}, "Kein Gerät angegeben"},
        {"missing device",
         {verzeichnis.Datei("fehlt"), "--stichwort", "F1"},
         "EInOutError: \"Die Leitung lässt sich nicht öffnen: " + verzeichnis.Datei("fehlt")},
        {"not a terminal", {"/dev/null", "--stichwort", "F1"}, "keine serielle Schnittstelle"},
        {"missing file",
         {pty, "--datei", verzeichnis.Datei("fehlt")},
         "EFOpenError: \"Die Datei lässt sich nicht lesen"},
        {"empty file", {pty, "--datei", verzeichnis.Datei("leer.txt")}, "kein Telegramm"},
        {"NUL inside a line",
         {pty, "--datei", verzeichnis.Datei("nul.txt")},
         "Zeile 2 enthält ein NUL-Byte"},
        {"test alarm without street",
         {pty, "--probealarm", "--stichwort", "F1"},
         "--probealarm braucht --stichwort und --strasse"},
        {"two sources", {pty, "--beispiele", "--probealarm"}, "Nur eine von"},
        {"field with samples", {pty, "--beispiele", "--ort", "X"}, "--ort passt nicht"},
        {"unknown speed", {pty, "--stichwort", "F1", "--baud", "1234"}, "--baud"},
        {"number out of range",
         {pty, "--stichwort", "F1", "--nummer", "2147483648"},
         "--nummer: eine ganze Zahl"},
        {"sample out of range", {pty, "--beispiel", "99"}, "--beispiel: es gibt"},
        {"alarm time too long", {pty, "--alarmzeit", "12:345"}, "fünf Zeichen"},
        {"unknown option", {pty, "--stichwort", "F1", "--farbe"}, "Unbekannte Option: --farbe"},
        {"value missing", {pty, "--stichwort"}, "--stichwort: der Wert fehlt"},
    };
    for (const TFall& fall : faelle) {
        SCOPED_TRACE(fall.Name);
        const TLeitstellenLauf lauf = Leitstelle(fall.Argumente, &leitung);
        EXPECT_EQ(lauf.Status, 2);
        EXPECT_NE(lauf.Fehler.find(fall.Erwartet), std::string::npos) << lauf.Fehler;
        EXPECT_EQ(lauf.Bytes, "");
    }
}

// The pace of real equipment: no byte leaves before its line time (ten bits at the speed)
// since the start, and the run lasts at least the line time of all bytes. The upper bound
// only keeps a slow machine from failing the test.
TEST(Leitstelle, PacesBytesAtTheLineSpeed)
{
    struct TTakt {
        int Baud;
        std::size_t Bytes;
    };
    // Both pairs take about 208 ms on the line (200 * 10 / 9600 s and 50 * 10 / 2400 s), so the
    // test stays short at either speed.
    for (const TTakt takt : {TTakt{9600, 200}, TTakt{2400, 50}}) {
        SCOPED_TRACE(takt.Baud);
        const TTestVerzeichnis verzeichnis;
        // Four characters of "A:1*", the filling and the NUL that replaces the line end make up
        // takt.Bytes: 4 + 195 + 1 = 200.
        verzeichnis.Schreiben("lang.txt", "A:1*" + std::string(takt.Bytes - 5, 'x') + "\n");
        const TPtyLeitung leitung;
        const TLeitstellenLauf lauf =
            Leitstelle({leitung.Pfad(), "--datei", verzeichnis.Datei("lang.txt"), "--baud",
                        std::to_string(takt.Baud)},
                       &leitung, MindestensBytes(takt.Bytes));
        ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
        ASSERT_EQ(lauf.Bytes.size(), takt.Bytes);
        // Ten bits in nanoseconds, rounded down: 1041666 ns at 9600 baud. Rounding down keeps the
        // lower bounds from exceeding the exact line time.
        const std::chrono::nanoseconds byte(10'000'000'000 / takt.Baud);
        // Start is taken before the process exists and each arrival after the byte was read, so a
        // slow machine can only make these differences larger. At 9600 baud the last byte, index
        // 199, may not come before about 207.3 ms.
        for (std::size_t i = 0; i < takt.Bytes; ++i)
            ASSERT_GE(lauf.Ankunft[i] - lauf.Start, byte * std::int64_t(i)) << "Byte " << i;
        const auto dauer = lauf.Ende - lauf.Start;
        const auto linie = byte * std::int64_t(takt.Bytes);
        EXPECT_GE(dauer, linie);
        EXPECT_LT(dauer, linie + 2s);
        // Covers one byte time less than the whole line time, as it runs from the first arrival to
        // the last. It is only printed, not checked.
        const auto spanne = lauf.Ankunft.back() - lauf.Ankunft.front();
        std::cout << takt.Bytes << " Bytes bei " << takt.Baud << " Baud: Leitungszeit "
                  << linie / 1us << " us, erstes bis letztes Byte " << spanne / 1us << " us, Lauf "
                  << dauer / 1us << " us\n";
    }
}

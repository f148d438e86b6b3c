/*
 * Checks the dispatch record as the receiver of a byte stream and as a parser. ZeichenRein
 * collects bytes until a NUL, Zerlegen splits the text at its stars, and OnDepescheKomplett then
 * hands the finished record over. Abschneiden ends a telegram whose NUL never came and keeps just
 * its whole fields. After an error the record has to be empty again, so that nothing of one
 * telegram gets into the next.
 */
#include "common/text.h"
#include "common/zeit.h"
#include "intake/tdepesche.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Fills every field, so it also serves for the round trip through AlsText, and the "ß" shows that
// bytes beyond ASCII survive.
const std::string Beispiel = u8"Wache / Toralarm:12:34*B 2*Brand*Schule*Hauptstraße 5*"
                             u8"Schule*1-19*Nordstadt*Meier*ZO 7*4711*SR"_ansi;

// Feeds the bytes and counts completions; the records that completed are kept.
struct Empfang {
    TDepesche depesche;
    int komplett = 0;
    Empfang()
    {
        // The handler is given the record itself, not a copy. It captures this object, which must
        // therefore stay where it is.
        depesche.OnDepescheKomplett = [this](TDepesche& d) {
            EXPECT_EQ(&d, &depesche);
            ++komplett;
        };
    }
    // Bytes go in singly, as from a serial line. An exception leaves the loop, and the remaining
    // bytes are not sent.
    void Senden(const std::string& Bytes)
    {
        for (char c : Bytes)
            depesche.ZeichenRein(c);
    }
};

TDepesche Zerlegt(const std::string& Text)
{
    TDepesche d;
    d.Zerlegen(Text);
    return d;
}

} // namespace

TEST(TDepesche, ExampleTelegramFillsEveryField)
{
    SetzeUhr([] { return 40000.5; });
    Empfang e;
    // The second NUL ends an empty telegram and must not raise the count above 1.
    e.Senden(Beispiel + '\0' + '\0');
    SetzeUhr({});
    const TDepesche& d = e.depesche;
    EXPECT_EQ(e.komplett, 1);
    EXPECT_EQ(d.Einheit, "Wache / Toralarm");
    EXPECT_EQ(d.Alarmzeit, "12:34");
    EXPECT_EQ(d.Stichwort, "B 2");
    EXPECT_EQ(d.Sachverhalt, "Brand");
    EXPECT_EQ(d.Einsatzobjekt, "Schule");
    EXPECT_EQ(d.Strasse, u8"Hauptstraße 5"_ansi);
    EXPECT_EQ(d.Gebaeudeart, "Schule");
    EXPECT_EQ(d.Segment, "1-19");
    EXPECT_EQ(d.Ort, "Nordstadt");
    EXPECT_EQ(d.Hilfesuchender, "Meier");
    EXPECT_EQ(d.ZoObjekt, "ZO 7");
    EXPECT_EQ(d.Nummer, 4711u);
    EXPECT_TRUE(d.Sonderrechte);
    EXPECT_EQ(d.Zeitpunkt, 40000.5);
    EXPECT_EQ(d.Telegramm, Beispiel);
    EXPECT_TRUE(d.Puffer.empty());
}

// Blanks and line ends alone are no dispatch: nothing completes, nothing is evaluated.
TEST(TDepesche, BlankTelegramCompletesNothing)
{
    Empfang e;
    // The length is given because the text starts with a NUL, where a plain C string would end.
    e.Senden(std::string("\0 \r\n \0", 6));
    EXPECT_EQ(e.komplett, 0);
    EXPECT_TRUE(e.depesche.Puffer.empty());
    EXPECT_EQ(e.depesche.Alarmzeit, "00:00");
    // Still 0, so the time of receipt was not stamped either.
    EXPECT_EQ(e.depesche.Zeitpunkt, 0);
    // Zerlegen itself still takes a blank text as an empty telegram.
    e.depesche.Zerlegen(" \r\n");
    EXPECT_EQ(e.depesche.Telegramm, "");
    EXPECT_EQ(e.depesche.Alarmzeit, "00:00");
}

TEST(TDepesche, ShortTelegramRepeatsItsLastField)
{
    const TDepesche d = Zerlegt("Wache / Toralarm:12:34*B2");
    for (const std::string* f :
         {&d.Stichwort, &d.Sachverhalt, &d.Einsatzobjekt, &d.Strasse, &d.Gebaeudeart, &d.Segment,
          &d.Ort, &d.Hilfesuchender, &d.ZoObjekt})
        EXPECT_EQ(*f, "B2");
    // The repeated "B2" reaches the last two fields too, where it is neither a number nor the
    // marker.
    EXPECT_EQ(d.Nummer, 0u);
    EXPECT_FALSE(d.Sonderrechte);
}

// The time is up to five characters after the first colon, or from the start without one. The unit
// is the field less the time's length plus one at its end, trimmed. "X:1234567" gives "12345" and
// 9 - 5 - 1 = 3 characters, "X:1"; "Wache" is all time and leaves no unit.
TEST(TDepesche, UnitAndTimeAreCutFromTheEndOfTheFirstField)
{
    struct Fall {
        const char* feld;
        const char* einheit;
        const char* zeit;
    };
    const Fall faelle[] = {
        {"ABCDEFGH", "AB", "ABCDE"}, {"Wache", "", "Wache"}, {"X:1234567", "X:1", "12345"},
        {"X:8:00", "X", "8:00"},     {"X:", "X", ""},        {" X : 12:00 ", "X :", " 12:0"},
    };
    for (const auto& f : faelle) {
        const TDepesche d = Zerlegt(std::string(f.feld) + "*K");
        EXPECT_EQ(d.Einheit, f.einheit) << f.feld;
        EXPECT_EQ(d.Alarmzeit, f.zeit) << f.feld;
    }
}

TEST(TDepesche, NumberAndSpecialRightsFields)
{
    struct Fall {
        const char* nummer;
        std::uint32_t wert;
    };
    // Text that is no integer counts as 0, and so does 2147483648, one more than a signed 32-bit
    // number holds. Both "$" and "0x" introduce hexadecimal digits.
    for (const Fall& f : {Fall{"007", 7}, Fall{"", 0}, Fall{"12a", 0}, Fall{"2147483648", 0},
                          Fall{"$FF", 255}, Fall{"0x10", 16}})
        EXPECT_EQ(Zerlegt(std::string("E:00:00*1*2*3*4*5*6*7*8*9*") + f.nummer + "*--").Nummer,
                  f.wert)
            << f.nummer;
    // Blanks around the marker are ignored, but case and length must match exactly.
    for (const auto& [marke, sr] : {std::pair{" SR ", true}, std::pair{"sr", false},
                                    std::pair{"--", false}, std::pair{"SRX", false}})
        EXPECT_EQ(Zerlegt(std::string("E:00:00*1*2*3*4*5*6*7*8*9*1*") + marke).Sonderrechte, sr)
            << marke;
}

// The failed telegram leaves no half-set fields behind for the next one to complete with.
TEST(TDepesche, NegativeNumberIsRangeErrorAndNextTelegramStandsAlone)
{
    Empfang e;
    try {
        // -5 is a valid integer but does not fit the unsigned number, so unlike "12a" it raises an
        // error. The catch is written out because the message, with the telegram added to it, is
        // compared too.
        e.Senden(std::string("W:00:00*B*S*O*Str*G*Seg*Ort*H*Z*-5*SR") + '\0');
        FAIL() << "no range error";
    } catch (const ERangeError& E) {
        EXPECT_EQ(
            FehlerText(E),
            u8"ERangeError: \"Fehler bei Bereichsprüfung\" in Telegramm \"W:00:00*B*S*O*Str*G*Seg*Ort*H*Z*-5*SR\""_ansi);
    }
    EXPECT_EQ(e.komplett, 0);
    for (const std::string* f : {&e.depesche.Einheit, &e.depesche.Stichwort, &e.depesche.ZoObjekt,
                                 &e.depesche.Telegramm, &e.depesche.Puffer})
        EXPECT_EQ(*f, "");
    EXPECT_EQ(e.depesche.Alarmzeit, "00:00");
    // A blank telegram right after the failure would complete here if the failed one had left
    // anything behind.
    e.Senden(std::string(" \r\n", 3) + '\0');
    EXPECT_EQ(e.komplett, 0);
    e.Senden(Beispiel + '\0');
    EXPECT_EQ(e.komplett, 1);
    EXPECT_EQ(e.depesche.Telegramm, Beispiel);

    // Zerlegen called directly stops at the number with the fields before it set.
    TDepesche d;
    // Emptying the record is the work of the byte path; Zerlegen alone leaves what it has already
    // set.
    EXPECT_THROW(d.Zerlegen("W:00:00*B*S*O*Str*G*Seg*Ort*H*Z*-5*SR"), ERangeError);
    EXPECT_EQ(d.ZoObjekt, "Z");
}

TEST(TDepesche, OverlongTelegramIsDroppedUpToItsNul)
{
    Empfang e;
    // Exactly the limit is still accepted; the next byte is the one that throws.
    const std::string lang(TDepesche::PufferGrenze, 'A');
    e.Senden(lang);
    EXPECT_THROW(e.depesche.ZeichenRein('B'), ETelegrammUeberlauf);
    // The rest is swallowed without a second exception, which would leave Senden and fail the
    // test, and its NUL completes nothing.
    e.Senden(std::string(1000, 'C') + '\0');
    EXPECT_EQ(e.komplett, 0);
    e.Senden(Beispiel + '\0');
    EXPECT_EQ(e.komplett, 1);
    EXPECT_EQ(e.depesche.Telegramm, Beispiel);
}

// A telegram cut off before its NUL keeps only the fields that arrived whole: the cut one
// and the missing ones stay empty, and the keyword counts only with a "*" after it.
TEST(TDepesche, CutTelegramKeepsOnlyWholeFields)
{
    struct Fall {
        std::string Text;
        bool StichwortGanz;
        std::vector<std::string> Felder; // unit, time, keyword, situation, object, street
        std::uint32_t Nummer;
        bool Sonderrechte;
    };
    const std::string vorne = "Wache / Toralarm:12:34*B 21*";
    // A field is whole only if a star follows it. "B 2" at the end might be the start of "B 21",
    // and "47" that of "4711", so they give an empty keyword and the number 0.
    const Fall faelle[] = {
        {"Wache / Tor", false, {"", "", "", "", "", ""}, 0, false},
        {"Wache / Toralarm:12:34*B 2",
         false,
         {"Wache / Toralarm", "12:34", "", "", "", ""},
         0,
         false},
        {vorne, true, {"Wache / Toralarm", "12:34", "B 21", "", "", ""}, 0, false},
        {vorne + "Brand*Sch",
         true,
         {"Wache / Toralarm", "12:34", "B 21", "Brand", "", ""},
         0,
         false},
        {vorne + "Brand*Schule*Weg 1*-*-*Ort*H*Z*47",
         true,
         {"Wache / Toralarm", "12:34", "B 21", "Brand", "Schule", "Weg 1"},
         0,
         false},
        // Everything but the NUL: the marker is the last field and stands as it came.
        {Beispiel,
         true,
         {"Wache / Toralarm", "12:34", "B 2", "Brand", "Schule", u8"Hauptstraße 5"_ansi},
         4711,
         true},
        {vorne + "Brand*Schule*Weg 1*-*-*Ort*H*Z*4711*S",
         true,
         {"Wache / Toralarm", "12:34", "B 21", "Brand", "Schule", "Weg 1"},
         4711,
         false},
    };
    for (const Fall& f : faelle) {
        SCOPED_TRACE(f.Text);
        TDepesche d;
        // The line end added here must not show up in the stored telegram.
        d.ZerlegenAbgeschnitten(f.Text + "\r\n");
        EXPECT_TRUE(d.Abgeschnitten);
        EXPECT_EQ(d.Telegramm, f.Text);
        EXPECT_EQ(d.StichwortGanz, f.StichwortGanz);
        EXPECT_EQ((std::vector<std::string>{d.Einheit, d.Alarmzeit, d.Stichwort, d.Sachverhalt,
                                            d.Einsatzobjekt, d.Strasse}),
                  f.Felder);
        EXPECT_EQ(d.Nummer, f.Nummer);
        EXPECT_EQ(d.Sonderrechte, f.Sonderrechte);
    }
    // The last field a cut telegram holds is never repeated into the missing ones.
    TDepesche d;
    // The star closes "Brand", so the situation counts although nothing follows.
    d.ZerlegenAbgeschnitten(vorne + "Brand*");
    for (const std::string* f : {&d.Einsatzobjekt, &d.Strasse, &d.Gebaeudeart, &d.Segment, &d.Ort,
                                 &d.Hilfesuchender, &d.ZoObjekt})
        EXPECT_EQ(*f, "");
    EXPECT_EQ(d.Sachverhalt, "Brand");
}

// Ending a telegram without its NUL completes it once, with the report; the next byte starts a
// new one. Blanks, or the dropped rest of an overlong telegram, end quietly.
TEST(TDepesche, AbschneidenEndsWhatIsWaiting)
{
    Empfang e;
    EXPECT_FALSE(e.depesche.Wartet());
    // With nothing waiting there is no report and no completion.
    EXPECT_FALSE(e.depesche.Abschneiden("Grund"));
    e.Senden("Wache / Toralarm:12:34*B 2");
    EXPECT_TRUE(e.depesche.Wartet());
    // The report is returned and not thrown, because the record is still handed to the handler
    // with the fields it has.
    const auto bericht = e.depesche.Abschneiden("Eingang ausgefallen");
    ASSERT_TRUE(bericht);
    EXPECT_EQ(
        FehlerText(*bericht),
        u8"ETelegrammAbgeschnitten: \"Telegramm unvollständig (Eingang ausgefallen): "
        u8"Stichwort nicht ganz empfangen, kein Ausgangsbefehl, Rücksprache halten\" in Telegramm \"Wache / Toralarm:12:34*B 2\""_ansi);
    EXPECT_EQ(e.komplett, 1);
    EXPECT_FALSE(e.depesche.Wartet());
    e.Senden(Beispiel + '\0');
    EXPECT_EQ(e.komplett, 2);
    EXPECT_EQ(e.depesche.Telegramm, Beispiel);
    // The mark belongs to one telegram and must be gone for the next.
    EXPECT_FALSE(e.depesche.Abgeschnitten);

    e.Senden(" \r\n");
    EXPECT_FALSE(e.depesche.Abschneiden("Grund"));
    e.Senden(std::string(TDepesche::PufferGrenze, 'A'));
    EXPECT_THROW(e.depesche.ZeichenRein('A'), ETelegrammUeberlauf);
    // While the rest of an overlong telegram is being dropped, the record counts as waiting.
    // Abschneiden ends the dropping, so the next telegram is read from its first byte.
    EXPECT_TRUE(e.depesche.Wartet());
    EXPECT_FALSE(e.depesche.Abschneiden("Grund"));
    EXPECT_FALSE(e.depesche.Wartet());
    e.Senden(Beispiel + '\0');
    EXPECT_EQ(e.komplett, 3);
    EXPECT_EQ(e.depesche.Telegramm, Beispiel);
    EXPECT_FALSE(e.depesche.Abgeschnitten);

    // A cut telegram that fails to parse is raised and leaves a fresh record.
    e.Senden("W:00:00*B*S*O*Str*G*Seg*Ort*H*Z*-5*");
    // The star after -5 makes the number a whole field, so it is parsed and fails. The handler is
    // not called, and the count stays at 3.
    EXPECT_THROW(e.depesche.Abschneiden("Grund"), ERangeError);
    EXPECT_EQ(e.komplett, 3);
    EXPECT_EQ(e.depesche.Einheit, "");
    EXPECT_FALSE(e.depesche.Wartet());
}

TEST(TDepesche, HandlerMayFreeTheRecord)
{
    auto depesche = std::make_unique<TDepesche>();
    THistorie historie;
    // Moves ownership away while ZeichenRein is still running on the record, as a program that
    // keeps its last dispatch would.
    depesche->OnDepescheKomplett = [&](TDepesche&) { historie.Merken(std::move(depesche)); };
    // The handler empties the smart pointer, so the loop needs its own plain one. The NUL is the
    // last byte, so none follows the handover.
    TDepesche* roh = depesche.get();
    for (char c : Beispiel + '\0')
        roh->ZeichenRein(c);
    ASSERT_TRUE(historie.Letzte);
    historie.Merken(
        std::make_unique<TDepesche>()); // frees the first, under ASan a use after free shows
    EXPECT_EQ(historie.Letzte->Telegramm, "");
}

TEST(TDepesche, AlsTextComposesAndRoundTrips)
{
    TDepesche frisch;
    // An empty record still gives all separators, with the defaults 00:00, 0 and "--". AlsText
    // also stores the line in Telegramm, as the next check shows.
    EXPECT_EQ(frisch.AlsText(), ":00:00**********0*--");
    EXPECT_EQ(frisch.Telegramm, ":00:00**********0*--");
    TDepesche d = Zerlegt(Beispiel);
    EXPECT_EQ(d.AlsText(), Beispiel);
}

TEST(THistorie, MerkenReplacesTheRecord)
{
    THistorie h;
    EXPECT_FALSE(h.Letzte);
    h.Merken(std::make_unique<TDepesche>());
    // Marks the first record, so that an empty town afterwards proves that the second took its
    // place.
    h.Letzte->Ort = "A";
    h.Merken(std::make_unique<TDepesche>());
    EXPECT_EQ(h.Letzte->Ort, "");
}

/*
 * Checks the JSON that AlarmJson writes for one alarm, and how TAlarmNabe passes an alarm to its
 * subscribers. The JSON tests fill a TAlarm by parsing a telegram or setting a field directly,
 * serialise it and read the text back through Objekt, so they compare decoded values and not
 * spelling. Beispiel supplies the complete alarm for the first JSON test and for the hub test.
 * Records hold ANSI bytes while the JSON is UTF-8, hence the _ansi literals going in and the
 * QString conversions in the expectations.
 */
#include "alarm/talarmnabe.h"
#include "common/text.h"
#include "testhilfe.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

std::shared_ptr<TAlarm> Beispiel()
{
    auto alarm = std::make_shared<TAlarm>();
    // Split at the asterisks, the fifth piece becomes Strasse, the eighth Ort, the ninth
    // Hilfesuchender, the eleventh Nummer and the last Sonderrechte. The quotes and the ß are
    // there to exercise escaping and conversion.
    alarm->Depesche.Zerlegen(u8"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Straße 21b*"
                             u8"Schule*1-19*Neuhof*Meier \"Hans\"*ZO 7*4711*SR"_ansi);
    alarm->Vollalarm = true;
    alarm->Stichwort = TStichwortElement{"F2", "12", "LF 1, TLF 2", "Feuer mittel"};
    alarm->Ort = TOrtErgebnis{u8"H2 Ecke Mühlenweg"_ansi, "", "Hydrant\r\nvor Nr. 3"};
    alarm->Ausgewertet = TAlarm::TUhr::now();
    return alarm;
}

// Invalid JSON fails the test and prints the text, but the caller goes on with an empty object.
// EXPECT is needed here because ASSERT cannot be used in a function that returns a value.
QJsonObject Objekt(const std::string& Json)
{
    QJsonParseError fehler{};
    const QJsonDocument dokument =
        QJsonDocument::fromJson(QByteArray::fromStdString(Json), &fehler);
    EXPECT_EQ(fehler.error, QJsonParseError::NoError) << Json;
    return dokument.object();
}

} // namespace

TEST(AlarmJson, RecordFieldsThenTheEvaluationInUtf8)
{
    auto alarm = Beispiel();
    alarm->Archiv = "2026-11-01_12-34-00_Nr4711.pdf";
    const QJsonObject json = Objekt(AlarmJson(*alarm));
    const QStringList erwartet = {
        "Einheit",        "Nummer",         "Stichwort",   "Hilfesuchender",
        "Segment",        "Gebaeudeart",    "ZoObjekt",    "Strasse",
        "Alarmzeit",      "Einsatzobjekt",  "Sachverhalt", "Ort",
        "Sonderrechte",   "Zeitpunkt",      "Telegramm",   "AlsText",
        "Alarmseite",     "Ausgewertet",    "Erneut",      "Vollalarm",
        "Unvollstaendig", "StichwortZeile", "OrtZeile",    "Archiv"};
    QStringList schluessel = json.keys();
    // Both lists are sorted, so a missing or an extra key fails the test while the order of the
    // keys is left open.
    schluessel.sort();
    QStringList sortiert = erwartet;
    sortiert.sort();
    EXPECT_EQ(schluessel, sortiert);
    EXPECT_EQ(json["Strasse"].toString(), QString::fromUtf8("Lange Straße 21b"));
    EXPECT_EQ(json["Hilfesuchender"].toString(), "Meier \"Hans\"");
    // toInt gives 0 for anything but a JSON number, so a number written as a string would fail
    // here.
    EXPECT_EQ(json["Nummer"].toInt(), 4711);
    EXPECT_TRUE(json["Sonderrechte"].toBool());
    EXPECT_TRUE(json["Vollalarm"].toBool());
    EXPECT_FALSE(json["Erneut"].toBool());
    EXPECT_EQ(json["Telegramm"].toString(), AnsiZuQString(alarm->Depesche.Telegramm));
    EXPECT_EQ(json["StichwortZeile"]["AusgangCode"].toString(), "12");
    EXPECT_EQ(json["StichwortZeile"]["Meldung"].toString(), "Feuer mittel");
    EXPECT_EQ(json["OrtZeile"]["Hinweise"].toString(), QString::fromUtf8("H2 Ecke Mühlenweg"));
    // The place table's CR LF becomes a plain line end.
    EXPECT_EQ(json["OrtZeile"]["Hydranten"].toString(), "Hydrant\nvor Nr. 3");
    EXPECT_FALSE(json["Unvollstaendig"].toBool());
    EXPECT_EQ(json["Archiv"].toString(), "2026-11-01_12-34-00_Nr4711.pdf");
    // Milliseconds and the offset, so another machine reads the same moment.
    EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")
                    .match(json["Ausgewertet"].toString())
                    .hasMatch())
        << json["Ausgewertet"].toString().toStdString();
    // The record itself stays as it was: composing AlsText must not change its telegram.
    EXPECT_EQ(alarm->Depesche.Telegramm, u8"Wache / Toralarm:12:34*F2*Brand*Schule*Lange "
                                         u8"Straße 21b*Schule*1-19*Neuhof*Meier "
                                         u8"\"Hans\"*ZO 7*4711*SR"_ansi);
}

// A cut telegram says so; its number and special-rights flag are null until they arrived
// whole, never 0 or false.
TEST(AlarmJson, CutTelegramMarkedAndWhatDidNotArriveIsNull)
{
    // A number counts only once the asterisk after it has arrived: "47" could be the start of
    // 4711, while "4711*S" proves 4711 whole. In the last case every piece is there, yet the
    // record still counts as incomplete because it was parsed as cut off.
    const struct {
        const char* Text;
        bool Nummer, Sonderrechte;
    } faelle[] = {
        {"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b", false, false},
        {"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b*Schule*1-19*Neuhof*Meier*"
         "ZO 7*47",
         false, false},
        {"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b*Schule*1-19*Neuhof*Meier*"
         "ZO 7*4711*S",
         true, false},
        {"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Strasse 21b*Schule*1-19*Neuhof*Meier*"
         "ZO 7*4711*SR",
         true, true},
    };
    for (const auto& fall : faelle) {
        TAlarm alarm;
        alarm.Depesche.ZerlegenAbgeschnitten(fall.Text);
        EXPECT_EQ(NummerEmpfangen(alarm.Depesche), fall.Nummer) << fall.Text;
        EXPECT_EQ(SonderrechteEmpfangen(alarm.Depesche), fall.Sonderrechte) << fall.Text;
        const QJsonObject json = Objekt(AlarmJson(alarm));
        EXPECT_TRUE(json["Unvollstaendig"].toBool()) << fall.Text;
        EXPECT_EQ(json["Nummer"].isNull(), !fall.Nummer) << fall.Text;
        if (fall.Nummer) {
            EXPECT_EQ(json["Nummer"].toInt(), 4711);
        }
        EXPECT_EQ(json["Sonderrechte"].isNull(), !fall.Sonderrechte) << fall.Text;
        if (fall.Sonderrechte) {
            EXPECT_TRUE(json["Sonderrechte"].toBool());
        }
    }
}

TEST(AlarmJson, WhatIsMissingIsNull)
{
    TAlarm alarm;
    alarm.Depesche.Zerlegen("LF Nachbarort:08:15*B 1*Brand*-*Dorfweg 1*-*-*Altdorf*-*-*17*--");
    const QJsonObject json = Objekt(AlarmJson(alarm));
    // isNull is true only for an explicit null; a key left out would read as undefined and fail.
    EXPECT_TRUE(json["StichwortZeile"].isNull());
    EXPECT_TRUE(json["OrtZeile"].isNull());
    EXPECT_TRUE(json["Archiv"].isNull());
    EXPECT_FALSE(json["Vollalarm"].toBool());
}

TEST(AlarmJson, ControlCharactersAndBytesAbove127AreValidJson)
{
    TAlarm alarm;
    std::string alle;
    // The counter is an int because a char could never reach 256. Line feed (10) and carriage
    // return (13) are not adjacent in this run, so both must come back unchanged.
    for (int c = 1; c < 256; ++c)
        alle += char(c);
    alarm.Depesche.Sachverhalt = alle;
    const QJsonObject json = Objekt(AlarmJson(alarm));
    EXPECT_EQ(json["Sachverhalt"].toString(), AnsiZuQString(alle));
}

TEST(AlarmNabe, EverySubscriberGetsTheAlarmInOrderEvenWhenOneRaises)
{
    TAlarmNabe nabe;
    TMelderAufzeichnung melder;
    std::vector<std::string> reihenfolge;
    nabe.Abonnieren([&](const auto&) { reihenfolge.push_back("erster"); });
    // The failing subscriber stands in the middle, so the third entry proves that delivery went on
    // after the exception. The returned number is the handle for unsubscribing.
    const int zweiter = nabe.Abonnieren([&](const auto&) {
        reihenfolge.push_back("zweiter");
        throw EInOutError("kaputt");
    });
    nabe.Abonnieren([&](const auto& Alarm) { reihenfolge.push_back(Alarm->Depesche.Ort); });
    nabe.Verteilen(Beispiel(), melder);
    EXPECT_EQ(reihenfolge, (std::vector<std::string>{"erster", "zweiter", "Neuhof"}));
    EXPECT_EQ(melder.Meldungen, std::vector<std::string>{"EInOutError: \"kaputt\""});

    nabe.Abbestellen(zweiter);
    // Without clearing, the second comparison would see five entries instead of two.
    reihenfolge.clear();
    nabe.Verteilen(Beispiel(), melder);
    EXPECT_EQ(reihenfolge, (std::vector<std::string>{"erster", "Neuhof"}));
}

/*
 * Compares the JSON of the checking tool with that of AlarmJson for the same telegram. The tool's
 * keys lead the comparison, so the program's record may hold more keys but may lack none of them.
 */
#include "alarm/talarm.h"
#include "common/text.h"
#include "werkzeug.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

TEST(AlarmUndPruefwerkzeug, TheRecordHasTheKeysAndValuesOfTelegrammJson)
{
    const std::string telegramm = u8"Wache / Toralarm:12:34*F2*Brand*Schule*Lange Straße "
                                  u8"21b*Schule*1-19*Neuhof*Meier \"Hans\"*ZO 7*4711*SR"_ansi;
    // The tool gets the telegram with its closing NUL; Zerlegen below gets the text alone.
    const TLauf lauf = Pruefen({"telegramm", "--json"}, telegramm + '\0');
    ASSERT_EQ(lauf.Status, 0) << lauf.Fehler;
    const QJsonObject werkzeug =
        QJsonDocument::fromJson(QByteArray::fromStdString(lauf.Ausgabe)).object();
    ASSERT_FALSE(werkzeug.isEmpty()) << lauf.Ausgabe;

    TAlarm alarm;
    alarm.Depesche.Zerlegen(telegramm);
    alarm.Alarmseite = true; // the station's own unit, the keyword whole
    const QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromStdString(AlarmJson(alarm))).object();
    for (const QString& schluessel : werkzeug.keys()) {
        ASSERT_TRUE(json.contains(schluessel)) << schluessel.toStdString();
        // Both parsed the telegram, a moment apart.
        if (schluessel != "Zeitpunkt") {
            EXPECT_EQ(json[schluessel], werkzeug[schluessel]) << schluessel.toStdString();
        }
    }
    // The two times may differ by a moment, so the check is on the length of the text.
    EXPECT_EQ(json["Zeitpunkt"].toString().size(), werkzeug["Zeitpunkt"].toString().size());
}

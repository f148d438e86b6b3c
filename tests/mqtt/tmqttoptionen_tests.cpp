// The broker's options from the settings: off without a host, the topics and the client id
// from the station's name, the password only from a file nobody else may read.

#include "common/text.h"
#include "mqtt/tmqttoptionen.h"
#include "mqtt/verbindung.h"
#include "testhilfe.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(MqttOptionen, AusOhneHostSonstThemenAusDemNamenDerWache)
{
    TTestVerzeichnis dir;
    EXPECT_FALSE(MqttOptionen(TEinstellungen()));
    dir.Schreiben("Einstellungen.ini",
                  u8"[QMX]\r\nFeuerwehr=Nordstadt Süd\r\n[MQTT]\r\nHost=broker.wache\r\n"_ansi);
    const auto o = MqttOptionen(TEinstellungen());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Adresse(), "mqtt://broker.wache:1883");
    EXPECT_EQ(o->Thema, "melvorad/nordstadt-süd");
    const std::string id = Trim(dir.Lesen("Installationskennung.txt"));
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(o->ClientId, "melvorad-nordstadt-süd-" + id);
    EXPECT_EQ(o->Einsatz(), o->Thema + "/einsatz");
    EXPECT_EQ(o->Letzter(), o->Thema + "/einsatz/letzter");
    EXPECT_EQ(o->EingangThema, o->Thema + "/telegramm");
    EXPECT_EQ(o->WeitergabeThema, o->Thema + "/telegramm");
    EXPECT_FALSE(o->Eingang || o->Weitergeben || o->TLS);
    EXPECT_EQ(o->Passwort, "");
}

TEST(MqttOptionen, GegebeneThemenUndTls)
{
    TTestVerzeichnis dir;
    dir.Schreiben("Einstellungen.ini",
                  "[MQTT]\r\nHost=10.0.0.5\r\nPort=8883\r\nTLS=1\r\nThema=kreis/wache-3/\r\n"
                  "Eingang=1\r\nWeitergeben=1\r\nEingangThema=kreis/alarm\r\n"
                  "WeitergabeThema=kreis/alarm\r\n");
    const auto o = MqttOptionen(TEinstellungen());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Adresse(), "ssl://10.0.0.5:8883");
    EXPECT_EQ(o->Thema, "kreis/wache-3");
    EXPECT_EQ(o->ClientId, "melvorad-wache-" + Trim(dir.Lesen("Installationskennung.txt")));
    EXPECT_TRUE(o->Eingang && o->Weitergeben);
    EXPECT_EQ(o->EingangThema, "kreis/alarm");
    EXPECT_EQ(o->WeitergabeThema, "kreis/alarm");
}

TEST(MqttOptionen, StationsKennung)
{
    const std::pair<const char*, const char*> faelle[] = {
        {"Nordstadt", "nordstadt"},
        {" Alt Dorf ", "alt-dorf"},
        {"A+B#C/D", "a-b-c-d"},
        {"", "wache"},
        {u8"Ährenfeld"_ansi, "ährenfeld"},
    };
    for (const auto& [name, kennung] : faelle)
        EXPECT_EQ(StationsKennung(name), kennung) << name;
}

TEST(MqttOptionen, PasswortNurAusEinerDateiDieNiemandSonstLesenDarf)
{
    TTestVerzeichnis dir;
    dir.Schreiben("pw", "geheim-42\r\nzweite Zeile\n");
    ::chmod(dir.Datei("pw").c_str(), 0600);
    EXPECT_EQ(PasswortLesen(dir.Datei("pw")), "geheim-42");
    for (const mode_t modus : {0640, 0604}) {
        ::chmod(dir.Datei("pw").c_str(), modus);
        try {
            PasswortLesen(dir.Datei("pw"));
            ADD_FAILURE() << "angenommen mit Modus " << std::oct << modus;
        } catch (const EMqttFehler& E) {
            EXPECT_NE(std::string(E.what()).find(u8"für Gruppe oder andere lesbar"_ansi),
                      std::string::npos);
            EXPECT_EQ(std::string(E.what()).find("geheim"), std::string::npos);
        }
    }
    EXPECT_THROW(PasswortLesen(dir.Datei("fehlt")), EMqttFehler);
    dir.Schreiben("Einstellungen.ini", "[MQTT]\r\nHost=h\r\nPort=70000\r\n");
    EXPECT_THROW(MqttOptionen(TEinstellungen()), EMqttFehler);
}

TEST(MqttOptionen, ThemaPasst)
{
    const std::tuple<const char*, const char*, bool> faelle[] = {
        {"a/b", "a/b", true},    {"a/b", "a/b/c", false}, {"a/b/c", "a/b", false},
        {"a/+", "a/b", true},    {"a/+", "a/b/c", false}, {"a/#", "a/b/c", true},
        {"a/#", "a", true},      {"+/b", "x/b", true},    {"a/b", "a/c", false},
        {"#", "alles/da", true},
    };
    for (const auto& [filter, thema, passt] : faelle)
        EXPECT_EQ(ThemaPasst(filter, thema), passt) << filter << " " << thema;
}

// The installation's id: made once in the program directory and kept; another directory gets
// another one; a directory that cannot hold the file gets one from its path, as stable.
TEST(MqttOptionen, InstallationsKennungBleibtUndIstJeVerzeichnisEigen)
{
    TTestVerzeichnis a, b;
    const std::string erste = InstallationsKennung(a.Pfad());
    EXPECT_EQ(erste.size(), 8u);
    EXPECT_EQ(a.Lesen("Installationskennung.txt"), erste + "\r\n");
    EXPECT_EQ(InstallationsKennung(a.Pfad()), erste);
    EXPECT_NE(InstallationsKennung(b.Pfad()), erste);
    b.Schreiben("Installationskennung.txt", "0badc0de\n"); // a copy keeps what it copied
    EXPECT_EQ(InstallationsKennung(b.Pfad()), "0badc0de");
    const std::string fehlt = a.Datei("fehlt/");
    EXPECT_EQ(InstallationsKennung(fehlt), InstallationsKennung(fehlt));
    EXPECT_EQ(InstallationsKennung(fehlt).size(), 8u);
    EXPECT_NE(InstallationsKennung(fehlt), InstallationsKennung(a.Datei("anders/")));
}

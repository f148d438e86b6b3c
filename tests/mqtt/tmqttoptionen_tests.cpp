// The broker's options from the settings: off without a host, the topics and the client id
// from the station's name, the password only from a file nobody else may read.

#include "common/text.h"
#include "mqtt/tmqttoptionen.h"
#include "testhilfe.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks how settings become TMqttOptionen and how those options are judged before use. Tests that
// go through the settings write Einstellungen.ini into a TTestVerzeichnis and build a new
// TEinstellungen for each call, so every call sees the file as it stands then; the others call the
// helpers directly or fill the options by hand. A bad port or password file arrives as
// EMqttFehler, while objections to the input arrive as text that is empty when there is none.
// Files and modes persist within a test, so the order of its steps matters.
TEST(MqttOptionen, AusOhneHostSonstThemenAusDemNamenDerWache)
{
    TTestVerzeichnis dir;
    // Nothing has been written to the directory yet, so there is no host and the result holds no
    // options.
    EXPECT_FALSE(MqttOptionen(TEinstellungen()));
    dir.Schreiben("Einstellungen.ini",
                  u8"[QMX]\r\nFeuerwehr=Nordstadt Süd\r\n[MQTT]\r\nHost=broker.wache\r\n"_ansi);
    const auto o = MqttOptionen(TEinstellungen());
    ASSERT_TRUE(o);
    EXPECT_EQ(o->Adresse(), "mqtt://broker.wache:1883");
    // The settings file holds ANSI bytes while the topic is compared with a plain literal, so the
    // umlaut has to be converted as well as the name lowercased and its space turned into a
    // hyphen.
    EXPECT_EQ(o->Thema, "melvorad/nordstadt-süd");
    // Read only after MqttOptionen has run, since that call creates the file; Trim takes off the
    // line end stored with the id.
    const std::string id = Trim(dir.Lesen("Installationskennung.txt"));
    EXPECT_EQ(id.size(), 8u);
    EXPECT_EQ(o->ClientId, "melvorad-nordstadt-süd-" + id);
    EXPECT_EQ(o->Einsatz(), o->Thema + "/einsatz");
    EXPECT_EQ(o->Letzter(), o->Thema + "/einsatz/letzter");
    EXPECT_EQ(o->EingangThema, o->Thema + "/telegramm");
    // By default input and passing on share one topic, so a station with both switched on gets its
    // own telegrams back from the broker.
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
    // The trailing slash is dropped, otherwise appending "/einsatz" would produce an empty topic
    // level.
    EXPECT_EQ(o->Thema, "kreis/wache-3");
    // The id follows the station's name and not Thema: no Feuerwehr is set here, so the fallback
    // "wache" appears although the topic ends in "wache-3".
    EXPECT_EQ(o->ClientId, "melvorad-wache-" + Trim(dir.Lesen("Installationskennung.txt")));
    EXPECT_TRUE(o->Eingang && o->Weitergeben);
    EXPECT_EQ(o->EingangThema, "kreis/alarm");
    EXPECT_EQ(o->WeitergabeThema, "kreis/alarm");
}

TEST(MqttOptionen, StationsKennung)
{
    // Plus, hash and slash have a meaning of their own in MQTT topics, so each becomes a hyphen
    // and the name stays a single level. Outer spaces vanish, inner ones become hyphens, and an
    // empty name still gives a usable level.
    const std::pair<std::string, std::string> faelle[] = {
        {"Nordstadt", "nordstadt"},
        {" Alt Dorf ", "alt-dorf"},
        {"A+B#C/D", "a-b-c-d"},
        {"", "wache"},
        {u8"Ährenfeld"_ansi, "ährenfeld"},
    };
    for (const auto& [name, kennung] : faelle)
        EXPECT_EQ(StationsKennung(name), kennung) << name;
}

TEST(MqttOptionen, PasswortNurAusEinerDateiDieNiemandSonstLesenOderErsetzenKann)
{
    TTestVerzeichnis dir;
    const std::string ordner = dir.Datei("pwdir");
    std::filesystem::create_directory(ordner);
    const std::string datei = ordner + "/pw";
    // Only the first line counts as the password, without its CRLF.
    dir.Schreiben("pwdir/pw", "geheim-42\r\nzweite Zeile\n");
    // Any permission bit for group or others refuses the file, even 0610, which grants the group
    // execution alone. The directory may be readable (0755) but not writable by others, since
    // whoever can write there can replace the file; the sticky bit in 01777 does not change that.
    struct {
        mode_t Datei;
        mode_t Ordner;
        const char8_t* Grund; // part of the refusal; null when it is taken
    } const faelle[] = {
        {0600, 0700, nullptr},
        {0400, 0755, nullptr},
        {0640, 0700, u8"für Gruppe oder andere lesbar oder schreibbar"},
        {0604, 0700, u8"für Gruppe oder andere lesbar oder schreibbar"},
        {0602, 0700, u8"für Gruppe oder andere lesbar oder schreibbar"},
        {0620, 0700, u8"für Gruppe oder andere lesbar oder schreibbar"},
        {0610, 0700, u8"für Gruppe oder andere lesbar oder schreibbar"},
        {0600, 0777, u8"Verzeichnis, in das Gruppe oder andere schreiben dürfen"},
        {0600, 0770, u8"Verzeichnis, in das Gruppe oder andere schreiben dürfen"},
        {0600, 01777, u8"Verzeichnis, in das Gruppe oder andere schreiben dürfen"},
    };
    for (const auto& f : faelle) {
        ::chmod(datei.c_str(), f.Datei);
        ::chmod(ordner.c_str(), f.Ordner);
        // Either outcome is checked against Grund: a returned password requires it to be null, an
        // exception requires it to be set.
        try {
            EXPECT_EQ(PasswortLesen(datei), "geheim-42");
            EXPECT_EQ(f.Grund, nullptr)
                << "angenommen: " << std::oct << f.Datei << " in " << f.Ordner;
        } catch (const EMqttFehler& E) {
            // This has to be an ASSERT, because the next check would build a string from the null
            // pointer.
            ASSERT_NE(f.Grund, nullptr) << E.what();
            EXPECT_NE(
                std::string(E.what()).find(Utf8ZuAnsi(reinterpret_cast<const char*>(f.Grund))),
                std::string::npos)
                << E.what();
            // The refusal must not carry the file's content into a message.
            EXPECT_EQ(std::string(E.what()).find("geheim"), std::string::npos);
        }
    }
    // Someone else's file, even with the right mode (only root can give one away).
    ::chmod(ordner.c_str(), 0700);
    ::chmod(datei.c_str(), 0600);
    // Root can open the file whatever its mode, so the refusal expected here must come from the
    // ownership check and not from a failed open. Without root the block is skipped.
    if (::geteuid() == 0 && ::chown(datei.c_str(), 65534, 65534) == 0) {
        try {
            PasswortLesen(datei);
            ADD_FAILURE() << "fremde Datei angenommen";
        } catch (const EMqttFehler& E) {
            EXPECT_NE(std::string(E.what()).find(u8"gehört nicht dem Benutzer"_ansi),
                      std::string::npos)
                << E.what();
        }
    }
    EXPECT_THROW(PasswortLesen(dir.Datei("fehlt")), EMqttFehler);
    // 70000 lies above 65535, the highest TCP port, and must be refused, not cut down to 16 bits,
    // which would give 4464.
    dir.Schreiben("Einstellungen.ini", "[MQTT]\r\nHost=h\r\nPort=70000\r\n");
    EXPECT_THROW(MqttOptionen(TEinstellungen()), EMqttFehler);
}

TEST(MqttOptionen, EingangNurAufEinemThemaOhneDieEigenenUndMitRisikoBericht)
{
    TMqttOptionen o;
    o.Host = "127.0.0.1";
    o.Thema = "melvorad/nordstadt";
    o.Eingang = true;
    // A filter is refused when it also matches topics the station publishes itself:
    // "melvorad/+/status" covers its status, "+/nordstadt/einsatz/+" covers einsatz/letzter. The
    // telegram topic below the own Thema stays allowed.
    const struct {
        const char* Filter;
        bool Abgelehnt;
    } themen[] = {
        {"melvorad/nordstadt/telegramm", false},
        {"kreis/telegramm", false},
        {"melvorad/#", true},
        {"melvorad/nordstadt/#", true},
        {"melvorad/+/status", true},
        {"#", true},
        {"melvorad/+/telegramm", false},
        {"+/nordstadt/einsatz/+", true},
    };
    for (const auto& t : themen) {
        o.EingangThema = t.Filter;
        const std::string text = EingangAbgelehnt(o);
        EXPECT_EQ(!text.empty(), t.Abgelehnt) << t.Filter << ": " << text;
        if (t.Abgelehnt) {
            EXPECT_NE(text.find("MQTT-Eingang bleibt aus: EingangThema " + std::string(t.Filter) +
                                " umfasst das eigene Thema melvorad/nordstadt/"),
                      std::string::npos)
                << text;
        }
    }
    // With the input off, even "#" raises no objection.
    o.Eingang = false;
    o.EingangThema = "#";
    EXPECT_EQ(EingangAbgelehnt(o), "");

    const struct {
        const char* Host;
        bool Benutzer, Tls;
        const char* Fehlt; // null: no risk
    } risiken[] = {
        {"127.0.0.1", false, false, nullptr},
        {"localhost", false, false, nullptr},
        {"::1", false, false, nullptr},
        {"[::1]", false, false, nullptr},
        {"192.168.10.2", true, true, nullptr},
        {"192.168.10.2", false, true, " ohne Benutzer:"},
        {"broker.kreis", true, false, " ohne TLS:"},
        {"10.0.0.1", false, false, " ohne Benutzer und ohne TLS:"},
    };
    o.Eingang = true;
    o.EingangThema = "kreis/telegramm";
    for (const auto& r : risiken) {
        o.Host = r.Host;
        o.Benutzer = r.Benutzer ? "wache" : "";
        o.TLS = r.Tls;
        const std::string text = EingangRisiko(o);
        if (!r.Fehlt) {
            EXPECT_EQ(text, "") << r.Host;
            continue;
        }
        // The colon in " ohne Benutzer:" keeps that row from matching the longer text for both
        // lacks.
        EXPECT_NE(text.find(r.Fehlt), std::string::npos) << text;
        EXPECT_NE(text.find(u8"jeder im Netz kann Alarme auslösen"_ansi), std::string::npos)
            << text;
    }
    o.Eingang = false;
    EXPECT_EQ(EingangRisiko(o), "");
}

TEST(MqttOptionen, ThemaPasst)
{
    // "+" stands for exactly one level, while "#" takes any number including none, so "a/#" also
    // matches "a" itself.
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
    // This replaces the id made for b just before, so the file is read again on each call; a bare
    // LF is accepted as its line end.
    EXPECT_EQ(InstallationsKennung(b.Pfad()), "0badc0de");
    const std::string fehlt = a.Datei("fehlt/");
    // Nothing can be stored in a directory that does not exist, so two equal answers mean the id
    // is not drawn at random here.
    EXPECT_EQ(InstallationsKennung(fehlt), InstallationsKennung(fehlt));
    EXPECT_EQ(InstallationsKennung(fehlt).size(), 8u);
    EXPECT_NE(InstallationsKennung(fehlt), InstallationsKennung(a.Datei("anders/")));
}

// melvorad-pruefen karte against the program kartenserver: the real executables, the
// settings file naming the local service, and the saved map.

#include "common/text.h"
#include "testhilfe.h"

#include <QImage>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test map service as a child process, stopped when the object goes.
class TServerProzess {
public:
    TServerProzess(const std::string& Verhalten, const std::string& LogDatei)
    {
        int rohr[2];
        EXPECT_EQ(pipe(rohr), 0);
        posix_spawn_file_actions_t aktionen;
        posix_spawn_file_actions_init(&aktionen);
        posix_spawn_file_actions_adddup2(&aktionen, rohr[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&aktionen, rohr[0]);
        std::vector<std::string> argumente = {KARTENSERVER, "--verhalten", Verhalten, "--log",
                                              LogDatei};
        std::vector<char*> zeiger;
        for (std::string& argument : argumente)
            zeiger.push_back(argument.data());
        zeiger.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&m_pid, KARTENSERVER, &aktionen, nullptr, zeiger.data(), environ), 0);
        posix_spawn_file_actions_destroy(&aktionen);
        close(rohr[1]);
        FILE* ausgabe = fdopen(rohr[0], "r");
        char zeile[32] = {};
        if (!std::fgets(zeile, sizeof zeile, ausgabe))
            ADD_FAILURE() << "kartenserver printed no port";
        std::fclose(ausgabe);
        m_host = "127.0.0.1:" + std::to_string(std::atoi(zeile));
    }
    ~TServerProzess()
    {
        kill(m_pid, SIGTERM);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
    const std::string& Host() const { return m_host; }

private:
    pid_t m_pid = -1;
    std::string m_host;
};

struct TErgebnis {
    int Code = -1;
    std::string Ausgabe; // standard output and standard error, UTF-8
};

TErgebnis Pruefen(const std::string& Argumente)
{
    const std::string befehl = std::string(PRUEFEN) + " karte " + Argumente + " 2>&1";
    FILE* rohr = popen(befehl.c_str(), "r");
    TErgebnis ergebnis;
    char puffer[512];
    while (std::size_t n = std::fread(puffer, 1, sizeof puffer, rohr))
        ergebnis.Ausgabe.append(puffer, n);
    const int status = pclose(rohr);
    ergebnis.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ergebnis;
}

void EinstellungenSchreiben(const TTestVerzeichnis& Verzeichnis, const std::string& Host)
{
    Verzeichnis.Schreiben("Einstellungen.ini", "[QMX]\r\nConnectTimeout=3000\r\nKarteSuchHost=" +
                                                   Host + "\r\nKarteBildHost=" + Host + "\r\n");
}

} // namespace

TEST(PruefenKarte, SpeichertDieKarteDesLokalenDienstes)
{
    TTestVerzeichnis verzeichnis;
    TServerProzess server("karte", verzeichnis.Datei("anfragen.log"));
    EinstellungenSchreiben(verzeichnis, server.Host());
    const std::string png = verzeichnis.Datei("karte.png");
    const TErgebnis ergebnis = Pruefen("'Lange Straße 21b, Neuhof' " + png + " --zoom 3");
    EXPECT_EQ(ergebnis.Code, 0) << ergebnis.Ausgabe;
    EXPECT_NE(ergebnis.Ausgabe.find("Karte gespeichert: " + png + " (4 x 2 Pixel)"),
              std::string::npos)
        << ergebnis.Ausgabe;
    const QImage karte(QString::fromStdString(png));
    ASSERT_EQ(karte.size(), QSize(4, 2));
    EXPECT_EQ(karte.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(karte.pixel(0, 1), qRgb(255, 255, 255));
    EXPECT_EQ(verzeichnis.Lesen("anfragen.log"),
              "GET /maps?q=Lange+Stra%DFe+21b%2C+Neuhof&output=html&zoom=3 HTTP/1.1\n"
              "GET /mapdata?x=1&y=2&zoom=1 HTTP/1.1\n");
}

TEST(PruefenKarte, ZeigtFehlerWieDasProgrammSieMeldet)
{
    const std::pair<std::string, std::string> faelle[] = {
        {"404", "EHttpFehler: \"Kartensuche bei %: Antwort HTTP/1.1 404 Not Found\""},
        {"bild-404", "EHttpFehler: \"Kartenbild von %: Antwort HTTP/1.1 404 Not Found\""},
        {"kein-gif", "EBildKorrupt: \"Das Kartenbild ist kein lesbares GIF-Bild (18 Bytes).\""},
        {"ohne-url", "Keine Karte: die Antwort des Kartendienstes nennt kein Bild"},
        {"leer", "Keine Karte: die Antwort des Kartendienstes nennt kein Bild"},
        {"tropfen", "EHttpFehler: \"Kartensuche bei %: der Server sendet zu langsam: die ganze "
                    "Anfrage dauerte länger als 3000 ms\""},
    };
    for (const auto& [verhalten, meldung] : faelle) {
        SCOPED_TRACE(verhalten);
        TTestVerzeichnis verzeichnis;
        TServerProzess server(verhalten, verzeichnis.Datei("anfragen.log"));
        EinstellungenSchreiben(verzeichnis, server.Host());
        const TErgebnis ergebnis = Pruefen("Hauptstr " + verzeichnis.Datei("karte.png"));
        EXPECT_EQ(ergebnis.Code, 1);
        std::string erwartet = meldung;
        if (const auto stelle = erwartet.find('%'); stelle != std::string::npos)
            erwartet.replace(stelle, 1, server.Host());
        EXPECT_NE(ergebnis.Ausgabe.find(erwartet), std::string::npos) << ergebnis.Ausgabe;
        EXPECT_EQ(access(verzeichnis.Datei("karte.png").c_str(), F_OK), -1);
    }
}

TEST(PruefenKarte, FalscherAufrufIstEinFehler)
{
    for (const char* argumente : {"", "nur-adresse", "a b --zoom", "a b --zoom drei", "a b c"}) {
        const TErgebnis ergebnis = Pruefen(argumente);
        EXPECT_EQ(ergebnis.Code, 2) << argumente;
        EXPECT_NE(ergebnis.Ausgabe.find("Aufruf: melvorad-pruefen karte"), std::string::npos);
    }
}

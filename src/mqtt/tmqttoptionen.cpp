#include "tmqttoptionen.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"

#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>

namespace {

constexpr const char* ThemaAnfang = "melvorad/";
constexpr const char* ClientAnfang = "melvorad-";

std::string OhneSchraegstrich(std::string Thema)
{
    while (!Thema.empty() && Thema.back() == '/')
        Thema.pop_back();
    return Thema;
}

std::string OderVorgabe(const std::string& Ansi, const std::string& Vorgabe)
{
    return Ansi.empty() ? Vorgabe : AnsiZuUtf8(Ansi);
}

constexpr const char* KennungsDatei = "Installationskennung.txt";

bool IstKennung(const std::string& Text)
{
    return Text.size() == 8 && Text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

std::string Hex8(std::uint32_t Wert)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(Wert));
    return text;
}

std::string KennungLesen(const std::filesystem::path& Datei)
{
    std::error_code fehler;
    const std::string inhalt = DateiLesen(Datei, fehler);
    return fehler ? std::string() : Trim(inhalt);
}

} // namespace

std::string InstallationsKennung(const std::filesystem::path& Verzeichnis)
{
    const std::filesystem::path datei = Verzeichnis / KennungsDatei;
    if (const std::string kennung = KennungLesen(datei); IstKennung(kennung))
        return kennung;
    // Made once: of two programs starting together, the second reads the first one's.
    std::error_code fehler;
    const std::string neu = Hex8(std::random_device()());
    if (TDeskriptor d = DateiOeffnen(datei, O_WRONLY | O_CREAT | O_EXCL, fehler, 0644); d)
        if (!d.SchreibenUndSchliessen(neu + "\r\n"))
            return neu;
    if (const std::string kennung = KennungLesen(datei); IstKennung(kennung))
        return kennung;
    std::uint32_t pruefsumme = 2166136261u; // FNV-1a of the directory's path
    const std::filesystem::path ganz = std::filesystem::absolute(Verzeichnis);
    for (const char c : ganz.native())
        pruefsumme = (pruefsumme ^ static_cast<unsigned char>(c)) * 16777619u;
    return Hex8(pruefsumme);
}

std::string TMqttOptionen::Adresse() const
{
    return std::string(TLS ? "ssl://" : "mqtt://") + Host + ":" + std::to_string(Port);
}

std::string TMqttOptionen::Name() const
{
    return Host + ":" + std::to_string(Port);
}

std::string StationsKennung(const std::string& Feuerwehr)
{
    QString kennung = AnsiZuQString(Trim(Feuerwehr)).toLower();
    for (const QChar zeichen : {QChar(' '), QChar('+'), QChar('#'), QChar('/')})
        kennung.replace(zeichen, QChar('-'));
    return kennung.isEmpty() ? std::string("wache") : kennung.toStdString();
}

std::string PasswortLesen(const std::filesystem::path& Pfad)
{
    struct stat info {};
    if (::stat(Pfad.c_str(), &info) != 0)
        throw EMqttFehler("MQTT bleibt aus: Passwortdatei " + PfadText(Pfad) +
                          " nicht lesbar: " + SystemGrund(errno));
    if (info.st_mode & (S_IRGRP | S_IROTH))
        throw EMqttFehler("MQTT bleibt aus: Passwortdatei " + PfadText(Pfad) +
                          u8" ist für Gruppe oder andere lesbar; bitte mit "
                          u8"\"chmod 600\" nur dem Benutzer des Programms erlauben"_ansi);
    std::error_code fehler;
    const std::string inhalt = DateiLesen(Pfad, fehler);
    if (fehler || inhalt.empty())
        throw EMqttFehler("MQTT bleibt aus: Passwortdatei " + PfadText(Pfad) +
                          " ist leer oder nicht lesbar");
    std::string zeile = inhalt.substr(0, inhalt.find('\n'));
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return zeile;
}

std::optional<TMqttOptionen> MqttOptionen(const TEinstellungen& Einstellungen)
{
    const TEinstellungen::TMqtt& mqtt = Einstellungen.Mqtt;
    if (Trim(mqtt.Host).empty())
        return std::nullopt;
    if (mqtt.Port < 1 || mqtt.Port > 65535)
        throw EMqttFehler("MQTT bleibt aus: Port " + std::to_string(mqtt.Port) +
                          " ist keine Portnummer (1 bis 65535)");
    TMqttOptionen o;
    o.Host = AnsiZuUtf8(Trim(mqtt.Host));
    o.Port = mqtt.Port;
    o.TLS = mqtt.TLS;
    o.CaDatei = mqtt.CaDatei;
    o.Benutzer = AnsiZuUtf8(mqtt.Benutzer);
    if (!mqtt.PasswortDatei.empty())
        o.Passwort = PasswortLesen(mqtt.PasswortDatei);
    const std::string kennung = StationsKennung(Einstellungen.Feuerwehr);
    o.Thema = OhneSchraegstrich(OderVorgabe(mqtt.Thema, ThemaAnfang + kennung));
    o.ClientId = ClientAnfang + kennung + "-" + InstallationsKennung(Einstellungen.Verzeichnis());
    o.Eingang = mqtt.Eingang;
    o.Weitergeben = mqtt.Weitergeben;
    o.EingangThema = OderVorgabe(mqtt.EingangThema, o.Telegramm());
    o.WeitergabeThema = OderVorgabe(mqtt.WeitergabeThema, o.Telegramm());
    return o;
}

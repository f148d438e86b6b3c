/*
 * Turns the MQTT settings into checked options, and judges whether an input set up that way may
 * run. MqttOptionen drives the first part: it reads the password file, derives the station's name
 * and adds the installation's id, and a setting that rules the client out leaves it as an
 * EMqttFehler. EingangAbgelehnt and EingangRisiko work on finished options and answer with a text
 * instead, empty meaning no objection. Names and topics become UTF-8 on the way in and go back to
 * Windows-1252 for these texts. The one thing kept between runs is the id file in the program
 * directory.
 */
#include "tmqttoptionen.h"

#include "common/datei.h"
#include "common/fehler.h"
#include "common/text.h"

#include <QString>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* ThemaAnfang = "melvorad/";
constexpr const char* ClientAnfang = "melvorad-";

// Einsatz(), Status() and the others append "/..." themselves, so "wache//" is cut to "wache"; a
// slash left over would put an empty level into each topic.
std::string OhneSchraegstrich(std::string Thema)
{
    while (!Thema.empty() && Thema.back() == '/')
        Thema.pop_back();
    return Thema;
}

// Only the setting is converted; the default must be UTF-8 already, as converting it again would
// garble its umlauts.
std::string OderVorgabe(const std::string& Ansi, const std::string& Vorgabe)
{
    return Ansi.empty() ? Vorgabe : AnsiZuUtf8(Ansi);
}

constexpr const char* KennungsDatei = "Installationskennung.txt";

bool IstKennung(const std::string& Text)
{
    return Text.size() == 8 && Text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Padded with zeros and in lower case so that the result passes IstKennung: 0x1f gives "0000001f".
// The ninth char holds the closing NUL.
std::string Hex8(std::uint32_t Wert)
{
    char text[9];
    std::snprintf(text, sizeof text, "%08x", unsigned(Wert));
    return text;
}

// A file that cannot be read gives an empty text, which IstKennung turns down by its length, so
// callers need no error check of their own.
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
    // O_EXCL lets just one program create the file and leaves an existing one untouched, even if
    // it holds no valid id; opening then fails and the file is read once more below.
    if (TDeskriptor d = DateiOeffnen(datei, O_WRONLY | O_CREAT | O_EXCL, fehler, 0644); d)
        if (!d.SchreibenUndSchliessen(neu + "\r\n"))
            return neu;
    if (const std::string kennung = KennungLesen(datei); IstKennung(kennung))
        return kennung;
    std::uint32_t pruefsumme = 2166136261u; // FNV-1a of the directory's path
    // Made absolute first, since a relative path such as "." would give the same id in every
    // directory.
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

// Lower case is made in QString, which knows umlauts where a bytewise conversion would not. "+"
// and "#" are wildcards in filters and "/" separates levels, so each becomes a "-": "Nord/Ost 1"
// gives "nord-ost-1".
std::string StationsKennung(const std::string& Feuerwehr)
{
    QString kennung = AnsiZuQString(Trim(Feuerwehr)).toLower();
    for (const QChar zeichen : {QChar(' '), QChar('+'), QChar('#'), QChar('/')})
        kennung.replace(zeichen, QChar('-'));
    return kennung.isEmpty() ? std::string("wache") : kennung.toStdString();
}

std::string EingangAbgelehnt(const TMqttOptionen& Optionen)
{
    if (!Optionen.Eingang)
        return {};
    // The input topic may be a filter: with the prefix "melvorad/wache", "melvorad/wache/#" covers
    // all four topics and is refused at the first, while the default ".../telegramm" covers none
    // of them.
    for (const std::string& eigenes :
         {Optionen.Einsatz(), Optionen.Letzter(), Optionen.Status(), Optionen.Leitungen()})
        if (ThemaPasst(Optionen.EingangThema, eigenes))
            return "MQTT-Eingang bleibt aus: EingangThema " + Utf8ZuAnsi(Optionen.EingangThema) +
                   " umfasst das eigene Thema " + Utf8ZuAnsi(eigenes) +
                   u8", die Wache würde ihre eigenen Nachrichten als Telegramme auswerten; bitte "
                   u8"ein Thema wählen, auf dem nur Telegramme kommen, z. B. "_ansi +
                   Utf8ZuAnsi(Optionen.Telegramm());
    return {};
}

// Judges the text alone and resolves no names: a host name other than "localhost" counts as
// elsewhere, even if it leads to this machine.
bool LoopbackBroker(const std::string& Host)
{
    std::string name = Host;
    // inet_pton knows no brackets, so "[::1]" is reduced to "::1".
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (QString::fromStdString(name).compare("localhost", Qt::CaseInsensitive) == 0)
        return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, name.c_str(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    return ::inet_pton(AF_INET6, name.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

std::string EingangRisiko(const TMqttOptionen& Optionen)
{
    if (!Optionen.Eingang || LoopbackBroker(Optionen.Host))
        return {};
    std::string fehlt;
    if (Optionen.Benutzer.empty())
        fehlt = "ohne Benutzer";
    if (!Optionen.TLS)
        fehlt += std::string(fehlt.empty() ? "" : " und ") + "ohne TLS";
    if (fehlt.empty())
        return {};
    return "Risiko: MQTT-Eingang am Broker " + Utf8ZuAnsi(Optionen.Name()) + " " + fehlt +
           u8": jeder im Netz kann Alarme auslösen; bitte Benutzer mit Passwort, TLS und eine "
           u8"ACL am Broker einrichten (Handbuch: Alarme über MQTT, Sicherheit)"_ansi;
}

namespace {

EMqttFehler PasswortFehler(const std::filesystem::path& Pfad, const std::string& Grund)
{
    return EMqttFehler("MQTT bleibt aus: Passwortdatei " + PfadText(Pfad) + " " + Grund);
}

} // namespace

// Only the program's user may read it, nobody may replace it: no bits for group or others
// (one who may write could put in a password of his own choosing, and learn where the station
// logs in), owned by the program's user, in a directory that group and others cannot write.
std::string PasswortLesen(const std::filesystem::path& Pfad)
{
    struct stat info {};
    if (::stat(Pfad.c_str(), &info) != 0)
        throw PasswortFehler(Pfad, "nicht lesbar: " + SystemGrund(errno));
    // Any bit for group or others is enough: 0640 is refused, 0600 and 0400 pass.
    if (info.st_mode & (S_IRWXG | S_IRWXO))
        throw PasswortFehler(Pfad,
                             u8"ist für Gruppe oder andere lesbar oder schreibbar; bitte "
                             u8"mit \"chmod 600\" nur dem Benutzer des Programms erlauben"_ansi);
    if (info.st_uid != ::geteuid())
        throw PasswortFehler(Pfad, u8"gehört nicht dem Benutzer des Programms; bitte mit "
                                   u8"\"chown\" übergeben"_ansi);
    // A bare file name has an empty parent path; made absolute, it gives the directory that is
    // really meant.
    const std::filesystem::path ordner =
        std::filesystem::absolute(Pfad).lexically_normal().parent_path();
    struct stat ordnerInfo {};
    if (::stat(ordner.c_str(), &ordnerInfo) == 0 && (ordnerInfo.st_mode & (S_IWGRP | S_IWOTH)))
        throw PasswortFehler(Pfad, u8"liegt in einem Verzeichnis, in das Gruppe oder andere "
                                   u8"schreiben dürfen ("_ansi +
                                       PfadText(ordner) +
                                       u8"); bitte in ein eigenes Verzeichnis legen"_ansi);
    std::error_code fehler;
    const std::string inhalt = DateiLesen(Pfad, fehler);
    if (fehler || inhalt.empty())
        throw PasswortFehler(Pfad, "ist leer oder nicht lesbar");
    // Only the line end is cut off, LF or CR LF; blanks stay, as they may belong to the password.
    std::string zeile = inhalt.substr(0, inhalt.find('\n'));
    if (!zeile.empty() && zeile.back() == '\r')
        zeile.pop_back();
    return zeile;
}

std::optional<TMqttOptionen> MqttOptionen(const TEinstellungen& Einstellungen)
{
    const TEinstellungen::TMqtt& mqtt = Einstellungen.Mqtt;
    // Checked before the port, so that a client switched off by an empty host never fails over its
    // other settings.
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
    // Must be set before EingangThema and WeitergabeThema, whose default Telegramm() is built from
    // it.
    o.Thema = OhneSchraegstrich(OderVorgabe(mqtt.Thema, ThemaAnfang + kennung));
    o.ClientId = ClientAnfang + kennung + "-" + InstallationsKennung(Einstellungen.Verzeichnis());
    o.Eingang = mqtt.Eingang;
    o.Weitergeben = mqtt.Weitergeben;
    o.EingangThema = OderVorgabe(mqtt.EingangThema, o.Telegramm());
    o.WeitergabeThema = OderVorgabe(mqtt.WeitergabeThema, o.Telegramm());
    return o;
}

// Compares level by level; f and t are where the current levels start. After the last level they
// stand one past the end, so t > size means the topic is used up, whereas t == size is still an
// empty last level, as in "a/". "a/+" on "a/b/c" ends with t = 4 of 5: no match.
bool ThemaPasst(const std::string& Filter, const std::string& Thema)
{
    std::size_t f = 0;
    std::size_t t = 0;
    while (f < Filter.size()) {
        const std::size_t fEnde = std::min(Filter.find('/', f), Filter.size());
        const std::string_view ebene(Filter.data() + f, fEnde - f);
        // Tested before the end of the topic, because "a/#" also matches "a" itself.
        if (ebene == "#")
            return true;
        if (t > Thema.size())
            return false;
        const std::size_t tEnde = std::min(Thema.find('/', t), Thema.size());
        if (ebene != "+" && ebene != std::string_view(Thema.data() + t, tEnde - t))
            return false;
        f = fEnde + 1;
        t = tEnde + 1;
    }
    return t > Thema.size();
}

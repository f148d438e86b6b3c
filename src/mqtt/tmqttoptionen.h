#pragma once
// What the program needs to reach the message broker, made from section "MQTT" of the
// settings: the broker's address, the login with the password read from its own file, the
// topics (UTF-8) and the client id, both derived from the station's name when not given.

#include "common/fehler.h"
#include "settings/teinstellungen.h"

#include <filesystem>
#include <optional>
#include <string>

// The broker cannot be used as set up (a password file readable by others, a bad port) or
// cannot be reached; the message is German and never holds the password.
MELVORAD_EXCEPTION(EMqttFehler, Exception);

struct TMqttOptionen {
    std::string Host; // UTF-8
    int Port = 1883;
    bool TLS = false;
    std::string CaDatei;  // a path, empty for the system's CAs
    std::string Benutzer; // UTF-8, empty for none
    std::string Passwort;
    std::string Thema;    // the prefix, UTF-8, without a closing "/"
    std::string ClientId; // the station's name and the installation's id, stable
    bool Eingang = false;
    bool Weitergeben = false;
    std::string EingangThema;
    std::string WeitergabeThema;

    std::string Einsatz() const { return Thema + "/einsatz"; }
    std::string Letzter() const { return Thema + "/einsatz/letzter"; }
    std::string Status() const { return Thema + "/status"; }
    std::string Leitungen() const { return Thema + "/leitungen"; }
    std::string Telegramm() const { return Thema + "/telegramm"; }
    // "mqtt://host:port" or "ssl://host:port".
    std::string Adresse() const;
    // "host:port" for reports.
    std::string Name() const;

    bool operator==(const TMqttOptionen&) const = default;
};

// The options from the settings; none when Host is empty (off). Raises EMqttFehler when the
// settings keep the client off: a port out of range, a password file that cannot be read or
// that group or others may read.
std::optional<TMqttOptionen> MqttOptionen(const TEinstellungen& Einstellungen);

// "nordstadt-süd" for the brigade "Nordstadt Süd" (Windows-1252 in, UTF-8 out): lower case,
// blanks (and the characters a topic level cannot hold) as "-"; "wache" when that is empty.
std::string StationsKennung(const std::string& Feuerwehr);

// Why the input cannot be switched on as set up, German, Windows-1252; empty when it can: an
// input topic that covers one of the station's own topics would evaluate the station's status,
// lines and alarms as telegrams, and then the reports of those, without end.
std::string EingangAbgelehnt(const TMqttOptionen& Optionen);

// The risk of an input that anyone on the network may write to (a broker elsewhere without a
// login or without TLS), German, Windows-1252; empty when there is none.
std::string EingangRisiko(const TMqttOptionen& Optionen);

// Whether a host name or address is this machine's loopback ("localhost", 127.x.y.z, ::1).
bool LoopbackBroker(const std::string& Host);

// The id of this installation, from the file "Installationskennung.txt" in the program
// directory, made there (eight hex digits) when it is missing, so that a program in another
// directory with the same settings never takes the station's broker session. A directory
// that cannot hold the file gives an id from its path, as stable.
std::string InstallationsKennung(const std::filesystem::path& Verzeichnis);

// The first line of the password file; EMqttFehler when it is readable by group or others,
// or cannot be read.
std::string PasswortLesen(const std::filesystem::path& Pfad);

// Whether a topic matches a subscription filter with "+" and "#".
bool ThemaPasst(const std::string& Filter, const std::string& Thema);

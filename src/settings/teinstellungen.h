#pragma once
// Every setting of the program: the fixed file names beside the program, the line settings
// of the two serial links, the brigade's name, the printer list, the special-rights texts,
// the page resolution and the map options. Read once from "Einstellungen.ini" when created;
// written back only by the settings dialog. Other parts read the fields directly.

#include "common/programmverzeichnis.h"
#include "tdruckereintrag.h"

#include <array>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

enum TParity : std::uint8_t { pNone, pOdd, pEven, pMark, pSpace };
enum TSWFlowOptions : std::uint8_t { swfNone, swfReceive, swfTransmit, swfBoth };

// The four hardware flow options as the bit mask the settings file stores.
enum THWFlowOption : std::uint8_t {
    hwfUseDTR = 1,
    hwfUseRTS = 2,
    hwfRequireDSR = 4,
    hwfRequireCTS = 8
};
struct THWFlowOptions {
    std::uint8_t Maske = 0;
    bool Hat(THWFlowOption Option) const { return (Maske & Option) != 0; }
    void Setze(THWFlowOption Option) { Maske |= Option; }
    bool operator==(const THWFlowOptions&) const = default;
};

// What a serial port takes when it opens: the line settings and the device, copied whole.
struct TLeitungsEinstellung {
    std::int32_t Baud = 9600;
    std::uint16_t DataBits = 8;
    TParity Parity = pNone;
    std::uint16_t StopBits = 1;
    THWFlowOptions HWFlowOptions;
    TSWFlowOptions SWFlowOptions = swfNone;
    std::uint16_t ComNumber = 1;
    // A device path that replaces the COM number (a USB adapter, a pty); read from the file,
    // never written back.
    std::string Geraet;

    // A value the port keeps in 16 bits (the keys of WortSchluessel) from an integer of the
    // file or the dialog; ERangeError outside 0 to 65535 (IstWort false).
    static std::uint16_t Wort(std::int32_t Wert);
    static bool IstWort(std::int32_t Wert) { return Wert >= 0 && Wert <= 0xFFFF; }
    static constexpr const char* WortSchluessel[] = {"DataBits", "StopBits", "HWFlowOptions",
                                                     "ComNumber"};
    // Geraet, or COM n as "/dev/ttyS" and n - 1; empty for COM0.
    std::string Geraetepfad() const;
    bool operator==(const TLeitungsEinstellung&) const = default;
};

// The settings of one serial link as the file keeps them, copied by value: the line's, and a
// second baud value that is loaded and saved but applied to no port.
struct TComEinstellung : TLeitungsEinstellung {
    std::int32_t AbfrageBaud = 38400;

    bool operator==(const TComEinstellung&) const = default;
};

// The printed special-rights line, indexed by the dispatch's special-rights flag.
using TSrText = std::array<std::string, 2>;

class TEinstellungen {
public:
    // Defaults for the given program directory, then the file read over them. A value out
    // of range in the file raises ERangeError after the keys before it were taken over.
    explicit TEinstellungen(const std::filesystem::path& Verzeichnis = ProgrammVerzeichnis());
    // The same, but an error of loading is handed back instead of raised, so the program can
    // start with what was read before it.
    TEinstellungen(const std::filesystem::path& Verzeichnis, std::exception_ptr& Ladefehler);

    // Why the file was not read to its end, as the report reads it; empty once it was. Such a
    // store never writes the file back: saving would put defaults in place of every key
    // behind the error and erase the printer list.
    const std::string& Ladefehler() const { return m_ladefehler; }
    // What the start reports of reading the file: each character of a UTF-8 file that
    // Windows-1252 lacks, with its line and column ("Einstellungen.ini, Zeile 3: ...").
    std::vector<std::string> Lesehinweise;

    bool Gesperrt = true;
    std::string Trenner = ";";
    std::filesystem::path DebugLogDatei;
    std::filesystem::path StichwortInfoDatei;
    std::filesystem::path DebugLogTmpDatei;
    std::filesystem::path OrtInfoDatei;
    std::filesystem::path FehlerLogDatei;
    TComEinstellung Ausgang;
    TComEinstellung Eingang;
    std::string Feuerwehr;
    // The printer list, each entry as it stands in the file; read through TDruckerEintrag.
    std::vector<std::string> Drucker;
    // For each entry of Drucker the name of the queue the settings dialog chose for it
    // (section "DruckerNamen", same keys), so that printing finds the queue when its index
    // moved; empty for an entry without one. Shorter than Drucker when entries have none.
    std::vector<std::string> DruckerNamen;
    std::filesystem::path IniDatei;
    // The directory IniDatei stands in, with its trailing "/" (empty for a bare name).
    std::filesystem::path Verzeichnis() const;
    TSrText SrText = {"OHNE Sonderrechte / normal Fahrt",
                      "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---"};
    std::int32_t BildDPI = 92;
    // Read and written back as it was, used by nothing: the key belongs to the settings
    // file's layout, and a save must not drop a key the station's file holds.
    std::int32_t ReadTimeout = -1;
    std::int32_t ConnectTimeout = 0;
    bool GoogleMap = true;
    std::int32_t NichtWendborgZoom = 3;
    // Host names of the map service, each with an optional ":port"; read, never written.
    std::string KarteSuchHost = "maps.google.com";
    std::string KarteBildHost = "mt.google.com";
    // The map service, keys of section QMX, read, never written: "google" (the old service
    // above) or "osm"; for osm the search service, the tile template, the station's contact
    // the public services ask for, and the cache's bound in MB (0: no cache).
    std::string Kartendienst = "google";
    std::string OsmSuche = "https://nominatim.openstreetmap.org/search";
    std::string OsmKacheln = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    std::string OsmKontakt;
    std::int32_t KartenspeicherMB = 500;
    std::filesystem::path KartenspeicherDatei; // program directory / "Kartenspeicher.mbtiles"
    // The addresses and water points imported from an OpenStreetMap extract, asked before the
    // search service; program directory / "Ortsdaten.sqlite". With key "Hydranten" of section
    // QMX (read, never written) the osm map shows the water points.
    std::filesystem::path OrtsdatenDatei;
    bool Hydranten = false;
    // An Overpass-compatible server (its interpreter URL) asked for the water points of a map
    // the imported data do not cover; key "OverpassServer" of section QMX, read, never
    // written; empty: never asked.
    std::string OverpassServer;
    // Whether each alarm wakes the screen and brings the window to the front; key
    // "BildschirmWecken" of section QMX, read, never written.
    bool BildschirmWecken = true;
    // Whether every evaluated page is kept in ArchivVerzeichnis; key "Archiv" of section
    // QMX, read, never written.
    bool Archiv = true;
    // How the window opens, key "Fenster" of section QMX, read, never written: "maximiert" or
    // "vollbild" (any letter case), with the page fitted to it anew at each size; anything else
    // keeps the normal size.
    enum class TFensterArt { Normal, Maximiert, Vollbild };
    TFensterArt Fenster = TFensterArt::Normal;
    std::filesystem::path ArchivVerzeichnis; // program directory / "Archiv/"
    // Bounds on disk, keys of section QMX, read, never written. "DebugLog.txt" and
    // "FehlerLog.txt" are moved aside once they reach DebugLogMB and FehlerLogMB (0 or less:
    // no bound), with DebugLogDateien and FehlerLogDateien old files kept ("DebugLog.1.txt" the
    // newest). The archive keeps the alarms of the last ArchivTage days and at most ArchivMB
    // in all, the oldest going first (0 or less: everything). The start-up check warns when
    // the program directory's disk has less than MindestFreiMB free (0 or less: no warning).
    std::int32_t DebugLogMB = 10;
    std::int32_t DebugLogDateien = 5;
    std::int32_t FehlerLogMB = 10;
    std::int32_t FehlerLogDateien = 5;
    std::int32_t ArchivTage = 0;
    std::int32_t ArchivMB = 0;
    std::int32_t MindestFreiMB = 1024;
    // The accepted alarms with their progress, for the next start after a crash.
    std::filesystem::path JournalDatei; // program directory / "Alarmjournal.dat"
    // Milliseconds without a byte after which a telegram still waiting for its NUL is ended
    // as cut off; 0 switches that off. Key "TelegrammPause" of section Eingang, read, never
    // written; a negative value keeps the default.
    std::int32_t TelegrammPause = 1000;
    // Seconds within which a command the output line could not take is still sent once the
    // line is back; 0 sends none late. Key "Nachsendefrist" of section Ausgang, read, never
    // written; a negative value or one that is no number keeps the default.
    static constexpr std::int32_t VorgabeNachsendefrist = 60;
    std::int32_t Nachsendefrist = VorgabeNachsendefrist;
    // How long a printer may take to accept a page (and the printing system to list its
    // printers) before the evaluation goes on without it and prints that page later, in ms.
    // Key "DruckZeitgrenze" of section QMX, read, never written; a value below 1 keeps it.
    std::int32_t DruckZeitgrenze = 10000;
    // How old, in minutes, an alarm left unprinted by a crash or a stop may be for the next
    // start to print it. Key "JournalMinuten" of section QMX, read, never written; a negative
    // value keeps it, 0 prints none.
    std::int32_t JournalMinuten = 10;
    // The station's own names, keys of section QMX, read, never written; an empty value keeps
    // the default. EigeneEinheit: the unit of the telegram whose dispatches get the alarm page
    // and the keyword's command; Heimatort: the town whose maps keep the close zoom;
    // Rueckspracheruf: whom the call-back page for another unit asks to call.
    static constexpr const char* VorgabeEigeneEinheit = "Wache / Toralarm";
    static constexpr const char* VorgabeHeimatort = "Wendborg";
    static constexpr const char* VorgabeRueckspracheruf = "Florian Kaltenau 40";
    std::string EigeneEinheit = VorgabeEigeneEinheit;
    std::string Heimatort = VorgabeHeimatort;
    std::string Rueckspracheruf = VorgabeRueckspracheruf;

    // The browser monitor (section "Monitor"), read, never written: Port 0 keeps it off;
    // Zugang is the access token, Anzeigedauer the minutes an alarm stays on the monitor.
    struct TMonitor {
        std::int32_t Port = 0;
        std::string Adresse = "127.0.0.1";
        std::string Zugang;
        std::int32_t Anzeigedauer = 30;
    } Monitor;

    // The message broker (section "MQTT"), read, never written: an empty Host keeps it off.
    // The password stands in the file PasswortDatei, never here; empty topics take their
    // defaults from the station's name (see mqtt/tmqttoptionen.h).
    struct TMqtt {
        std::string Host;
        std::int32_t Port = 1883;
        bool TLS = false;
        std::string CaDatei; // a private CA for TLS; empty for the system's CAs
        std::string Benutzer;
        std::string PasswortDatei;
        std::string Thema;        // topic prefix
        bool Eingang = false;     // telegrams received from EingangThema
        bool Weitergeben = false; // telegrams of the line published to WeitergabeThema
        std::string EingangThema;
        std::string WeitergabeThema;
    } Mqtt;

    // Reads the file over the current values; a missing file changes nothing.
    void Laden();
    // Writes every stored field, key by key; the first key that cannot be written raises
    // EIniFileException, the keys before it stay written. A store not read completely raises
    // EIniFileException before it touches the file.
    void Speichern();

private:
    void Vorgaben(const std::filesystem::path& Verzeichnis);

    std::string m_ladefehler;
};

// Whether the first command-line argument is "/setup" in any letter case, which unlocks the
// settings dialog (Gesperrt false). Later arguments do not count.
bool SetupSchalter(int Anzahl, const char* const* Argumente);

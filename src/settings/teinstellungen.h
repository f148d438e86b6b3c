#pragma once
// Every setting of the program: the fixed file names beside the program, the line settings
// of the two serial links, the brigade's name, the printer list, the special-rights texts,
// the page resolution and the map options. Read once from "Einstellungen.ini" when created;
// written back only by the settings dialog. Other parts read the fields directly.

#include "common/programmverzeichnis.h"

#include <array>
#include <cstdint>
#include <exception>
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

// The line settings of one serial link, copied by value.
struct TComEinstellung {
    std::int32_t Baud = 9600;
    std::int32_t AbfrageBaud = 38400;
    std::uint16_t DataBits = 8;
    TParity Parity = pNone;
    std::uint16_t StopBits = 1;
    THWFlowOptions HWFlowOptions;
    TSWFlowOptions SWFlowOptions = swfNone;
    std::uint16_t ComNumber = 1;
    // A device path that replaces the COM number (a USB adapter, a pty); read from the file,
    // never written back.
    std::string Geraet;

    bool operator==(const TComEinstellung&) const = default;
};

// The printed special-rights line, indexed by the dispatch's special-rights flag.
using TSrText = std::array<std::string, 2>;

class TEinstellungen {
public:
    // Defaults for the given program directory, then the file read over them. A value out
    // of range in the file raises ERangeError after the keys before it were taken over.
    explicit TEinstellungen(const std::string& Verzeichnis = ProgrammVerzeichnis());
    // The same, but an error of loading is handed back instead of raised, so the program can
    // start with what was read before it.
    TEinstellungen(const std::string& Verzeichnis, std::exception_ptr& Ladefehler);

    bool Gesperrt = true;
    std::string Trenner = ";";
    std::string DebugLogDatei;
    std::string StichwortInfoDatei;
    std::string DebugLogTmpDatei;
    std::string OrtInfoDatei;
    std::string FehlerLogDatei;
    TComEinstellung Ausgang;
    TComEinstellung Eingang;
    std::string Feuerwehr;
    std::vector<std::string> Drucker;
    std::string IniDatei;
    TSrText SrText = {"OHNE Sonderrechte / normal Fahrt",
                      "--- ACHTUNG SONDERRECHTE ZUGELASSEN ---"};
    std::int32_t BildDPI = 92;
    std::int32_t ReadTimeout = -1;
    std::int32_t ConnectTimeout = 0;
    bool GoogleMap = true;
    std::int32_t NichtWendborgZoom = 3;
    // Host names of the map service, each with an optional ":port"; read, never written.
    std::string KarteSuchHost = "maps.google.com";
    std::string KarteBildHost = "mt.google.com";
    // Whether each alarm wakes the screen and brings the window to the front; key
    // "BildschirmWecken" of section QMX, read, never written.
    bool BildschirmWecken = true;
    // Whether every evaluated page is kept in ArchivVerzeichnis; key "Archiv" of section
    // QMX, read, never written.
    bool Archiv = true;
    std::string ArchivVerzeichnis; // program directory + "Archiv/"

    // The browser monitor (section "Monitor"), read, never written: Port 0 keeps it off;
    // Zugang is the access token, Anzeigedauer the minutes an alarm stays on the monitor.
    struct TMonitor {
        std::int32_t Port = 0;
        std::string Adresse = "127.0.0.1";
        std::string Zugang;
        std::int32_t Anzeigedauer = 30;
    } Monitor;

    // Reads the file over the current values; a missing file changes nothing.
    void Laden();
    // Writes every stored field, key by key; the first key that cannot be written raises
    // EIniFileException, the keys before it stay written.
    void Speichern();

private:
    void Vorgaben(const std::string& Verzeichnis);
};

// Whether the first command-line argument is "/setup" in any letter case, which unlocks the
// settings dialog (Gesperrt false). Later arguments do not count.
bool SetupSchalter(int Anzahl, const char* const* Argumente);

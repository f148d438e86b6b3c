#pragma once
// The serial devices of this PC as the set-up assistant offers them: the stable names under
// /dev/serial/by-id with the maker and product they spell, then every ttyUSB, ttyACM and ttyS
// that is there, each with whether this user may open it and, if not, how to fix that.

#include <filesystem>
#include <string>
#include <vector>

struct TGeraet {
    std::string Pfad;    // as it is opened, UTF-8
    std::string Name;    // maker and product, or the kind of port (UTF-8)
    bool Zugriff = true; // this user may read and write it
    std::string Hinweis; // why not and the fix, UTF-8; empty when it may
};

// Basis: the root under which "dev" and "sys" are looked at, "/" on a station.
std::vector<TGeraet> SerielleGeraete(const std::filesystem::path& Basis = "/");

// "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0" -> "FTDI FT232R USB UART (A10K1234)".
std::string NameAusKennung(const std::string& Kennung);

// The notice for a device the user cannot open: the group it belongs to and the command.
std::string ZugriffsHinweis(const std::string& Pfad);

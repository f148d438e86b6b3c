#pragma once
// What the set-up assistant writes into "Einstellungen.ini": the values of the keys it manages
// and, when chosen, the printer list. Applied to the file through TProfilDatei, so every key and
// comment it does not manage keeps its bytes, the file keeps its encoding (Windows-1252 for a
// new one), and a value equal to the file's is not written at all: a second run over a file
// changes only what was changed.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

class TProfilDatei;

struct TEinrichtung {
    struct TWert {
        std::string Abschnitt;
        std::string Schluessel;
        std::string Wert; // Windows-1252
    };
    struct TDrucker {
        int Index = 0; // the queue's position among the installed printers
        int Kopien = 1;
        std::string Name; // the queue's name, Windows-1252
    };
    std::vector<TWert> Werte;
    // None: the printer sections stay as they are.
    std::optional<std::vector<TDrucker>> Drucker;

    void Setze(std::string Abschnitt, std::string Schluessel, std::string Wert);
};

// Writes every value that differs from the file's; [Drucker] and [DruckerNamen] are written
// afresh only when the list differs from the one in the file. Raises as TProfilDatei does.
void Anwenden(TProfilDatei& Ini, const TEinrichtung& Einrichtung);

// The file as it is and as it would be after Anwenden, line by line (Windows-1252 inside), with
// the lines of the new one that are new or changed marked. The file itself is not touched.
struct TVorschau {
    std::vector<std::string> Alt;
    std::vector<std::string> Neu;
    std::vector<bool> Geaendert; // for each line of Neu
    std::string Kodierung;       // the encoding's name, as the file is written
    bool Neuanlage = false;      // no file yet
};
TVorschau Vorschau(const std::filesystem::path& IniDatei, const TEinrichtung& Einrichtung);

// For each line of Neu whether it is not part of a longest run of lines common to both.
std::vector<bool> GeaenderteZeilen(const std::vector<std::string>& Alt,
                                   const std::vector<std::string>& Neu);

// Writes the password into a file of its own that only the owner may read (mode 0600, also when
// it existed with a wider one). Raises EFCreateError when that fails.
void PasswortDateiSchreiben(const std::filesystem::path& Pfad, const std::string& Passwort);

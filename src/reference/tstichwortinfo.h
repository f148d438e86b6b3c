#pragma once
// The keyword table: what the station has written down for each dispatch keyword of the
// control centre (message, turn-out order, output code), read once from
// "StichwortInfo.txt".

#include <memory>
#include <string>
#include <vector>

class TEinstellungen;
class TMelder;

// One row of the keyword table.
struct TStichwortElement {
    std::string Stichwort;
    std::string AusgangCode;
    std::string Ausrueckeordnung;
    std::string Meldung;
};

// Rows in file order, one per line of the file (an empty line included), never changed after
// reading. Lookups compare the rows in file order; the first hit wins.
class TStichwortInfo {
public:
    // Reads the settings' StichwortInfoDatei, columns split at the settings' Trenner.
    // A missing or unreadable file raises EInOutError. Output codes that hold a control
    // character (a CR left by a conversion, a tab), which the output device would receive,
    // are reported once through Melder when one is given.
    explicit TStichwortInfo(const TEinstellungen& Einstellungen, TMelder* Melder = nullptr);
    virtual ~TStichwortInfo() = default;
    TStichwortInfo(const TStichwortInfo&) = delete;
    TStichwortInfo& operator=(const TStichwortInfo&) = delete;

    std::vector<std::unique_ptr<TStichwortElement>> Elemente;
    // Given to the constructor; not owned and not used after reading.
    const TEinstellungen* Einstellungen = nullptr;

    int Anzahl() const { return int(Elemente.size()); }
    // The row at a zero-based index; EListError outside the list.
    const TStichwortElement& Element(int Index) const;
    // The first row whose keyword equals the text, letters A-Z without regard to case,
    // every other byte exact; none when no row matches.
    const TStichwortElement* Finde(const std::string& Stichwort) const;
    // The text split at "#", the pieces tried with Finde from left to right.
    const TStichwortElement* FindeErstes(const std::string& Text) const;
    // Every keyword in file order, each followed by CR LF.
    std::string StichwortListe() const;
};

// The one report on the output codes that hold a control character, naming the first such
// row and how many there are; empty when every code is clean.
std::string SteuerzeichenImCode(const TStichwortInfo& Tabelle);

#pragma once
// The place table: hints, approach and hydrants for the streets of the station's towns,
// read once from "OrtInfo.txt", with spelling-tolerant names and house-number ranges.

#include <memory>
#include <string>
#include <vector>

class TEinstellungen;
class TMelder;

// The three texts of a place lookup; empty when nothing matches.
struct TOrtErgebnis {
    std::string Hinweise;
    std::string Anfahrt;
    std::string Hydranten;

    bool operator==(const TOrtErgebnis&) const = default;
};

// The town numbers of one row, in order of appearance (duplicates possible).
using TOrte = std::vector<int>;

// A dispatch's street text split as the street test splits it: the name before the first
// digit, trimmed, with its converted spelling, and the house-number text from that digit on.
struct TStrassenText {
    std::string Name;
    std::string Schreibweise;
    std::string Nummer;
};
TStrassenText StrasseZerlegen(const std::string& StrasseText);

// One street row: a street, optionally limited to house numbers and ranges, and its texts,
// valid for the towns that were current when the row was read.
class TOrtElement {
public:
    std::string Hydranten;
    std::string Strasse;
    std::string Anfahrt;
    std::string Hinweise;
    TOrte Orte;
    // Items split at ","; each a house number (matched byte for byte) or a range "L-U".
    std::string Hausnummern;

    bool HatOrt(int Ort) const;
    // Whether a dispatch's street text (name and house number) falls under this row.
    bool PasstStrasse(const std::string& StrasseText) const;
    // The same for a text split once for many rows, against this row's converted Strasse.
    bool PasstStrasse(const TStrassenText& Text, const std::string& StrassenSchreibweise) const;
};

// Town lines "[Name, Name]" add towns to the set of current towns, which only ever grows;
// every other line is a street row for the towns current at that point.
class TOrtInfo {
public:
    // Reads the settings' OrtInfoDatei, columns split at the settings' Trenner.
    // A missing or unreadable file raises EInOutError. Characters of a UTF-8 file that
    // Windows-1252 lacks are reported to Melder, when given.
    explicit TOrtInfo(const TEinstellungen& Einstellungen, TMelder* Melder = nullptr);
    virtual ~TOrtInfo() = default;
    TOrtInfo(const TOrtInfo&) = delete;
    TOrtInfo& operator=(const TOrtInfo&) = delete;

    // Index = town number; the spelling of a town's first appearance.
    std::vector<std::string> OrtNamen;
    std::vector<std::unique_ptr<TOrtElement>> Elemente;
    // Given to the constructor; not owned and used only while reading.
    const TEinstellungen* Einstellungen = nullptr;

    int Anzahl() const { return int(Elemente.size()); }
    // The row at a zero-based index in file order; EListError outside the list.
    const TOrtElement& Element(int Index) const;
    // The texts of all rows that match town and street, in file order, joined by CR LF.
    TOrtErgebnis Finde(const std::string& Ort, const std::string& Strasse) const;
    // The town number of the first town the spelling-tolerant comparison finds equal; -1.
    int OrtNummer(const std::string& Ort) const;

private:
    void OrtZeileLesen(const std::string& Zeile, TOrte& AktuelleOrte);

    // Each row's Strasse converted once when read, so that a lookup converts only its own
    // street text.
    std::vector<std::string> m_strassenSchreibweisen;
};

// A letter of Windows-1252 in lower case: A-Z, À-Þ except ×, and Š, Œ, Ž, Ÿ; every other
// byte as it is.
char KleinBuchstabe(char C);

// Spelling-tolerant equality of two names: the letter case of every letter, "ae"/"ä",
// "oe"/"ö", "ue"/"ü", "ss"/"ß", "ck"/"kk", "ie"/"i" and hyphens do not count. Case is folded
// first, so capitals as control centres send them ("BRÜCKENSTRASSE") meet the same rules.
bool GleicheSchreibweise(const std::string& A, const std::string& B);
// The converted form that GleicheSchreibweise compares.
std::string Schreibweise(const std::string& Name);

// A house-number text as number and upper-case letter ('\0' without one); blanks are
// ignored, and a text that is no whole number gives 0.
void ZerlegeHausnummer(const std::string& Text, int& Nummer, char& Buchstabe);

// Whether a raw line of the file is a town line: "[" first and "]" last, nothing around.
bool IstOrtZeile(const std::string& Zeile);
// The names of a town line, each trimmed; an empty name counts.
std::vector<std::string> OrtZeilenNamen(const std::string& Zeile);
// Town names are one town when equal without regard to the letter case of any letter.
bool GleicherOrtName(const std::string& A, const std::string& B);

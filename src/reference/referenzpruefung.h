#pragma once
// The administrator's check of the two reference files: every line that the program reads
// differently from what its writer probably meant, with one German sentence on what the
// program will make of it. The files are read exactly as the tables read them.

#include <filesystem>
#include <string>
#include <vector>

class TEinstellungen;

struct TBefund {
    std::string Datei; // the file's name without its directory, as messages show it
    int Zeile = 0;     // 1-based; 0 for the file as a whole
    std::string Text;  // Windows-1252
};

std::vector<TBefund> StichwortDateiPruefen(const TEinstellungen& Einstellungen);
std::vector<TBefund> OrtDateiPruefen(const TEinstellungen& Einstellungen);

// "Datei, Zeile n: Text", or "Datei: Text" for the whole file.
std::string BefundText(const TBefund& Befund);

// Shared by both checks.
namespace pruefung {

std::string Zitat(const std::string& Text);
// The file's name without its directory, as messages show it.
std::string DateiName(const std::filesystem::path& Pfad);
// The fields of one row as the tables take them, and what lies behind the last one read.
struct TSpalten {
    std::vector<std::string> Felder; // as many as the line holds, at most Anzahl
    std::string Rest;                // after the Anzahl-th separator
};
TSpalten SpaltenLesen(const std::string& Zeile, const std::string& Trenner, int Anzahl);
// "B, C und D" of the names from index Ab on.
std::string Aufzaehlung(const std::vector<std::string>& Namen, std::size_t Ab);

// The bytes 0 to 31 and 127: in a table they reach the page, the comparison or the output
// device as they stand.
bool IstSteuerzeichen(char Zeichen);
// "CR (hex 0D)", "Tabulator (hex 09)", "hex 1B".
std::string SteuerzeichenName(char Zeichen);
// The text with each control character written as "<CR>", "<TAB>", "<1B>".
std::string Sichtbar(const std::string& Text);

// The columns of a table's rows: their names, and their count as the findings write it.
struct TSpaltenArt {
    std::vector<std::string> Namen;
    std::string Anzahl;  // "vier", Windows-1252
    std::string Letzter; // "vierten", Windows-1252
};

// The walk over a file's lines that both checks share: each finding names the file and the
// line it was found on.
class TZeilenPruefung {
public:
    TZeilenPruefung(std::string Trenner, std::filesystem::path Pfad, TSpaltenArt Spalten);
    virtual ~TZeilenPruefung() = default;

    // Reads the file as the table reads it and checks every line. A file that cannot be read
    // is one finding, ending in OhneTabelle ("keine Orts-Tabelle").
    std::vector<TBefund> Pruefen(const std::string& OhneTabelle);

protected:
    virtual void ZeilePruefen(const std::string& Zeile) = 0;
    // What a control character in that column (0-based) of a row does.
    virtual std::string SteuerzeichenFolge(std::size_t Spalte, const std::string& Wert) const = 0;
    void Melden(const std::string& Text);
    // The fields of a row as the table takes them.
    TSpalten SpaltenLesen(const std::string& Zeile) const;
    // A row with fewer columns than the table (the last field fills the missing ones), or
    // with text behind the last column.
    void SpaltenZahlPruefen(const TSpalten& Spalten);
    // One finding for every control character in the fields of a row, with its column and
    // its position in the line.
    void SteuerzeichenPruefen(const TSpalten& Spalten);

    const std::string m_trenner;
    int m_zeile = 0;

private:
    // Lines that end in CR CR LF keep one CR as their last character.
    void ZeilenEndenPruefen(const std::vector<std::string>& Zeilen);

    const std::filesystem::path m_pfad;
    const TSpaltenArt m_spalten;
    std::vector<TBefund> m_befunde;
};

} // namespace pruefung
